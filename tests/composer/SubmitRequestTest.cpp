#include "composer/SubmitRequest.h"

#include "catalogue/BoardSelection.h"
#include "catalogue/Catalogue.h"
#include "catalogue/SiteTable.h"
#include "composer/BoardCodepages.h"
#include "composer/CodePage.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace nivaro;

namespace {

AdFields sampleAd()
{
    return { QStringLiteral("Иван"), QStringLiteral("Пермь"), QStringLiteral("ул. Ленина, 1"),
        QStringLiteral("123-456"), QStringLiteral("654321"), QStringLiteral("ivan@mail.ru"),
        QStringLiteral("http://wood.ru"), QStringLiteral("Продаю лес") };
}

// The tests append the rest of an address directly to this, starting with "?" for the link
// catalogue and with a path for the other kinds. Expected and actual addresses thus come from the
// same table, and a changed default does not break them.
QString base(SiteKind kind)
{
    return SiteTable::defaults().baseAddress(kind);
}

} // namespace

TEST(BuildSubmitURL, WhichCatalogueBoardsYieldARequest)
{
    const SiteTable sites = SiteTable::defaults();
    const std::set<std::pair<int, int>> expected {
        { 0, 0 },
        { 0, 1 },
        { 0, 2 },
        { 0, 3 },
        { 0, 4 },
        { 0, 5 },
        { 0, 6 },
        { 0, 7 },
        { 0, 8 },
        { 0, 9 },
        { 1, 0 },
        { 1, 1 },
        { 1, 6 },
        { 1, 7 },
        { 2, 2 },
        { 3, 0 },
        { 3, 1 },
    };
    std::set<std::pair<int, int>> yielding;
    for (int s = 0; s < SectionCount; ++s) {
        const auto boards = sections()[s].boards;
        for (int b = 0; b < static_cast<int>(boards.size()); ++b) {
            const QString url = BuildSubmitURL(sites, boards[b].viewAddress(sites), sampleAd());
            if (!url.isEmpty())
                yielding.insert({ s, b });
        }
    }
    EXPECT_EQ(yielding, expected);
}

TEST(BuildSubmitURL, RequestTextPerKind)
{
    const SiteTable sites = SiteTable::defaults();
    const AdFields ad = sampleAd();
    struct Case
    {
        const char* name;
        QString view;
        QString request;
    };
    const Case cases[] = {
        { "link catalogue", base(SiteKind::LinkCatalogue) + "?action=view&db=wood&category=2",
            base(SiteKind::LinkCatalogue)
                + QStringLiteral("?action=add_links&db=wood&Category=2&Name=Иван&Address=ул. Ленина, 1"
                                 "&EMail=ivan@mail.ru&Phone=123-456&Fax=654321&Homepage=http://wood.ru"
                                 "&Description=Продаю лес") },
        { "link catalogue without category", base(SiteKind::LinkCatalogue) + "?action=view&db=oil",
            base(SiteKind::LinkCatalogue)
                + QStringLiteral("?action=add_links&db=oil&Category=1&Name=Иван&Address=ул. Ленина, 1"
                                 "&EMail=ivan@mail.ru&Phone=123-456&Fax=654321&Homepage=http://wood.ru"
                                 "&Description=Продаю лес") },
        { "link catalogue without db", base(SiteKind::LinkCatalogue) + "?action=view&category=2", QString() },
        { "guestbook host", base(SiteKind::GuestbookHost) + "cgi-bin/gb?id=10208",
            base(SiteKind::GuestbookHost)
                + QStringLiteral("cgi-bin/gb_add?action=add&id=10208&name=Иван&email=ivan@mail.ru"
                                 "&message=Продаю лес") },
        { "guestbook host without id", base(SiteKind::GuestbookHost) + "cgi-bin/gb?x=1", QString() },
        { "metal exchange board 0", base(SiteKind::MetalExchange) + "bottom_main.php?tab=0",
            base(SiteKind::MetalExchange)
                + QStringLiteral("message.php?update_type=insert&board=0&name=Иван&e_mail=ivan@mail.ru"
                                 "&phones=123-456&address=ул. Ленина, 1&contact_to=&message=Продаю лес") },
        { "metal exchange without tab", base(SiteKind::MetalExchange) + "bottom_main.php", QString() },
        { "capitals are recognised", base(SiteKind::GuestbookHost).toUpper() + "CGI-BIN/GB?ID=10208",
            base(SiteKind::GuestbookHost)
                + QStringLiteral("cgi-bin/gb_add?action=add&id=10208&name=Иван&email=ivan@mail.ru"
                                 "&message=Продаю лес") },
        { "trade board takes none", base(SiteKind::TradeBoard) + "cgi-bin/board.pl?cat=sale", QString() },
        { "forum takes none", base(SiteKind::WebForum) + "wb.php?board=7442", QString() },
        { "unknown address", QStringLiteral("http://elsewhere.example/"), QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildSubmitURL(sites, c.view, ad).toStdString(), c.request.toStdString());
    }
}

