// The two looks of a shown page: whether a rewrite kept anything of the page,
// and switching between the page as the board sent it and as rewritten.

#include "integration/PageVersions.h"

#include "IntegrationTestSupport.h"

#include <gtest/gtest.h>

using namespace nivaro;
using namespace nivaro::testing;

namespace {

// Rewrites fixture and inline pages through PageIntegration and gives the outcomes to
// ruleKeptNothing, which judges whether anything but blanks stands behind the heading, and to
// PageVersions, which pairs an outcome with the body as the board sent it. PageVersions needs both
// halves for the same load number, in either order, before it offers a switch, and a new load
// drops what it held. What it wants shown goes out through a callback, which the fixture records
// instead of writing a page.
const QString Cap = QStringLiteral("Пиломатериалы: книга");

// The document and the host live just for this call, so callers can use no more than the outcome
// itself carries. Markup that doesn't parse gives a default outcome instead of a null document
// being passed on.
IntegrationOutcome rewrite(const QString& markup, SiteKind kind, const QString& path)
{
    auto document = parsePage(markup, addressOf(kind, path));
    if (!document)
        return {};
    FakeHost host;
    host.caption = Cap;
    PageIntegration integration(host, SiteTable::defaults());
    return integration.IntegratePage(*document);
}

struct KeptCase
{
    const char* what;
    QString page; // a fixture file name, or else markup of a whole page
    SiteKind kind;
    const char* path;
    bool keptNothing;
};

void PrintTo(const KeptCase& c, std::ostream* os)
{
    *os << c.what;
}

class KeptNothing : public ::testing::TestWithParam<KeptCase>
{
};

TEST_P(KeptNothing, IsTheBodyLessItsHeadingBeingBlank)
{
    const KeptCase& c = GetParam();
    const QString markup = c.page.endsWith(QStringLiteral(".html")) ? fixturePage(c.page) : c.page;
    ASSERT_FALSE(markup.isEmpty()) << c.what;
    const IntegrationOutcome outcome = rewrite(markup, c.kind, QString::fromLatin1(c.path));
    // Status, kind and body are settled first. ruleKeptNothing also answers false for an outcome
    // no rule wrote, so a row expecting false could otherwise pass for the wrong reason.
    ASSERT_EQ(outcome.status, IntegrationOutcome::Status::Rewritten) << c.what;
    ASSERT_EQ(outcome.kind, c.kind) << c.what;
    ASSERT_TRUE(outcome.body) << c.what;
    EXPECT_EQ(ruleKeptNothing(outcome), c.keptNothing) << outcome.body->markup.left(300).toStdString();
}

const KeptCase KeptCases[] = {
    // Every board page as its site serves it keeps its listing.
    { "zbookhost", QStringLiteral("zbookhost.html"), SiteKind::ZBookHost, "row1/les.html", false },
    { "linkcatalogue", QStringLiteral("linkcatalogue.html"), SiteKind::LinkCatalogue, "links.cgi", false },
    { "equipmentboard", QStringLiteral("equipmentboard.html"), SiteKind::EquipmentBoard, "board.cgi?cat=3", false },
    { "forumsite", QStringLiteral("forumsite.html"), SiteKind::ForumSite, "viewforum.php?f=4", false },
    { "guestbookhost", QStringLiteral("guestbookhost.html"), SiteKind::GuestbookHost, "gb.cgi", false },
    { "webforum", QStringLiteral("webforum.html"), SiteKind::WebForum, "&page=1", false },
    { "companybbs", QStringLiteral("companybbs.html"), SiteKind::CompanyBbs, "", false },
    { "metalexchange", QStringLiteral("metalexchange.html"), SiteKind::MetalExchange, "offers/", false },
    { "listguestbook", QStringLiteral("listguestbook.html"), SiteKind::ListGuestbook, "?page=1", false },
    { "tradeboard", QStringLiteral("tradeboard.html"), SiteKind::TradeBoard, "?section=neft", false },
    { "buildersguestbook", QStringLiteral("buildersguestbook.html"), SiteKind::BuildersGuestbook, "list.cgi", false },
    { "netguestbook", QStringLiteral("netguestbook.html"), SiteKind::NetGuestbook, "?user=neft", false },
    // A ZBook page with four tables: only the caption header is written.
    { "zbookhost with fewer than five tables", QStringLiteral("zbookhost-fewtables.html"), SiteKind::ZBookHost,
        "row1/pila.html", true },
    // The fifth table is there, but all it holds is what the rule blanks.
    { "zbookhost whose listing is only blanked texts",
        pageWithBody(QStringLiteral("<table><tr><td>1</td></tr></table>").repeated(4)
            + QStringLiteral("<table><tr><td><b>Книга</b> <a href=w>Написать</a></td></tr></table>")),
        SiteKind::ZBookHost, "x", true },
    // Tables kept with content in them, however little.
    { "zbookhost whose listing row has one word",
        pageWithBody(QStringLiteral("<table><tr><td>1</td></tr></table>").repeated(4)
            + QStringLiteral("<table><tr><td><b>Книга</b></td></tr><tr><td>Доска</td></tr></table>")),
        SiteKind::ZBookHost, "x", false },
    // The EquipmentBoard heading with its add link is a heading, too.
    { "equipmentboard with two tables",
        pageWithBody(QStringLiteral("<table><tr><td>Меню</td></tr></table>").repeated(2)), SiteKind::EquipmentBoard,
        "board.cgi", true },
    { "forumsite with six tables", pageWithBody(QStringLiteral("<table><tr><td>Форум</td></tr></table>").repeated(6)),
        SiteKind::ForumSite, "viewforum.php", true },
    // Without its third table the link catalogue writes the page back as it came.
    { "linkcatalogue with two tables",
        pageWithBody(QStringLiteral("<table><tr><td>Ссылки</td></tr></table>").repeated(2)), SiteKind::LinkCatalogue,
        "", false },
    // A restyling rule keeps the whole page, be it ever so short.
    { "netguestbook with one word", pageWithBody(QStringLiteral("Запись")), SiteKind::NetGuestbook, "", false },
    { "netguestbook with an empty body", pageWithBody(QStringLiteral("<p>&nbsp;</p>  ")), SiteKind::NetGuestbook, "",
        true },
};

// No name function is given, so GoogleTest numbers the rows; inserting a row renames the tests
// behind it.
INSTANTIATE_TEST_SUITE_P(Rules, KeptNothing, ::testing::ValuesIn(KeptCases));

TEST(KeptNothing, NeedsABodyWrittenByARule)
{
    IntegrationOutcome outcome;
    outcome.body = PageBody { caption(Cap), {} };
    outcome.heading = caption(Cap);
    for (const auto status : { IntegrationOutcome::Status::UnknownKind, IntegrationOutcome::Status::AlreadyIntegrated,
             IntegrationOutcome::Status::EmptyMarkup, IntegrationOutcome::Status::ErrorPage }) {
        outcome.status = status;
        EXPECT_FALSE(ruleKeptNothing(outcome)) << int(status);
    }
    outcome.status = IntegrationOutcome::Status::Rewritten;
    EXPECT_TRUE(ruleKeptNothing(outcome));
    outcome.body.reset();
    EXPECT_FALSE(ruleKeptNothing(outcome));
    // The caption is the heading's only when the body begins with the heading.
    outcome.body = PageBody { QStringLiteral("<p>x</p>") + caption(Cap), {} };
    EXPECT_FALSE(ruleKeptNothing(outcome));
}

TEST(KeptNothing, TheRuleReportsTheHeadingItWrote)
{
    const IntegrationOutcome zbook = rewrite(
        fixturePage(QStringLiteral("zbookhost-fewtables.html")), SiteKind::ZBookHost, QStringLiteral("row1/pila.html"));
    EXPECT_EQ(zbook.heading, caption(Cap));
    EXPECT_EQ(writtenMarkup(zbook), caption(Cap));
    // No heading: the link catalogue puts none.
    const IntegrationOutcome links = rewrite(
        fixturePage(QStringLiteral("linkcatalogue.html")), SiteKind::LinkCatalogue, QStringLiteral("links.cgi"));
    EXPECT_TRUE(links.heading.isEmpty());
    const IntegrationOutcome equipment = rewrite(
        fixturePage(QStringLiteral("equipmentboard.html")), SiteKind::EquipmentBoard, QStringLiteral("board.cgi"));
    EXPECT_TRUE(equipment.heading.endsWith(QStringLiteral("new.htm'>Добавить объявление</a></center>")));
    ASSERT_TRUE(equipment.body);
    EXPECT_TRUE(equipment.body->markup.startsWith(equipment.heading));
}

TEST(PageBody, AttributesSetAsTheBrowserSetsThem)
{
    using L = QList<BodyAttribute>;
    const BodyAttribute bg { QStringLiteral("bgcolor"), QStringLiteral("#FFFFFF") };
    const BodyAttribute text { QStringLiteral("text"), QStringLiteral("#333333") };
    struct Case
    {
        const char* what;
        L before, set, after;
    };
    const Case cases[] = {
        { "new names go at the end", { bg }, { BlackText }, { bg, BlackText } },
        { "a name already there keeps its place", { bg, text }, LinkColours,
            { LinkColours[0], text, LinkColours[1], LinkColours[2] } },
        { "letter case does not matter", { { QStringLiteral("BGCOLOR"), QStringLiteral("red") } }, { LinkColours[0] },
            { { QStringLiteral("BGCOLOR"), QStringLiteral("#669999") } } },
        { "set twice, the last value", {}, { BlackText, { QStringLiteral("text"), QStringLiteral("white") } },
            { { QStringLiteral("text"), QStringLiteral("white") } } },
        { "an empty value is a value", { { QStringLiteral("background"), QStringLiteral("/img/fon.gif") } },
            { NoBackground }, { NoBackground } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(withAttributesSet(c.before, c.set), c.after) << c.what;
}

// Counts a signal's emissions and keeps the texts it carried.
struct Heard
{
    int count = 0;
    QStringList texts;
};

// The window's side of the switch: what it was asked to write.
struct Written
{
    quint64 generation;
    PageBody body;
};

struct Versions : ::testing::Test
{
    QList<Written> writes;
    // The callback just records the request. writes is declared above versions, so it exists
    // before the callback can be run.
    PageVersions versions { [this](quint64 generation, const PageBody& body) { writes.append({ generation, body }); } };

    const PageBody original { QStringLiteral("<table><tr><td>Как пришло</td></tr></table>"),
        { { QStringLiteral("bgcolor"), QStringLiteral("#FFFFFF") },
            { QStringLiteral("text"), QStringLiteral("#333333") } } };

    Heard changes;
    Heard notices;
    void SetUp() override
    {
        QObject::connect(&versions, &PageVersions::changed, [this] { ++changes.count; });
        QObject::connect(&versions, &PageVersions::notice, [this](const QString& text) {
            ++notices.count;
            notices.texts.append(text);
        });
    }

    IntegrationOutcome zbookOutcome(const QString& file = QStringLiteral("zbookhost.html"))
    {
        return rewrite(fixturePage(file), SiteKind::ZBookHost, QStringLiteral("row1/les.html"));
    }
};

TEST_F(Versions, SwitchesBetweenTheBoardsPageAndTheRewrittenOne)
{
    versions.loadStarted(7);
    const IntegrationOutcome outcome = zbookOutcome();
    ASSERT_EQ(outcome.status, IntegrationOutcome::Status::Rewritten);
    versions.integrated(7, outcome);
    // The body as the board sent it is not known yet.
    EXPECT_FALSE(versions.available());
    versions.originalRead(7, original);
    ASSERT_TRUE(versions.available());
    EXPECT_FALSE(versions.ruleKeptNothing());
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(notices.count, 0);
    // The rewritten look: the rule's markup, and its colours set over the board's.
    const PageBody rewritten { outcome.body->markup,
        { { QStringLiteral("bgcolor"), QStringLiteral("#669999") }, BlackText, LinkColours[1], LinkColours[2],
            NoBackground } };
    EXPECT_EQ(versions.rewritten(), rewritten);
    EXPECT_TRUE(writes.isEmpty());

    versions.showOriginal(true);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].generation, 7u);
    EXPECT_EQ(writes[0].body, original);
    EXPECT_TRUE(versions.showingOriginal());
    // Asked again for the look already shown: nothing written.
    versions.showOriginal(true);
    EXPECT_EQ(writes.size(), 1);

    versions.showOriginal(false);
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[1].body, rewritten);
    EXPECT_FALSE(versions.showingOriginal());
    EXPECT_EQ(changes.count, 3);
}

