#pragma once

#include "catalogue/SiteTable.h"
#include "html/Document.h"
#include "integration/IntegrationHost.h"
#include "integration/IntegrationOutcome.h"
#include "integration/RuleContext.h"

#include <QString>

namespace nivaro {

// The page rewriting of one window: recognises a loaded page's site kind from
// its address and applies that kind's rule to the page's document. At most one
// call runs at a time, and a page is rewritten at most once per load.
class PageIntegration
{
public:
    PageIntegration(IntegrationHost& host, SiteTable sites, BodyWrite bodyWrite = BodyWrite::IntoDocument);

    // `markup` is the body's inner markup as handed over by page loading; the
    // rule works on `document`, the model of the same page, and writes the new
    // body markup into it. Runs on the interface thread.
    IntegrationOutcome IntegratePage(html::Document& document, const QString& markup);
    // As above, with the body's inner markup as the model serialises it; a
    // rule that builds its markup from nothing gets none.
    IntegrationOutcome IntegratePage(html::Document& document);

    bool isBusy() const { return m_busy; }
    const SiteTable& sites() const { return m_sites; }

    // The body's inner markup in the attribute style the rules' markers
    // assume; empty when the document has no body.
    static QString bodyMarkup(html::Document& document);

private:
    // `markup` null: the rule builds from nothing and the body is neither
    // empty nor the error page.
    IntegrationOutcome integrate(html::Document& document, const QString* markup);

    IntegrationHost& m_host;
    SiteTable m_sites;
    BodyWrite m_bodyWrite;
    bool m_busy = false;
};

// The text by which the browser's own error page is known.
inline constexpr QStringView ErrorPageText = u"The page cannot be displayed";

} // namespace nivaro
