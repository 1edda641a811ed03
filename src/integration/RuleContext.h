#pragma once

// What a rewriting rule works with: the document, the page markup handed to
// IntegratePage, the new markup it builds, and the shared steps (caption
// header, colour steps, writing the result). It records what was written so
// that the window can write the same to the shown page.

#include "catalogue/SiteTable.h"
#include "html/Document.h"
#include "integration/IntegrationHost.h"
#include "integration/IntegrationOutcome.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace nivaro {

// Whether the new body markup is also parsed into the document's body, or
// only recorded. The window writes the result to the shown page itself and
// has no use for the model afterwards, so it spares the interface thread
// that parse.
enum class BodyWrite { IntoDocument, ResultOnly };

class RuleContext
{
public:
    RuleContext(html::Document& document, const QString& pageMarkup, IntegrationHost& host, const SiteTable& sites,
        BodyWrite bodyWrite = BodyWrite::IntoDocument);
    // For a rule that builds its new markup from nothing: the new markup
    // starts empty, and the page markup is serialised from the body only if
    // the rule asks for it (or for collectLimit), as the body is at that
    // moment: such a rule asks before it changes the tree.
    RuleContext(html::Document& document, IntegrationHost& host, const SiteTable& sites,
        BodyWrite bodyWrite = BodyWrite::IntoDocument);

    html::Document& document() { return m_document; }
    // The document's list of all its elements.
    html::ElementList& elements() { return m_document.all(); }
    const QString& pageMarkup() const;
    IntegrationHost& host() { return m_host; }
    const SiteTable& sites() const { return m_sites; }

    // Starts as a copy of the page markup (shared until changed), or empty
    // for a rule that builds it from nothing.
    QString newMarkup;
    // Makes the new markup `heading` alone, with room after it for as much
    // markup as the page holds: a rule that serialises page-sized markup into
    // it then builds its result in one string, with no copy as it grows and
    // none to put the heading in front. A heading read this early reads the
    // same caption as at the end of the rule, as long as the rule lets no
    // events run in between.
    void startMarkup(const QString& heading = {});

    // Read from the catalogue at the moment of the call.
    QString selectedBoardCaption() const { return m_host.selectedBoardCaption(); }
    // The headings a rule puts in front of what it keeps; the last one built
    // is remembered, so that the outcome can tell it from the kept content.
    QString captionHeader();
    // EquipmentBoard's: the caption, then a link to the site's own page for adding an ad.
    QString equipmentBoardHeader();

    // Colour steps, each setting one body property.
    // Background "#669999", then visited and active links "#003333".
    void setLinkColours();
    void setTextColour(const QString& colour);
    void clearBackgroundImage();
    // The document's foreground colour, which is the body's text colour.
    void setForegroundColour(const QString& colour);

    // The body's inner markup now; absent when the document has no body.
    std::optional<QString> bodyMarkup() const;
    // The caption header followed by the body's inner markup now, serialised
    // into one string; absent when the document has no body.
    std::optional<QString> captionHeaderAndBodyMarkup();
    // Writes `markup` as the body's inner markup.
    void writeBody(const QString& markup);

    // Collecting rules add no table that would make the new markup longer than
    // this, so that deeply nested tables, each copied with all it holds, cannot
    // grow the result without bound.
    qsizetype collectLimit() const;
    // A collecting rule that stopped at the limit says so.
    void noteTablesCut() { m_tablesCut = true; }
    bool tablesCut() const { return m_tablesCut; }

    // The body as the rule wrote it: the markup last written and the colour
    // attributes in the order they were set; absent when no markup was written.
    std::optional<PageBody> writtenBody() const;
    // The heading the written markup begins with; empty when it begins with none.
    const QString& writtenHeading() const { return m_writtenHeading; }

private:
    // `heading` in a string with room for the page's markup after it.
    QString withRoomForPage(const QString& heading) const;
    void setBodyAttribute(const QString& name, const QString& value);

    html::Document& m_document;
    // Absent until asked for, when the context was made without it.
    mutable std::optional<QString> m_pageMarkup;
    IntegrationHost& m_host;
    const SiteTable& m_sites;
    BodyWrite m_bodyWrite;
    std::optional<QString> m_written;
    QString m_heading;
    QString m_writtenHeading;
    QList<BodyAttribute> m_bodyAttributes;
    bool m_tablesCut = false;
};

} // namespace nivaro
