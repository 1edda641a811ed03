// The frame of page rewriting: when it runs, when it does nothing, the error
// page, and which rule a page address leads to.

#include "IntegrationTestSupport.h"

#include <gtest/gtest.h>

using namespace nivaro;
using namespace nivaro::testing;
using Status = IntegrationOutcome::Status;

namespace {

// Runs PageIntegration over small parsed pages with a fake host standing in for the window, then
// checks the returned outcome, the host's flags and the body left in the document. The host's
// integrated flag carries state from one call to the next: a rewrite or an unknown address sets
// it, and a later call then gives AlreadyIntegrated until the flag is cleared. Empty markup and
// the error page are recognised ahead of that flag and leave it as it was. While a call is running
// pending events, a second call on the same object is turned away as Busy.
const QString NetBody = QStringLiteral("<p>Сообщение</p>");

struct Page
{
    std::unique_ptr<html::Document> document;
    FakeHost host;
    // Declared after host because members are initialised in declaration order and this
    // initialiser uses host.
    PageIntegration integration { host, SiteTable::defaults() };

    // The default address leads to the NetGuestbook rule, whose result is easy to state: the
    // caption followed by the body as it was. The parse must succeed, since body() and the tests
    // dereference document.
    explicit Page(const QString& body, const QString& address = addressOf(SiteKind::NetGuestbook))
        : document(parsePage(pageWithBody(body), address))
    { }
    // Reads the document as it stands now, so calls before and after IntegratePage show what the
    // call changed.
    QString body() const { return PageIntegration::bodyMarkup(*document); }
};

} // namespace

TEST(IntegratePage, EmptyMarkupDoesNothing)
{
    // With the flag already true the answer must still be EmptyMarkup, not AlreadyIntegrated,
    // which fixes the order of the two checks.
    for (bool integratedBefore : { false, true }) {
        Page page(NetBody);
        ASSERT_TRUE(page.document);
        page.host.integrated = integratedBefore;
        // The explicit empty string overrides what the document holds: NetBody is there, yet the
        // page counts as empty.
        const IntegrationOutcome outcome = page.integration.IntegratePage(*page.document, QString());
        EXPECT_EQ(outcome.status, Status::EmptyMarkup);
        EXPECT_EQ(page.host.integrated, integratedBefore);
        EXPECT_FALSE(page.host.loadFailed);
        EXPECT_EQ(page.body(), NetBody);
        // An early return must release the busy state as well, or the next call would be refused.
        EXPECT_FALSE(page.integration.isBusy());
    }
}

TEST(IntegratePage, ErrorPageIsReportedInAnyLetterCase)
{
    for (const char* text :
        { "The page cannot be displayed", "the page cannot be displayed", "THE PAGE CANNOT BE DISPLAYED" }) {
        const QString body = QStringLiteral("<h1>") + QString::fromLatin1(text)
            + QStringLiteral("</h1><p>The page you are looking for is unavailable.</p>");
        for (bool integratedBefore : { false, true }) {
            Page page(body);
            page.host.integrated = integratedBefore;
            const IntegrationOutcome outcome = page.integration.IntegratePage(*page.document);
            EXPECT_EQ(outcome.status, Status::ErrorPage) << text;
            EXPECT_TRUE(page.host.loadFailed);
            // The splash has one fixed wording: a page saying THE PAGE CANNOT BE DISPLAYED gives
            // the same mixed-case text.
            EXPECT_EQ(page.host.splash, QStringLiteral("The page cannot be displayed"));
            // Unlike an unknown address, an error page does not mark the page as integrated.
            EXPECT_EQ(page.host.integrated, integratedBefore);
            EXPECT_FALSE(outcome.body);
            EXPECT_EQ(page.body(), body);
        }
    }
}

