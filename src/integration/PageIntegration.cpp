#include "integration/PageIntegration.h"

#include "integration/RuleContext.h"
#include "integration/Rules.h"
#include "platform/Log.h"

namespace nivaro {

namespace {

void applyRule(SiteKind kind, RuleContext& context)
{
    switch (kind) {
    case SiteKind::LinkCatalogue:
        rules::linkCatalogue(context);
        return;
    case SiteKind::MetalExchange:
        rules::metalExchange(context);
        return;
    case SiteKind::WebForum:
        rules::webForum(context);
        return;
    case SiteKind::CompanyBbs:
        rules::companyBbs(context);
        return;
    case SiteKind::GuestbookHost:
        rules::guestbookHost(context);
        return;
    case SiteKind::ZBookHost:
        rules::zBookHost(context);
        return;
    case SiteKind::BuildersGuestbook:
        rules::buildersGuestbook(context);
        return;
    case SiteKind::ListGuestbook:
        rules::listGuestbook(context);
        return;
    case SiteKind::NetGuestbook:
        rules::netGuestbook(context);
        return;
    case SiteKind::EquipmentBoard:
        rules::equipmentBoard(context);
        return;
    case SiteKind::TradeBoard:
        rules::tradeBoard(context);
        return;
    case SiteKind::ForumSite:
        rules::forumSite(context);
        return;
    }
}

// The rules whose new markup starts empty and that need the page markup
// neither whole nor for its size: they read only the tree.
bool buildsFromNothing(SiteKind kind)
{
    return kind == SiteKind::ZBookHost || kind == SiteKind::MetalExchange || kind == SiteKind::TradeBoard;
}

// A word of the error page's text, as long as any of its words: the tree can
// tell that markup does not hold it (Element::innerHTMLMayHold).
QStringView errorPageWord()
{
    QStringView longest;
    for (const QStringView word : ErrorPageText.tokenize(u' '))
        if (word.size() > longest.size())
            longest = word;
    return longest;
}

// Clears the busy flag however the call ends.
class BusyScope
{
public:
    explicit BusyScope(bool& busy)
        : m_busy(busy)
    {
        m_busy = true;
    }
    ~BusyScope() { m_busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_busy;
};

} // namespace

PageIntegration::PageIntegration(IntegrationHost& host, SiteTable sites, BodyWrite bodyWrite)
    : m_host(host)
    , m_sites(std::move(sites))
    , m_bodyWrite(bodyWrite)
{ }

QString PageIntegration::bodyMarkup(html::Document& document)
{
    const html::Element* body = document.body();
    return body ? body->innerHTML(html::AttributeStyle::Unquoted) : QString();
}

IntegrationOutcome PageIntegration::IntegratePage(html::Document& document)
{
    // A page-sized serialisation of the body is made only for a rule that
    // reads it, or when the tree cannot tell that the page is no error page.
    const html::Element* body = document.body();
    const std::optional<SiteKind> kind = m_sites.recognise(document.address());
    if (body && kind && buildsFromNothing(*kind) && !body->innerHTMLIsEmpty()
        && !body->innerHTMLMayHold(errorPageWord()))
        return integrate(document, nullptr);
    return IntegratePage(document, bodyMarkup(document));
}

IntegrationOutcome PageIntegration::IntegratePage(html::Document& document, const QString& markup)
{
    return integrate(document, &markup);
}

IntegrationOutcome PageIntegration::integrate(html::Document& document, const QString* markup)
{
    using Status = IntegrationOutcome::Status;
    IntegrationOutcome outcome;

    // 1. A call made while one runs (from events that the running one lets
    //    run) has no effect.
    if (m_busy) {
        outcome.status = Status::Busy;
        return outcome;
    }
    const BusyScope busy(m_busy);

    // 2. The rule gets a copy of the markup. Without markup the body is known
    //    to be neither empty nor the error page.
    if (markup && markup->isEmpty()) {
        outcome.status = Status::EmptyMarkup;
        return outcome;
    }

    // 3. The browser's own error page: report it, touch nothing.
    if (markup && markup->contains(ErrorPageText, Qt::CaseInsensitive)) {
        m_host.setLoadFailed(true);
        m_host.setSplashText(ErrorPageText.toString());
        outcome.status = Status::ErrorPage;
        return outcome;
    }

    // 4. Rewritten once per load, however many callers hand the page over.
    if (m_host.pageIntegrated()) {
        outcome.status = Status::AlreadyIntegrated;
        return outcome;
    }

    // 5. The page address, read from the document.
    const QString address = document.address();

    // 6. The first kind in the integration order whose prefix the address holds.
    outcome.kind = m_sites.recognise(address);
    if (outcome.kind) {
        std::optional<RuleContext> made;
        if (markup)
            made.emplace(document, *markup, m_host, m_sites, m_bodyWrite);
        else
            made.emplace(document, m_host, m_sites, m_bodyWrite);
        RuleContext& context = *made;
        applyRule(*outcome.kind, context);
        qCDebug(lcIntegration).noquote() << "a page of kind" << siteKindName(*outcome.kind) << "rewritten";
        outcome.status = Status::Rewritten;
        outcome.body = context.writtenBody();
        outcome.heading = context.writtenHeading();
        outcome.tablesCut = context.tablesCut();
        outcome.keptNothing = ruleKeptNothing(outcome);
    } else {
        outcome.status = Status::UnknownKind;
    }

    // 7. Also for a page of no known kind, so that it is not examined again
    //    during this load. The busy flag is cleared on return.
    m_host.setPageIntegrated(true);
    return outcome;
}

} // namespace nivaro