TEST(BuildSubmitURL, ReservedCharactersStayUnescapedInTheText)
{
    AdFields ad = sampleAd();
    ad.name = QStringLiteral("A&B=C");
    const QString url = BuildSubmitURL(SiteTable::defaults(), base(SiteKind::GuestbookHost) + "cgi-bin/gb?id=7", ad);
    EXPECT_TRUE(url.contains(QStringLiteral("&name=A&B=C&email=")));
}

TEST(SubmitAd, OnlyVisibleTickedBoxesCount)
{
    const SiteTable sites = SiteTable::defaults();
    BoardSelection boards(sites);
    auto boxesOf = [&](int section, bool tickAll) {
        boards.clickSection(section);
        Checklist boxes;
        for (int i = 0; i < BoardSlotCount; ++i)
            boxes[i] = { boards.slot(i).caption, boards.slot(i).viewAddress, boards.slot(i).visible, tickAll };
        return boxes;
    };
    // Section 4: twelve ticked boxes, none of whose boards takes a request.
    SubmitOutcome all4 = SubmitAd(sampleAd(), boxesOf(4, true), sites);
    EXPECT_TRUE(all4.passed());
    EXPECT_TRUE(all4.requests.isEmpty());
    // ... and every visible one of them is named, with why it gets nothing.
    int visible4 = 0;
    for (int i = 0; i < BoardSlotCount; ++i)
        visible4 += boards.slot(i).visible ? 1 : 0;
    ASSERT_EQ(all4.passedOver.size(), visible4);
    for (const PassedOverBoard& board : all4.passedOver) {
        EXPECT_EQ(board.reason, QStringLiteral("эта доска не принимает объявления из программы"));
        EXPECT_EQ(board.caption, boards.slot(board.key.toInt()).caption);
        EXPECT_EQ(board.viewAddress, boards.slot(board.key.toInt()).viewAddress);
    }
    // Section 3: the eight hidden ticked boxes do not count; slots 0 and 1 yield.
    SubmitOutcome all3 = SubmitAd(sampleAd(), boxesOf(3, true), sites);
    ASSERT_EQ(all3.requests.size(), 2);
    ASSERT_EQ(all3.passedOver.size(), 2); // the section's two other visible boards
    EXPECT_EQ(all3.passedOver[0].key, QStringLiteral("2"));
    EXPECT_EQ(all3.requests[0].key, QStringLiteral("0"));
    EXPECT_EQ(all3.requests[1].key, QStringLiteral("1"));
    EXPECT_EQ(all3.requests[1].caption, boards.slot(1).caption);
    // Hidden boxes with addresses that would yield are still passed over.
    auto hidden = boxesOf(0, true);
    for (auto& box : hidden)
        box.visible = false;
    EXPECT_TRUE(SubmitAd(sampleAd(), hidden, sites).requests.isEmpty());
    EXPECT_TRUE(SubmitAd(sampleAd(), hidden, sites).passedOver.isEmpty());
    // A board of a kind that takes requests, whose address lacks its number.
    EXPECT_EQ(passOverReason(sites, sites.baseAddress(SiteKind::GuestbookHost) + QStringLiteral("cgi-bin/gb?id=")),
        QStringLiteral("в адресе доски нет её номера, запрос составить нельзя"));
    EXPECT_EQ(passOverReason(sites, sites.baseAddress(SiteKind::TradeBoard) + QStringLiteral("cgi-bin/board.pl?x")),
        QStringLiteral("эта доска не принимает объявления из программы"));
    // A failed check builds nothing.
    AdFields bad = sampleAd();
    bad.phone = QStringLiteral("12345");
    SubmitOutcome failed = SubmitAd(bad, boxesOf(0, true), sites);
    EXPECT_EQ(failed.failedCheck, QStringLiteral("Необходимо ввести правильный телефон!"));
    EXPECT_TRUE(failed.requests.isEmpty());
}