// Given only the document, IntegratePage serialises the body for the rules
// that read its markup, and for the others tells the empty and the error page
// from the tree. Either way the outcome is the one the body's markup, handed
// over, gives: for every kind, on error pages with the text anywhere in the
// markup, on pages that only seem to hold it, and on each kind's fixture page.
TEST(IntegratePage, TheDocumentAloneGivesWhatTheMarkupGives)
{
    struct Case
    {
        const char* name;
        QString body;
        std::optional<Status> status; // checked when set
    };
    // Six copies give the rules that pick a table by its position something to count; ZBookHost,
    // for one, writes just its caption when there are fewer than five.
    const QString table = QStringLiteral("<table><tr><td>1</td></tr></table>");
    // The search runs over markup, not visible text, so a comment or an attribute counts while a
    // tag or &nbsp; inside the phrase breaks the match. The long s (U+017F) folds to s under
    // Unicode case folding, so lower-casing ASCII letters alone would miss that case.
    const QList<Case> cases = {
        { "Empty", QString(), Status::EmptyMarkup },
        { "ErrorTextInAHeading", QStringLiteral("<h1>The page cannot be displayed</h1>") + table.repeated(6),
            Status::ErrorPage },
        { "ErrorTextInAComment", table.repeated(6) + QStringLiteral("<!-- THE PAGE CANNOT BE DISPLAYED -->"),
            Status::ErrorPage },
        { "ErrorTextInAnAttribute", QStringLiteral("<p title='the page cannot be displayed'>x</p>") + table.repeated(6),
            Status::ErrorPage },
        { "ErrorTextWithALongS", QStringLiteral("<p>The page cannot be di\u017Fplayed</p>") + table.repeated(6),
            Status::ErrorPage },
        { "ErrorTextSplitByATag", QStringLiteral("<p>The page cannot be dis<b>played</b></p>") + table.repeated(6),
            Status::Rewritten },
        { "ErrorTextSplitByAReference", QStringLiteral("<p>The page cannot&nbsp;be displayed</p>") + table.repeated(6),
            Status::Rewritten },
    };
    for (const SiteKind kind : AllSiteKinds) {
        QList<Case> pages = cases;
        pages.append({ "Fixture", QString(), std::nullopt });
        for (const Case& c : pages) {
            const QString address = addressOf(kind, QStringLiteral("page"));
            // An unset status marks the fixture case, whose file is named after the kind in lower
            // case; the other cases wrap their body in a page.
            const QString markup
                = c.status ? pageWithBody(c.body) : fixturePage(siteKindName(kind).toLower() + QStringLiteral(".html"));
            const std::string where = siteKindName(kind).toStdString() + " " + c.name;
            ASSERT_FALSE(markup.isEmpty()) << where;
            // Two parses and two hosts are needed: the first call rewrites its document and sets
            // its host's flag, so sharing either would spoil the second call.
            auto alone = parsePage(markup, address);
            auto given = parsePage(markup, address);
            ASSERT_TRUE(alone && given);
            FakeHost aloneHost;
            FakeHost givenHost;
            PageIntegration aloneIntegration(aloneHost, SiteTable::defaults());
            PageIntegration givenIntegration(givenHost, SiteTable::defaults());
            const IntegrationOutcome a = aloneIntegration.IntegratePage(*alone);
            const IntegrationOutcome g = givenIntegration.IntegratePage(*given, PageIntegration::bodyMarkup(*given));
            if (c.status) {
                EXPECT_EQ(a.status, *c.status) << where;
            }
            EXPECT_EQ(a.status, g.status) << where;
            EXPECT_EQ(a.body, g.body) << where;
            EXPECT_EQ(a.heading, g.heading) << where;
            EXPECT_EQ(a.keptNothing, g.keptNothing) << where;
            EXPECT_EQ(aloneHost.loadFailed, givenHost.loadFailed) << where;
            // Equal outcomes are not enough; the documents left behind must match too.
            EXPECT_EQ(PageIntegration::bodyMarkup(*alone), PageIntegration::bodyMarkup(*given)) << where;
        }
    }
}

TEST(IntegratePage, PageIsRewrittenOncePerLoad)
{
    Page page(NetBody);
    const IntegrationOutcome first = page.integration.IntegratePage(*page.document);
    ASSERT_EQ(first.status, Status::Rewritten);
    EXPECT_TRUE(page.host.integrated);
    const QString afterFirst = page.body();
    EXPECT_EQ(afterFirst, caption(page.host.caption) + NetBody);

    const IntegrationOutcome second = page.integration.IntegratePage(*page.document);
    EXPECT_EQ(second.status, Status::AlreadyIntegrated);
    EXPECT_FALSE(second.body);
    EXPECT_EQ(page.body(), afterFirst);

    // The next load clears the flag; the page is rewritten again.
    page.host.integrated = false;
    EXPECT_EQ(page.integration.IntegratePage(*page.document).status, Status::Rewritten);
    // The rule does not recognise its own earlier heading, so the body now holds the caption
    // twice. The integrated flag is what prevents this within one load.
    EXPECT_EQ(page.body(), caption(page.host.caption) + afterFirst);
}

TEST(IntegratePage, PageOfNoKnownKindStaysAndIsNotExaminedAgain)
{
    for (const char* address : { "http://example.invalid/cgi-bin/zbook/", "about:blank", "" }) {
        Page page(NetBody, QString::fromLatin1(address));
        const IntegrationOutcome outcome = page.integration.IntegratePage(*page.document);
        EXPECT_EQ(outcome.status, Status::UnknownKind) << address;
        EXPECT_FALSE(outcome.kind);
        // The flag is set although nothing was written, which is why the repeated call below stops
        // at AlreadyIntegrated instead of matching the address again.
        EXPECT_TRUE(page.host.integrated);
        EXPECT_EQ(page.body(), NetBody);
        EXPECT_EQ(page.integration.IntegratePage(*page.document).status, Status::AlreadyIntegrated);
    }
}

