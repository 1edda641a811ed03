// The rule of every site kind on small pages that show one behaviour each:
// the main path and the edges where a step finds nothing to work on.

#include "IntegrationTestSupport.h"

#include <gtest/gtest.h>

using namespace nivaro;
using namespace nivaro::testing;

namespace {

// Put on the host by the Rule test and built into the expected markup below. Namespace constants
// of one source file are initialised in the order they stand, so this has to stay above H,
// EquipmentHeader and Cases, which read its value.
const QString Cap = QStringLiteral("Лес: доска");
// Expected at the front of the written body for the kinds that show a caption header.
// LinkCatalogue, EquipmentBoard and TradeBoard rows go without it, and so does the MetalExchange
// row whose page has no second table.
const QString H = caption(Cap);

// The result is compared character by character, so the lower-case closing tag here is part of the
// expectation, as is the upper-case one in plain().
QString white(const QString& inner)
{
    return WhiteOpen + inner + QStringLiteral("</table>");
}
// For the second and later collected tables: the break goes in front of a table, not behind it.
// Three collected tables are therefore white, spacedWhite, spacedWhite, and a single one has no
// break at all.
QString spacedWhite(const QString& inner)
{
    return QStringLiteral("<br>") + white(inner);
}
// Closes in capitals, unlike white() and teal(). MetalExchange rows use it twice with a bare break
// between: the first inner table loses its heading row, while the second keeps its first row.
QString plain(const QString& inner)
{
    return PlainOpen + inner + QStringLiteral("</TABLE>");
}
// Used for TradeBoard. The wrap takes the content of the first table and not its own tag, so a
// border or bgcolor on that table is absent from the expected text, while attributes on a table
// nested in it do show.
QString teal(const QString& inner)
{
    return TealOpen + inner + QStringLiteral("</table>");
}
// Shifts the table under test to its position: four copies in front make the next table the fifth,
// six make it the seventh.
QString repeat(const QString& piece, int times)
{
    return piece.repeated(times);
}

// Counts as a table but has no rows, so it moves the position of what follows without adding text
// that could turn up in the result by mistake.
const QString EmptyTable = QStringLiteral("<table></table>");
// Stands where other kinds have H, and is all that is left when an EquipmentBoard page has fewer
// than three tables. The link is the default base address with new.htm joined directly to it, so
// the expectation follows a change in the site table.
const QString EquipmentHeader = QStringLiteral("<center><h2><font family=arial color=white><b>") + Cap
    + QStringLiteral("</b></font></h2><br><a href='") + SiteTable::defaults().baseAddress(SiteKind::EquipmentBoard)
    + QStringLiteral("new.htm'>Добавить объявление</a></center>");

// Order matters here and in the other linkColoursAnd calls: the attributes are compared as a list,
// so the same entries in another order would fail.
const QList<BodyAttribute> FullColours = linkColoursAnd({ BlackText, NoBackground });

// One row of the table below, filled by position in braces. A new field belongs at the end with a
// default value, or the existing rows would shift or stop compiling.
struct RuleCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters and digits, as GoogleTest asks.
    const char* name;
    // Selects the address the page is parsed at, and is then expected back in the outcome.
    SiteKind kind;
    // Only the content of the body; pageWithBody() supplies the page around it. Rows that set
    // handedMarkup put a bare paragraph here, because the rule's text work then runs on the other
    // string.
    QString body; // the page's body
    // Written the way the parsed page is serialised: a missing tbody is added and quotes go where
    // the value does not need them, so align="center" turns into align=center but width="80%"
    // keeps its quotes. An empty string still means that a body is written, one with nothing in
    // it.
    QString expected; // the body markup the rule writes
    // In the order the rule gives them. The GuestbookHost rows leave the list empty, so for that
    // kind any colour set on the body would fail the test.
    QList<BodyAttribute> attributes;
    // Needed where a rule cuts by text such as capital tags or a line end after a tag, which the
    // serialisation would not reproduce. A mark that is not found still moves the cut: for
    // WebForum, 1234567890123456789 loses its first 4 characters and keeps the next 12, giving
    // 567890123456. CompanyBbs drops 4 characters twice, so 123456789 leaves 9.
    QString handedMarkup = QString(); // when set, handed over instead of the body's serialisation
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RuleCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

// Holds no state: host, integration and document are made inside the test body, so no row can see
// what another one left behind.
class Rule : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(Rule, WritesTheDocumentedBody)
{
    // One row of Cases; the body below runs once for each of them.
    const RuleCase& c = GetParam();
    FakeHost host;
    // Has to be set before IntegratePage, which writes the caption into the header and, for
    // TradeBoard, into the first heading.
    host.caption = Cap;
    PageIntegration integration(host, SiteTable::defaults());
    // The address decides which rule runs, not the markup: the same one-paragraph body serves
    // GuestbookHost, WebForum and CompanyBbs rows and ends in three different results.
    auto document = parsePage(pageWithBody(c.body), addressOf(c.kind, QStringLiteral("page")));
    // Stops the test here, since the document is dereferenced in the next statement.
    ASSERT_TRUE(document);
    // Tests for null, not for empty: a row could hand over an empty literal and it would count as
    // markup. The default QString() is null and takes the path that uses the document alone.
    const IntegrationOutcome outcome = c.handedMarkup.isNull() ? integration.IntegratePage(*document)
                                                               : integration.IntegratePage(*document, c.handedMarkup);
    // Checked before the markup, because a page taken for another kind would only produce a
    // confusing difference further down.
    ASSERT_EQ(outcome.kind, c.kind);
    // Required also in rows that expect empty markup: a rule that finds nothing to keep still has
    // to deliver a body. It also guards the two dereferences that follow.
    ASSERT_TRUE(outcome.body);
    // Compared as std::string so that GoogleTest prints both sides as text when they differ.
    EXPECT_EQ(outcome.body->markup.toStdString(), c.expected.toStdString());
    EXPECT_EQ(outcome.body->attributes, c.attributes);
    // Holds for the edge rows too: a page with too few tables, anchors or rule lines still counts
    // as integrated.
    EXPECT_TRUE(host.integrated);
}

// Positions count tables in document order with nested ones included. In ZBookHostTwoBoldsNoLinks
// the outer table is 1, its two inner ones 2 and 3, the empty one 4, so the last is the fifth. In
// EquipmentBoardNestedTableCountedTwice the outer table is 3 and the nested one 4, so N appears
// inside its parent and once more on its own. In the first ZBookHost row the first three bolds and
// the links a1 to a3 are blanked; a4 stays although it stands before the third bold.
const RuleCase Cases[] = {
    // ZBookHost: the fifth table, its first row cleaned.
    { "ZBookHostBlanksThreeBoldsAndTheLinksBeforeTheThird", SiteKind::ZBookHost,
        repeat(EmptyTable, 4)
            + QStringLiteral("<table><tr><td><b>1</b><a>a1</a><b>2</b><a>a2</a><a>a3</a><a>a4</a><b>3</b>"
                             "<a>a5</a><b>4</b><b>5</b></td></tr><tr><td>Запись</td></tr></table>"),
        H
            + white(QStringLiteral("<tbody><tr bgcolor=#669999><td><b>&nbsp;</b><a>&nbsp;</a><b>&nbsp;</b>"
                                   "<a>&nbsp;</a><a>&nbsp;</a><a>a4</a><b>&nbsp;</b><a>a5</a><b>4</b><b>5</b>"
                                   "</td></tr><tr><td>Запись</td></tr></tbody>")),
        FullColours },
    { "ZBookHostTwoBoldsNoLinks", SiteKind::ZBookHost,
        QStringLiteral("<table><tr><td><table></table><table></table></td></tr></table>") + EmptyTable
            + QStringLiteral("<table><tr><td><b>x</b> и <b>y</b> остаток</td></tr></table>"),
        H
            + white(QStringLiteral(
                "<tbody><tr bgcolor=#669999><td><b>&nbsp;</b> и <b>&nbsp;</b> остаток</td></tr></tbody>")),
        FullColours },
    { "ZBookHostFewerThanFiveTables", SiteKind::ZBookHost,
        repeat(QStringLiteral("<table><tr><td>t</td></tr></table>"), 4), H, FullColours },
    { "ZBookHostFifthTableWithoutRows", SiteKind::ZBookHost,
        repeat(EmptyTable, 4) + QStringLiteral("<table><caption>Пусто</caption></table>"),
        H + white(QStringLiteral("<caption>Пусто</caption>")), FullColours },

    // LinkCatalogue: the third table, first row and cell dropped.
    { "LinkCatalogueThirdTable", SiteKind::LinkCatalogue,
        EmptyTable + EmptyTable
            + QStringLiteral("<table><tr><td>Заголовок</td></tr><tr><td>значок</td><td>Объявление</td></tr>"
                             "<tr><td>i2</td><td>Второе</td></tr></table><table><tr><td>низ</td></tr></table>"),
        plain(QStringLiteral("<tbody><tr><td>Объявление</td></tr><tr><td>i2</td><td>Второе</td></tr></tbody>")),
        LinkColours },
    { "LinkCatalogueFewerThanThreeTables", SiteKind::LinkCatalogue,
        QStringLiteral("<p>Нет списка</p><table><tr><td>x</td></tr></table>"),
        QStringLiteral("<p>Нет списка</p><table><tbody><tr><td>x</td></tr></tbody></table>"), LinkColours },
    { "LinkCatalogueThirdTableWithOneRow", SiteKind::LinkCatalogue,
        EmptyTable + EmptyTable + QStringLiteral("<table><tr><td>один</td></tr></table>"),
        plain(QStringLiteral("<tbody></tbody>")), LinkColours },

    // EquipmentBoard: every table from the third on.
    { "EquipmentBoardNestedTableCountedTwice", SiteKind::EquipmentBoard,
        EmptyTable + EmptyTable
            + QStringLiteral("<table><tr><td>A<table><tr><td>N</td></tr></table></td></tr></table>"
                             "<table><tr><td>B</td></tr></table>"),
        EquipmentHeader
            + white(
                QStringLiteral("<tbody><tr><td>A<table><tbody><tr><td>N</td></tr></tbody></table></td></tr></tbody>"))
            + spacedWhite(QStringLiteral("<tbody><tr><td>N</td></tr></tbody>"))
            + spacedWhite(QStringLiteral("<tbody><tr><td>B</td></tr></tbody>")),
        FullColours },
    { "EquipmentBoardExactlyThreeTables", SiteKind::EquipmentBoard,
        EmptyTable + EmptyTable + QStringLiteral("<table><tr><td>C</td></tr></table>"),
        EquipmentHeader + white(QStringLiteral("<tbody><tr><td>C</td></tr></tbody>")), FullColours },
    { "EquipmentBoardFewerThanThreeTables", SiteKind::EquipmentBoard, EmptyTable + EmptyTable, EquipmentHeader,
        FullColours },

    // ForumSite: every table from the seventh on.
    { "ForumSiteFromTheSeventh", SiteKind::ForumSite,
        repeat(QStringLiteral("<table><tr><td>шапка</td></tr></table>"), 6)
            + QStringLiteral("<table><tr><td>T7</td></tr></table><table><tr><td>T8</td></tr></table>"),
        H + white(QStringLiteral("<tbody><tr><td>T7</td></tr></tbody>"))
            + spacedWhite(QStringLiteral("<tbody><tr><td>T8</td></tr></tbody>")),
        FullColours },
    { "ForumSiteFewerThanSeven", SiteKind::ForumSite, repeat(EmptyTable, 6), H, FullColours },

    // GuestbookHost: between the first named anchor and the writing form's.
    { "GuestbookHostCutBetweenAnchors", SiteKind::GuestbookHost,
        QStringLiteral("<p>шапка</p><a name=\"top\"></a><p>Запись 1</p><a name=\"write\"></a><form>ф</form>"),
        H + QStringLiteral("<a name=top></a><p>Запись 1</p>") + Anchor, {} },
    { "GuestbookHostAnchorTagInCapitals", SiteKind::GuestbookHost, QStringLiteral("<p>x</p>"),
        H + QStringLiteral("<A NAME=top></A><P>Запись</P>") + Anchor, {},
        QStringLiteral("<P>шапка</P><A NAME=top></A><P>Запись</P><A NAME=write></A><FORM></FORM>") },
    { "GuestbookHostFirstAnchorIsTheWritingForm", SiteKind::GuestbookHost,
        QStringLiteral("<p>шапка</p><a name=\"write\"></a><form>ф</form>"), H + Anchor, {} },
    { "GuestbookHostWithoutAnchors", SiteKind::GuestbookHost, QStringLiteral("<p>Всё</p>"),
        H + QStringLiteral("<p>Всё</p>") + Anchor, {} },
    { "GuestbookHostWithoutWritingForm", SiteKind::GuestbookHost,
        QStringLiteral("<p>a</p><a name=\"list\"></a><p>b</p>"),
        H + QStringLiteral("<a name=list></a><p>b</p>") + Anchor, {} },

    // WebForum: from the first rule line to the last bold-font closing.
    { "WebForumQuotedAndUnquotedWidths", SiteKind::WebForum, QStringLiteral("<p>x</p>"),
        H
            + QStringLiteral("<TABLE width=\"85%\" bgcolor=white align=center><TR><TD><FONT><B>Тема</B></FONT>\r\n"
                             "</TD></TR></TABLE><TABLE width=100%><TR><TD>x</TD></TR></TABLE>"
                             "<FONT><B>Итого</B></FONT>\r\n")
            + Anchor,
        linkColoursAnd({ { QStringLiteral("text"), QStringLiteral("black") } }),
        QStringLiteral("<P>Шапка</P><HR>\n<TABLE width=\"100%\"><TR><TD><FONT><B>Тема</B></FONT>\r\n</TD></TR>"
                       "</TABLE><TABLE width=100%><TR><TD>x</TD></TR></TABLE><FONT><B>Итого</B></FONT>\r\n<HR>"
                       "подвал") },
    { "WebForumWithoutRuleLineOrClosing", SiteKind::WebForum, QStringLiteral("<p>x</p>"),
        H + QStringLiteral("567890123456") + Anchor,
        linkColoursAnd({ { QStringLiteral("text"), QStringLiteral("black") } }),
        QStringLiteral("1234567890123456789") },

    // CompanyBbs: from the second rule line to the last.
    { "CompanyBbsTwoRuleLinesKeepAllAfterTheSecond", SiteKind::CompanyBbs, QStringLiteral("<p>x</p>"),
        H + QStringLiteral("Запись 1 и всё после") + Anchor, linkColoursAnd({ BlackText }),
        QStringLiteral("Лого<HR>\nМеню<HR>\nЗапись 1 и всё после") },
    { "CompanyBbsThreeRuleLinesKeepTheMiddle", SiteKind::CompanyBbs, QStringLiteral("<p>x</p>"),
        H + QStringLiteral("Запись 1") + Anchor, linkColoursAnd({ BlackText }),
        QStringLiteral("Лого<HR>\nМеню<HR>\nЗапись 1<HR>\nПодвал") },
    { "CompanyBbsInnerRuleLinesBecomeBreaks", SiteKind::CompanyBbs, QStringLiteral("<p>x</p>"),
        H
            + QStringLiteral("<table width=\"85%\" bgcolor=white align=center><tr><td>m1</td></tr></table><br>\n"
                             "<CENTER>m2</CENTER>\r\n")
            + Anchor,
        linkColoursAnd({ BlackText }),
        QStringLiteral("Лого<HR>\nМеню<HR>\n<table width=\"98%\"><tr><td>m1</td></tr></table><hr>\n"
                       "<CENTER>m2</CENTER>\r\nхвост<HR>\nПодвал") },
    { "CompanyBbsWithoutRuleLines", SiteKind::CompanyBbs, QStringLiteral("<p>x</p>"), H + QStringLiteral("9") + Anchor,
        linkColoursAnd({ BlackText }), QStringLiteral("123456789") },

    // MetalExchange: into the second table, its second and third inner tables.
    { "MetalExchangeTwoInnerTables", SiteKind::MetalExchange,
        QStringLiteral("<table><tr><td>лого</td></tr></table><table><tr><td>меню</td><td>"
                       "<table><tr><td>поиск</td></tr></table>"
                       "<table><tr><th>Дата</th></tr><tr bgcolor=\"#E1F2FD\"><td>a</td></tr><tr><td "
                       "bgcolor=\"#e1f2fd\">b</td></tr></table>"
                       "<table><tr bgcolor=\"#E1F2FD\"><td>c</td></tr></table>"
                       "<table><tr><td>страницы</td></tr></table></td></tr></table>"),
        H + plain(QStringLiteral("<tbody><tr bgcolor=white><td>a</td></tr><tr><td bgcolor=white>b</td></tr></tbody>"))
            + QStringLiteral("<br>") + plain(QStringLiteral("<tbody><tr bgcolor=white><td>c</td></tr></tbody>")),
        LinkColours },
    { "MetalExchangeWithoutSecondTable", SiteKind::MetalExchange,
        QStringLiteral("<table><tr><td>одна</td></tr></table>"), QString(), LinkColours },
    { "MetalExchangeSecondButNoThirdInnerTable", SiteKind::MetalExchange,
        QStringLiteral("<table></table><table><tr><td>меню</td><td><table></table>"
                       "<table><tr><td>шапка</td></tr><tr><td>a</td></tr></table></td></tr></table>"),
        H + plain(QStringLiteral("<tbody><tr bgcolor=white><td>a</td></tr></tbody>")), LinkColours },
    { "MetalExchangeFirstRowWithoutCells", SiteKind::MetalExchange,
        QStringLiteral("<table></table><table><tr></tr><tr><td><table></table>"
                       "<table><tr><td>шапка</td></tr><tr><td>a</td></tr></table>"
                       "<table><tr><td>c</td></tr></table></td></tr></table>"),
        H + plain(QStringLiteral("<tbody><tr bgcolor=white><td>a</td></tr></tbody>")) + QStringLiteral("<br>")
            + plain(QStringLiteral("<tbody><tr><td>c</td></tr></tbody>")),
        LinkColours },

    // ListGuestbook: third division, first row, first table; rows 1, 2, 4 and 6 go.
    { "ListGuestbookKeepsRowsThreeFiveSevenEight", SiteKind::ListGuestbook,
        QStringLiteral("<div>1<div>2</div></div><div><table><tr><td>бок</td><td><table>")
            + QStringLiteral("<tr><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr><tr><td>4</td></tr>"
                             "<tr><td>5</td></tr><tr><td>6</td></tr><tr><td>7</td></tr><tr><td>8</td></tr>")
            + QStringLiteral("</table></td></tr></table></div>"),
        H
            + plain(QStringLiteral(
                "<tbody><tr><td>3</td></tr><tr><td>5</td></tr><tr><td>7</td></tr><tr><td>8</td></tr></tbody>")),
        linkColoursAnd({ BlackText }) },
    { "ListGuestbookThreeRowsKeepTheThird", SiteKind::ListGuestbook,
        QStringLiteral("<div>1</div><div>2</div><div><table><tr><td>бок</td><td><table>"
                       "<tr><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr></table></td></tr></table></div>"),
        H + plain(QStringLiteral("<tbody><tr><td>3</td></tr></tbody>")), linkColoursAnd({ BlackText }) },
    { "ListGuestbookFewerThanThreeDivisions", SiteKind::ListGuestbook,
        QStringLiteral("<div>один</div><table><tr><td>бок</td><td><table>"
                       "<tr><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr></table></td></tr></table>"),
        H + plain(QStringLiteral("<tbody><tr><td>3</td></tr></tbody>")), linkColoursAnd({ BlackText }) },
    { "ListGuestbookNoInnerTableWritesThePageAsHanded", SiteKind::ListGuestbook,
        QStringLiteral("<div>1</div><div>2</div><div><table><tr><td>бок</td><td>текст</td></tr></table></div>"),
        H
            + QStringLiteral(
                "<div>1</div><div>2</div><div><table><tbody><tr><td>бок</td><td>текст</td></tr></tbody></table></div>"),
        linkColoursAnd({ BlackText }) },

    // TradeBoard: restyled by position, then the first table in the teal wrap.
    { "TradeBoardBeforeTheFirstForm", SiteKind::TradeBoard,
        QStringLiteral("<table border=\"1\" bgcolor=\"yellow\"><tr><td><center>рано</center><h2>Старый</h2>"
                       "<h2>Второй</h2><center>описание</center><center>потом</center><hr>"
                       "<table><tr><td>внутри</td></tr></table></td></tr></table>"
                       "<form><table><tr><td>после</td></tr></table></form>"),
        teal(QStringLiteral("<tbody><tr><td><center>рано</center><h2>") + Cap
            + QStringLiteral("</h2><h2>Второй</h2><center>&nbsp;</center><center>потом</center><hr color=white>"
                             "<table bgcolor=white bordercolor=#669999><tbody><tr><td>внутри</td></tr></tbody></table>"
                             "</td></tr></tbody>")),
        FullColours },
    { "TradeBoardTablesAfterAFormAreSilver", SiteKind::TradeBoard,
        QStringLiteral("<h2>x</h2><form></form><table><tr><td><table><tr><td>в</td></tr></table></td></tr></table>"),
        teal(QStringLiteral("<tbody><tr><td><table border=0 "
                            "bgcolor=silver><tbody><tr><td>в</td></tr></tbody></table></td></tr></tbody>")),
        FullColours },
    { "TradeBoardWithoutTables", SiteKind::TradeBoard, QStringLiteral("<h2>x</h2><p>нет</p>"), QString(), FullColours },

    // BuildersGuestbook: the first two tables lose their first row.
    { "BuildersGuestbookNestedTablesCounted", SiteKind::BuildersGuestbook,
        QStringLiteral("<table><tr><td>h1</td></tr><tr><td>x<table><tr><td>n1</td></tr><tr><td>n2</td></tr></table>"
                       "</td></tr></table><table><tr><td>h3</td></tr><tr><td>y</td></tr></table>"),
        H
            + QStringLiteral(
                "<table><tbody><tr><td>x<table><tbody><tr><td>n2</td></tr></tbody></table></td></tr></tbody></table>"
                "<table><tbody><tr><td>h3</td></tr><tr><td>y</td></tr></tbody></table>"),
        linkColoursAnd({ BlackText, { QStringLiteral("text"), QStringLiteral("white") } }) },
    { "BuildersGuestbookTablesWithoutRows", SiteKind::BuildersGuestbook, QStringLiteral("<table></table><p>текст</p>"),
        H + QStringLiteral("<table></table><p>текст</p>"),
        linkColoursAnd({ BlackText, { QStringLiteral("text"), QStringLiteral("white") } }) },

    // NetGuestbook: the page as it is under the caption header.
    { "NetGuestbookKeepsThePage", SiteKind::NetGuestbook,
        QStringLiteral("<h3 align=\"center\">Книга</h3><table width=\"80%\"><tr><td>Запись</td></tr></table>"),
        H
            + QStringLiteral(
                "<h3 align=center>Книга</h3><table width=\"80%\"><tbody><tr><td>Запись</td></tr></tbody></table>"),
        FullColours },
};

// Takes the name of each test from its row, so a failure reads as the case name instead of an
// index and one row can be run with a filter. Two rows with the same name are refused by
// GoogleTest.
INSTANTIATE_TEST_SUITE_P(AllKinds, Rule, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

// The body's colour attributes are set in the model too, and survive the new markup.
TEST(RuleColours, BodyKeepsTheColoursSet)
{
    // The caption keeps its default, as only the attributes of the body are looked at.
    FakeHost host;
    PageIntegration integration(host, SiteTable::defaults());
    // The page brings bgcolor and text with other values, which shows that they are overwritten,
    // and has no vlink or alink, which shows that missing ones are added.
    auto document = parsePage(
        QStringLiteral(
            "<html><body bgcolor=\"#FFFFFF\" background=\"fon.gif\" text=\"#333333\"><p>x</p></body></html>"),
        addressOf(SiteKind::BuildersGuestbook));
    ASSERT_TRUE(document);
    (void)integration.IntegratePage(*document);
    // Read from the document after the rule has run, not from the outcome: the table test above
    // covers the attribute list handed out, this one covers the page model itself.
    html::Element* body = document->body();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->attribute(u"bgcolor"), QStringLiteral("#669999"));
    EXPECT_EQ(body->attribute(u"vlink"), QStringLiteral("#003333"));
    EXPECT_EQ(body->attribute(u"alink"), QStringLiteral("#003333"));
    // The list for this kind has BlackText in front of text=white; the model has to end up with
    // white.
    EXPECT_EQ(body->attribute(u"text"), QStringLiteral("white"));
    EXPECT_EQ(body->attribute(u"background"), QStringLiteral("fon.gif")); // not cleared by this rule
}

// The TradeBoard walk marks elements that the kept table does not carry.
TEST(RuleTradeBoard, HeadingBlockAndTablesAfterTheFormAreRestyled)
{
    FakeHost host;
    PageIntegration integration(host, SiteTable::defaults());
    // One centre block before the heading and one after it, then a form with both tables behind
    // it, so each side of the two turning points of the walk has something to check.
    auto document = parsePage(
        pageWithBody(QStringLiteral("<center>до</center><h2>Старый</h2><center>описание</center><form></form>"
                                    "<table><tr><td>1</td></tr></table><table><tr><td>2</td></tr></table>")),
        addressOf(SiteKind::TradeBoard));
    ASSERT_TRUE(document);
    // Collected before the rule runs. Afterwards the body holds new markup and the old elements
    // can no longer be reached through all(), so the pointers taken here are the only way to see
    // what the walk did to them. The document must stay alive until the loop below is done.
    QList<html::Element*> elements;
    for (int i = 0; i < document->all().length(); ++i)
        elements.append(document->all().item(i));
    const IntegrationOutcome outcome = integration.IntegratePage(*document);
    QStringList centres;
    int tables = 0;
    for (html::Element* element : elements) {
        // Tag names of HTML elements are reported in capitals, whatever the page wrote.
        if (element->tagName() == u"H2") {
            EXPECT_EQ(element->innerHTML(), host.caption);
        }
        // Gathered in page order and compared after the loop, since the expected content depends
        // on whether the block stands before or after the heading.
        if (element->tagName() == u"CENTER")
            centres.append(element->innerHTML());
        if (element->tagName() == u"TABLE") {
            // Counted so that the check after the loop proves both tables were really visited.
            ++tables;
            // Silver and no border because both tables follow a form; one before the first form
            // would get a white background and a coloured border instead.
            EXPECT_EQ(element->attribute(u"bgcolor"), QStringLiteral("silver"));
            EXPECT_EQ(element->attribute(u"border"), QStringLiteral("0"));
        }
    }
    // The block before the heading keeps its text, and the one right after it is blanked to a
    // non-breaking space.
    EXPECT_EQ(centres, QStringList({ QStringLiteral("до"), QStringLiteral("&nbsp;") }));
    EXPECT_EQ(tables, 2);
    // Only the content of the first table is written, so the heading, the centre blocks, the
    // second table and the silver attributes checked above are not in the markup.
    EXPECT_EQ(writtenMarkup(outcome), teal(QStringLiteral("<tbody><tr><td>1</td></tr></tbody>")));
}

} // namespace