TEST_F(Versions, TheOriginalMayBeReadBeforeTheOutcomeArrives)
{
    versions.loadStarted(3);
    versions.originalRead(3, original);
    EXPECT_FALSE(versions.available());
    versions.integrated(3, zbookOutcome());
    EXPECT_TRUE(versions.available());
    versions.showOriginal(true);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].body, original);
}

TEST_F(Versions, ANewLoadStartsOver)
{
    versions.loadStarted(1);
    versions.integrated(1, zbookOutcome());
    versions.originalRead(1, original);
    versions.showOriginal(true);
    ASSERT_TRUE(versions.showingOriginal());

    // Set to zero so that the next check counts the new load alone. That load reports a change
    // because a page on offer is taken away.
    changes.count = 0;
    versions.loadStarted(2);
    EXPECT_EQ(changes.count, 1);
    EXPECT_FALSE(versions.available());
    EXPECT_FALSE(versions.showingOriginal());
    EXPECT_FALSE(versions.original());
    // What arrives late for the load before belongs to no shown page.
    versions.integrated(1, zbookOutcome());
    versions.originalRead(1, original);
    EXPECT_FALSE(versions.available());
    versions.showOriginal(true);
    // Still the one write from load 1: with nothing available, a request for the original neither
    // writes nor switches.
    EXPECT_EQ(writes.size(), 1);

    // The new load's own rewrite is offered as before; its first outcome counts.
    versions.integrated(2, zbookOutcome());
    IntegrationOutcome later;
    later.status = IntegrationOutcome::Status::AlreadyIntegrated;
    // A page handed over twice gives AlreadyIntegrated the second time. Taking that in place of
    // the first outcome would withdraw the switch, so it has to be ignored, and so does the second
    // read of the original.
    versions.integrated(2, later);
    versions.originalRead(2, original);
    versions.originalRead(2, PageBody { QStringLiteral("second read"), {} });
    ASSERT_TRUE(versions.available());
    EXPECT_EQ(versions.original(), original);
    EXPECT_EQ(versions.rewritten()->markup, writtenMarkup(zbookOutcome()));
}