TEST(IntegratePage, SiteKindFollowsTheAddressInAnyLetterCase)
{
    const SiteTable sites = SiteTable::defaults();
    // The upper-case rows need a comparison that ignores letter case, and the row with ?back=
    // needs the board's address to be found inside a longer one, not just at its start.
    const struct
    {
        QString address;
        SiteKind kind;
    } rows[] = {
        { addressOf(SiteKind::ZBookHost, QStringLiteral("row1/zbook1.html")), SiteKind::ZBookHost },
        { addressOf(SiteKind::ZBookHost).toUpper() + QStringLiteral("X"), SiteKind::ZBookHost },
        { addressOf(SiteKind::WebForum).toUpper(), SiteKind::WebForum },
        { sites.baseAddress(SiteKind::WebForum) + QStringLiteral("WB.PHP?BOARD=6889&x=1"), SiteKind::WebForum },
        { addressOf(SiteKind::NetGuestbook, QStringLiteral("?user=neft")), SiteKind::NetGuestbook },
        { QStringLiteral("http://x/?back=") + addressOf(SiteKind::TradeBoard), SiteKind::TradeBoard },
        { sites.baseAddress(SiteKind::LinkCatalogue) + QStringLiteral("anything"), SiteKind::LinkCatalogue },
    };
    for (const auto& row : rows) {
        Page page(NetBody, row.address);
        const IntegrationOutcome outcome = page.integration.IntegratePage(*page.document);
        // NetBody is no real listing of these boards, so the kind chosen from the address is
        // compared and the written body is not.
        EXPECT_EQ(outcome.kind, row.kind) << row.address.toStdString();
    }

    // A base address only (its "cgi-bin/" missing) is no GuestbookHost page.
    Page bare(NetBody, sites.baseAddress(SiteKind::GuestbookHost));
    EXPECT_EQ(bare.integration.IntegratePage(*bare.document).status, Status::UnknownKind);
}

TEST(IntegratePage, EarlierKindWinsWhenSitesShareAHost)
{
    SiteTable sites = SiteTable::defaults();
    const QString host = QStringLiteral("http://boards.example/");
    // With one base address for three kinds, the order in which kinds are tried has to decide. An
    // address that was not accepted would leave less to contest, hence the assertion.
    for (SiteKind kind : { SiteKind::GuestbookHost, SiteKind::BuildersGuestbook, SiteKind::ZBookHost })
        ASSERT_TRUE(sites.setBaseAddress(kind, host));
    FakeHost fake;
    PageIntegration integration(fake, sites);
    auto document = parsePage(pageWithBody(NetBody), host + QStringLiteral("cgi-bin/guest/list.cgi"));
    EXPECT_EQ(integration.IntegratePage(*document).kind, SiteKind::GuestbookHost);
}

TEST(IntegratePage, NestedCallWhileEventsRunHasNoEffect)
{
    Page page(QStringLiteral("<p>шапка</p><a name=\"list\"></a><p>запись</p><a name=\"write\"></a>"),
        addressOf(SiteKind::GuestbookHost, QStringLiteral("gb.cgi?book=les")));
    // Stays unset unless the callback runs, so the assertion after the outer call proves that the
    // nested call took place.
    std::optional<IntegrationOutcome> nested;
    // The host runs this in the middle of the outer IntegratePage call, when the busy state is
    // already set.
    page.host.onPendingEvents = [&] {
        // A timer tick arriving now hands the page over again.
        EXPECT_TRUE(page.integration.isBusy());
        nested = page.integration.IntegratePage(*page.document);
        // The user picks another board meanwhile; the header shows the new caption.
        page.host.caption = QStringLiteral("Металл: другая доска");
    };
    const IntegrationOutcome outcome = page.integration.IntegratePage(*page.document);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->status, Status::Busy);
    EXPECT_FALSE(nested->body);
    // One stop and one event run for two calls: the nested call returned before reaching either.
    EXPECT_EQ(page.host.stops, 1);
    EXPECT_EQ(page.host.eventRuns, 1);
    EXPECT_EQ(outcome.status, Status::Rewritten);
    // The caption set inside the callback appears here, so the heading must be read after pending
    // events have run. The text before the list anchor is dropped and the entry after it is kept.
    EXPECT_EQ(writtenMarkup(outcome),
        caption(QStringLiteral("Металл: другая доска")) + QStringLiteral("<a name=list></a><p>запись</p>") + Anchor);
    EXPECT_FALSE(page.integration.isBusy());
    EXPECT_TRUE(page.host.integrated);
}

TEST(IntegratePage, NoBoardSelectedGivesAnEmptyHeading)
{
    Page page(NetBody);
    page.host.caption.clear();
    // An empty caption does not suppress the heading: its markup is still written with no text in
    // it, ahead of the unchanged body.
    EXPECT_EQ(writtenMarkup(page.integration.IntegratePage(*page.document)), caption(QString()) + NetBody);
}