TEST(WireForm, ValuesAreFormEncodedInTheCodePage)
{
    const CodePage cp1251;
    struct Case
    {
        const char* name;
        QString value;
        QByteArray wire;
    };
    const Case cases[] = {
        { "Cyrillic", QStringLiteral("Привет"), "%CF%F0%E8%E2%E5%F2" },
        { "blank", QStringLiteral("a b"), "a+b" },
        { "ampersand", QStringLiteral("a&b"), "a%26b" },
        { "equals", QStringLiteral("a=b"), "a%3Db" },
        { "plus", QStringLiteral("1+1"), "1%2B1" },
        { "hash", QStringLiteral("#1"), "%231" },
        { "percent", QStringLiteral("100%"), "100%25" },
        { "euro is in Windows-1251", QStringLiteral("5€"), "5%88" },
        { "not in Windows-1251: a character reference", QStringLiteral("中ü"), "%26%2320013%3B%26%23252%3B" },
        { "outside the BMP", QStringLiteral("😀"), "%26%23128512%3B" },
        { "safe ASCII", QStringLiteral("Az09*-._"), "Az09*-._" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp1251.formEncode(c.value).toStdString(), c.wire.toStdString());
    }
}

TEST(WireForm, RequestAndTextComeFromTheSamePairs)
{
    AdFields ad = sampleAd();
    ad.name = QStringLiteral("Лес & Ко");
    ad.desc = QStringLiteral("100% сосна = #1 + €");
    const auto request
        = BuildSubmitRequest(SiteTable::defaults(), base(SiteKind::GuestbookHost) + "cgi-bin/gb?id=10208", ad);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->text(),
        base(SiteKind::GuestbookHost)
            + QStringLiteral("cgi-bin/gb_add?action=add&id=10208&name=Лес & Ко&email=ivan@mail.ru"
                             "&message=100% сосна = #1 + €"));
    const QByteArray wire = base(SiteKind::GuestbookHost).toLatin1()
        + "cgi-bin/gb_add?action=add&id=10208&name=%CB%E5%F1+%26+%CA%EE&email=ivan%40mail.ru"
          "&message=100%25+%F1%EE%F1%ED%E0+%3D+%231+%2B+%88";
    EXPECT_EQ(request->wireForm(CodePage()).toStdString(), wire.toStdString());
    // The address handed to the network keeps those bytes.
    EXPECT_EQ(request->wireUrl(CodePage()).toEncoded().toStdString(), wire.toStdString());
}

TEST(BoardCodepages, SettingPerSiteKind)
{
    QTemporaryDir dir;
    // An INI file in a temporary folder keeps the test away from the user's own settings.
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Sites/GuestbookHostCodepage"), QStringLiteral("KOI8-R"));
    settings.setValue(QStringLiteral("Sites/MetalExchangeCodepage"), QStringLiteral("no-such-code"));
    QStringList problems;
    // A known name is accepted in capitals. An unknown one leaves the kind at Windows-1251 and
    // adds an entry to problems, while a kind without a setting gets the same default silently.
    const BoardCodepages pages = BoardCodepages::fromSettings(settings, &problems);
    // The bytes show which page is in use: "Да" is E4 C1 in KOI8-R and C4 E0 in Windows-1251.
    EXPECT_EQ(pages.codePage(SiteKind::GuestbookHost).formEncode(QStringLiteral("Да")), "%E4%C1");
    EXPECT_EQ(pages.codePage(SiteKind::MetalExchange).formEncode(QStringLiteral("Да")), "%C4%E0");
    EXPECT_EQ(pages.codePage(SiteKind::LinkCatalogue).name(), QStringLiteral("windows-1251"));
    // Exactly one problem: the absent link catalogue setting is not reported. The message has to
    // contain the key, so that the user can find the wrong entry.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("MetalExchangeCodepage")));
}