TEST_F(Versions, OnlyARewrittenPageIsOffered)
{
    struct Case
    {
        const char* what;
        IntegrationOutcome outcome;
    };
    const IntegrationOutcome unknown = [] {
        auto document
            = parsePage(fixturePage(QStringLiteral("zbookhost.html")), QStringLiteral("http://nowhere.example/"));
        FakeHost host;
        PageIntegration integration(host, SiteTable::defaults());
        return integration.IntegratePage(*document);
    }();
    IntegrationOutcome noBody;
    noBody.status = IntegrationOutcome::Status::Rewritten;
    noBody.kind = SiteKind::ZBookHost;
    IntegrationOutcome error;
    error.status = IntegrationOutcome::Status::ErrorPage;
    const Case cases[]
        = { { "no known kind", unknown }, { "a rule that wrote no body", noBody }, { "the error page", error } };
    quint64 generation = 10;
    for (const Case& c : cases) {
        versions.loadStarted(++generation);
        versions.integrated(generation, c.outcome);
        versions.originalRead(generation, original);
        EXPECT_FALSE(versions.available()) << c.what;
        versions.showOriginal(true);
        EXPECT_FALSE(versions.showingOriginal()) << c.what;
    }
    EXPECT_EQ(unknown.status, IntegrationOutcome::Status::UnknownKind);
    EXPECT_TRUE(writes.isEmpty());
}

