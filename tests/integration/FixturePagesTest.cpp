// Whole board pages of every site kind, as the sites serve them: what the
// rewritten page keeps and what it drops.

#include "IntegrationTestSupport.h"

#include <gtest/gtest.h>

using namespace nivaro;
using namespace nivaro::testing;

namespace {

// The fake host hands this caption to the rewrite, and the expected openings in Fixtures are built
// from the same text. Keep it above that table: namespace-scope objects in one source file are
// initialised in order of definition, so a table placed earlier could read it before it is
// constructed.
const QString Cap = QStringLiteral("Доска объявлений");

struct FixtureCase
{
    const char* file;
    SiteKind kind;
    const char* path; // after the kind's identifying prefix
    QString starts; // the rewritten body begins with this
    // Matched with exact letter case.
    QStringList kept;
    // Matched in any letter case. An empty list checks nothing, as in the row for NetGuestbook,
    // whose exact body has a test of its own below.
    QStringList dropped;
};

void PrintTo(const FixtureCase& c, std::ostream* os)
{
    *os << c.file;
}

class FixturePage : public ::testing::TestWithParam<FixtureCase>
{
};

TEST_P(FixturePage, KeepsTheListingAndDropsTheRest)
{
    const FixtureCase& c = GetParam();
    const QString markup = fixturePage(QString::fromLatin1(c.file));
    ASSERT_FALSE(markup.isEmpty()) << c.file;
    auto document = parsePage(markup, addressOf(c.kind, QString::fromLatin1(c.path)));
    ASSERT_TRUE(document);
    FakeHost host;
    host.caption = Cap;
    PageIntegration integration(host, SiteTable::defaults());
    const IntegrationOutcome outcome = integration.IntegratePage(*document);

    ASSERT_EQ(outcome.status, IntegrationOutcome::Status::Rewritten);
    ASSERT_EQ(outcome.kind, c.kind);
    ASSERT_TRUE(outcome.body);
    const QString& body = outcome.body->markup;
    EXPECT_TRUE(body.startsWith(c.starts)) << body.left(300).toStdString();
    for (const QString& text : c.kept)
        EXPECT_TRUE(body.contains(text)) << "lost: " << text.toStdString();
    for (const QString& text : c.dropped)
        EXPECT_FALSE(body.contains(text, Qt::CaseInsensitive)) << "kept: " << text.toStdString();
    // The model holds what the window writes to the shown page; guest book
    // hosts keep their own colours.
    EXPECT_EQ(document->body()->attribute(u"bgcolor").value_or(QString()) == QStringLiteral("#669999"),
        c.kind != SiteKind::GuestbookHost);
}

const FixtureCase Fixtures[] = {
    { "zbookhost.html", SiteKind::ZBookHost, "row1/les.html", caption(Cap) + WhiteOpen,
        { QStringLiteral("Иван Петров"), QStringLiteral("ЗАО «Северный лес»"), QStringLiteral("Далее"),
            QStringLiteral("<b>сортировка</b>"), QStringLiteral("bgcolor=#669999") },
        { QStringLiteral("Гостевая книга</b>"), QStringLiteral("Написать"), QStringLiteral("Сайт владельца"),
            QStringLiteral("Лесоматериалы</b>"), QStringLiteral("Всего: 4"), QStringLiteral("Бесплатные"),
            QStringLiteral("Реклама"), QStringLiteral("© ZBook") } },
    { "linkcatalogue.html", SiteKind::LinkCatalogue, "links.cgi?db=les&action=view", PlainOpen,
        { QStringLiteral("Продаю доску"), QStringLiteral("Пиломатериалы оптом"), QStringLiteral("Куплю кругляк") },
        { QStringLiteral("Объявления: Лес"), QStringLiteral("new.gif"), QStringLiteral("Links SQL"),
            QStringLiteral("Главная") } },
    { "equipmentboard.html", SiteKind::EquipmentBoard, "board.cgi?cat=3",
        QStringLiteral("<center><h2><font family=arial color=white><b>") + Cap
            + QStringLiteral("</b></font></h2><br><a href='"),
        { QStringLiteral("Станок токарный 16К20"), QStringLiteral("дизель-генераторы"),
            QStringLiteral("new.htm'>Добавить объявление</a>") },
        { QStringLiteral("Главная"), QStringLiteral("Поиск") } },
    { "forumsite.html", SiteKind::ForumSite, "viewforum.php?f=4", caption(Cap) + WhiteOpen,
        { QStringLiteral("Продам экскаватор ЭО-2621"), QStringLiteral("Ремонт гидравлики") },
        { QStringLiteral("Модератор"), QStringLiteral("Список форумов"), QStringLiteral("Тема</th>") } },
    { "guestbookhost.html", SiteKind::GuestbookHost, "gb.cgi?book=metall",
        caption(Cap) + QStringLiteral("<a name=top></a>"),
        { QStringLiteral("Андрей"), QStringLiteral("ООО «Уралметалл»") },
        { QStringLiteral("Создать свою книгу"), QStringLiteral("Добавить запись"), QStringLiteral("Баннерная сеть"),
            QStringLiteral("name=write") } },
    { "webforum.html", SiteKind::WebForum, "&page=1", caption(Cap),
        { QStringLiteral("Продам трубу 57х3,5"), QStringLiteral("Куплю лом цветных металлов"),
            QStringLiteral("Всего объявлений: 2</b></font>"),
            QStringLiteral("width=\"85%\" bgcolor=white align=center") },
        { QStringLiteral("Вечевик</b>"), QStringLiteral("на движке"), QStringLiteral("Добавить объявление"),
            QStringLiteral("\"100%\"") } },
    { "companybbs.html", SiteKind::CompanyBbs, "", caption(Cap),
        { QStringLiteral("швеллер 16П"), QStringLiteral("нержавеющий лист"), QStringLiteral("<br>"),
            QStringLiteral("width=\"85%\" bgcolor=white align=center") },
        { QStringLiteral("Информационная доска"), QStringLiteral("Обновить"), QStringLiteral("© Симет"),
            QStringLiteral("<hr>") } },
    { "metalexchange.html", SiteKind::MetalExchange, "offers/?page=1", caption(Cap) + PlainOpen,
        { QStringLiteral("Катанка 6,5 мм"), QStringLiteral("Уголок 50х50х5"), QStringLiteral("Слябы, 200 т"),
            QStringLiteral("</TABLE><br>") + PlainOpen },
        { QStringLiteral("e1f2fd"), QStringLiteral("Искать"), QStringLiteral("Страницы: 1 2 3"),
            QStringLiteral("Дата</th>"), QStringLiteral("Металлобиржа") } },
    { "listguestbook.html", SiteKind::ListGuestbook, "?page=1", caption(Cap) + PlainOpen,
        { QStringLiteral("row 3:"), QStringLiteral("row 5:"), QStringLiteral("row 7:"), QStringLiteral("row 8:") },
        { QStringLiteral("row 1:"), QStringLiteral("row 2:"), QStringLiteral("row 4:"), QStringLiteral("row 6:"),
            QStringLiteral("Разделы"), QStringLiteral("Стройматериалы оптом"), QStringLiteral("© 2003") } },
    { "tradeboard.html", SiteKind::TradeBoard, "?section=neft", TealOpen,
        { QStringLiteral("ДТ летнее, 500 т"), QStringLiteral("Мазут М-100"),
            QStringLiteral("<table border=0 bgcolor=silver>") },
        { QStringLiteral("Страницы"), QStringLiteral("Правила доски"), QStringLiteral("Нефтетрейд"),
            QStringLiteral("Поиск") } },
    { "buildersguestbook.html", SiteKind::BuildersGuestbook, "list.cgi", caption(Cap),
        { QStringLiteral("Бригада «Отделка»"), QStringLiteral("Олег"), QStringLiteral("Оставить сообщение"),
            QStringLiteral("GuestCGI") },
        { QStringLiteral("Гостевая книга портала"), QStringLiteral("Сообщения 1–2 из 2") } },
    { "netguestbook.html", SiteKind::NetGuestbook, "?user=neft", caption(Cap),
        { QStringLiteral("Гостевая книга «Нефть и газ»"), QStringLiteral("Написать в книгу"), QStringLiteral("Татьяна"),
            QStringLiteral("ЗАО «ГазКомплект»") },
        {} },
};

INSTANTIATE_TEST_SUITE_P(
    Boards, FixturePage, ::testing::ValuesIn(Fixtures), [](const ::testing::TestParamInfo<FixtureCase>& info) {
        return QString::fromLatin1(info.param.file).section(u'.', 0, 0).toStdString();
    });

// A table inside another is copied once as part of the outer one and once more by itself, and this
// pins that duplication down as expected output.
TEST(FixturePages, EquipmentBoardKeepsANestedTableTwice)
{
    auto document = parsePage(fixturePage(QStringLiteral("equipmentboard.html")), addressOf(SiteKind::EquipmentBoard));
    ASSERT_TRUE(document);
    FakeHost host;
    PageIntegration integration(host, SiteTable::defaults());
    // If no body was written the empty string makes both counts 0, so the checks fail without
    // dereferencing an absent value.
    const QString body = writtenMarkup(integration.IntegratePage(*document)).value_or(QString());
    // One hit lies in the copy of the third table, the other in the separate copy of the table
    // nested in it.
    EXPECT_EQ(body.count(QStringLiteral("Компрессор ВП-20/8")), 2);
    EXPECT_EQ(body.count(WhiteOpen), 3); // the third table, the one nested in it, the fourth
}

// Compares the entire body for equality, so it notices even a small change that the searches for
// fragments above would miss.
TEST(FixturePages, NetGuestbookChangesNothingButTheHeader)
{
    auto document = parsePage(fixturePage(QStringLiteral("netguestbook.html")), addressOf(SiteKind::NetGuestbook));
    ASSERT_TRUE(document);
    // Taken before the integration runs, because that call may alter the document, as the
    // background colour check above shows.
    const QString before = PageIntegration::bodyMarkup(*document);
    FakeHost host;
    PageIntegration integration(host, SiteTable::defaults());
    // An outcome without a body compares unequal and fails here too. The caption is the fake
    // host's default one, not Cap.
    EXPECT_EQ(writtenMarkup(integration.IntegratePage(*document)), caption(host.caption) + before);
}

// Covers three ways to arrive at the text: a declared code page, a byte order mark, and neither of
// them.
TEST(FixturePages, WindowsCodePageIsDecoded)
{
    // The catalogue page is saved in windows-1251 and says so in its meta tag.
    EXPECT_TRUE(fixturePage(QStringLiteral("linkcatalogue.html")).contains(QStringLiteral("Каталог ссылок")));
    // The mark must not survive as a leading U+FEFF character in the decoded text.
    const QByteArray utf8Bom = QByteArray("\xEF\xBB\xBF") + QStringLiteral("<p>Лес</p>").toUtf8();
    EXPECT_EQ(decodePage(utf8Bom), QStringLiteral("<p>Лес</p>"));
    // With no mark and no declaration, bytes that are valid UTF-8 are read as such and not as
    // windows-1251.
    EXPECT_EQ(decodePage(QStringLiteral("<p>Металл</p>").toUtf8()), QStringLiteral("<p>Металл</p>"));
}

} // namespace