TEST_F(Versions, APageWhoseRuleKeptNothingIsNoticed)
{
    versions.loadStarted(5);
    versions.integrated(5, zbookOutcome(QStringLiteral("zbookhost-fewtables.html")));
    EXPECT_EQ(notices.count, 0);
    versions.originalRead(5, original);
    ASSERT_TRUE(versions.available());
    EXPECT_TRUE(versions.ruleKeptNothing());
    ASSERT_EQ(notices.count, 1);
    EXPECT_EQ(notices.texts.value(0),
        QStringLiteral("На странице не найден список объявлений — можно показать исходную страницу."));
    // The rewritten page is still what the rule wrote.
    EXPECT_EQ(versions.rewritten()->markup, caption(Cap));
    EXPECT_FALSE(versions.showingOriginal());
    versions.loadStarted(6);
    EXPECT_FALSE(versions.ruleKeptNothing());
}

// After each switch the status bar says what is shown: the original, and how
// to go back; back on the rewritten page, the line that page had before (the
// rule kept nothing: that the original can be shown; else the page's own line,
// asked for by an empty notice).
TEST_F(Versions, EverySwitchSaysWhichLookIsShown)
{
    const struct
    {
        const char* page;
        QString rewrittenNotice;
    } rows[] = {
        { "zbookhost.html", QString() },
        { "zbookhost-fewtables.html", keptNothingNotice() },
    };
    quint64 generation = 20;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.page);
        versions.loadStarted(++generation);
        versions.integrated(generation, zbookOutcome(QString::fromLatin1(row.page)));
        versions.originalRead(generation, original);
        ASSERT_TRUE(versions.available());
        EXPECT_EQ(versions.shownNotice(), row.rewrittenNotice);
        notices = {};
        versions.showOriginal(true);
        EXPECT_EQ(versions.shownNotice(), originalShownNotice());
        versions.showOriginal(false);
        EXPECT_EQ(versions.shownNotice(), row.rewrittenNotice);
        EXPECT_EQ(notices.texts, (QStringList { originalShownNotice(), row.rewrittenNotice }));
        // A new load has nothing to switch, and nothing to say about it.
        versions.loadStarted(++generation);
        EXPECT_EQ(versions.shownNotice(), QString());
    }
}

} // namespace

namespace {

// The quick look for text must never call a page empty that the parse finds
// text in, nor the other way round: the table holds markup where a look at the
// characters alone would go wrong.
TEST(KeptNothing, TheQuickLookAgreesWithTheParse)
{
    const struct
    {
        const char* what;
        const char16_t* kept;
        bool keptNothing;
    } cases[] = {
        { "a word", u"<p>Доска</p>", false },
        { "tags and blanks only", u"<table><tr><td> </td></tr></table>\n<br><img src=x>", true },
        { "a quoted attribute holding a tag end", u"<a title='a > b'></a>", true },
        { "an unquoted attribute with a quote in it", u"<a title=it's>x</a>", false },
        { "a comment", u"<!-- объявлений нет -->", true },
        { "a comment with an early end", u"<!--->x", false },
        { "a bogus comment", u"<?xml version='1.0'?><!x>", true },
        { "a lone less-than sign", u"<p>a < b</p>", false },
        { "a blank character reference", u"<p>&nbsp;&#32;</p>", true },
        { "a character reference that is text", u"<p>&copy;</p>", false },
        { "blanked cells, with and without the semicolon", u"<td><b>&nbsp</b><a>&nbsp;</a>&nbsp&nbsp;</td>", true },
        { "blanked cells, then a word", u"<td><b>&nbsp</b></td><td><b>Лес</b></td>", false },
        { "a word right after a no-break space", u"<b>&nbspЛес</b>", false },
        { "no reference at all", u"<b>&nbs;</b>", false },
        { "script text is text", u"<script>var a;</script>", false },
        { "no-break spaces are blank", u"\u00a0 \u00a0", true },
        { "an end tag with attributes", u"</p class=x>", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IntegrationOutcome outcome;
        outcome.status = IntegrationOutcome::Status::Rewritten;
        outcome.heading = caption(Cap);
        outcome.body = PageBody { caption(Cap) + QString::fromUtf16(c.kept), {} };
        EXPECT_EQ(ruleKeptNothing(outcome), c.keptNothing);
    }
}

} // namespace
