#include "composer/SendPreview.h"

#include "catalogue/SiteTable.h"
#include "composer/BoardCodepages.h"
#include "composer/CodePage.h"
#include "composer/SubmitRequest.h"

#include <gtest/gtest.h>

using namespace nivaro;

namespace {

AdFields adWithText(const QString& text)
{
    return { QStringLiteral("Иван & Ко"), QStringLiteral("Пермь"), QStringLiteral("ул. Мира, 1"),
        QStringLiteral("+7 342 1"), QString(), QStringLiteral("ivan@mail.ru"), QStringLiteral("http://"), text };
}

} // namespace

TEST(SendPreview, RowsCarryTheBoardTheTextAndTheExactWireBytes)
{
    const SiteTable sites = SiteTable::defaults();
    const QString gbView = sites.baseAddress(SiteKind::GuestbookHost) + QStringLiteral("cgi-bin/gb?id=10208");
    const QString meView = sites.baseAddress(SiteKind::MetalExchange) + QStringLiteral("bottom_main.php?tab=0");
    Checklist boxes;
    boxes[0] = { QStringLiteral("Лес: книга"), gbView, true, true };
    boxes[3] = { QStringLiteral("Металл: биржа"), meView, true, true };
    const SubmitOutcome outcome = SubmitAd(adWithText(QStringLiteral("Продаю лес=#%€")), boxes, sites);
    ASSERT_TRUE(outcome.passed());
    ASSERT_EQ(outcome.requests.size(), 2);

    BoardCodepages pages;
    ASSERT_TRUE(pages.setCodePage(SiteKind::MetalExchange, QStringLiteral("koi8-r")));
    const QList<SendPreviewRow> rows = sendPreviewRows(outcome.requests, pages);
    ASSERT_EQ(rows.size(), 2);

    EXPECT_EQ(rows[0].key, QStringLiteral("0"));
    EXPECT_EQ(rows[0].board, QStringLiteral("Лес: книга"));
    EXPECT_EQ(rows[0].request, outcome.requests[0].request.text());
    // Windows-1251, "&", "=", "#", "%" inside their values, "€" as 0x88.
    EXPECT_EQ(rows[0].wire.toStdString(),
        sites.baseAddress(SiteKind::GuestbookHost).toStdString()
            + "cgi-bin/gb_add?action=add&id=10208&name=%C8%E2%E0%ED+%26+%CA%EE"
              "&email=ivan%40mail.ru&message=%CF%F0%EE%E4%E0%FE+%EB%E5%F1%3D%23%25%88");

    // The board's own code page: KOI8-R "Иван" is E9 D7 C1 CE; "€" is not
    // in KOI8-R and goes as a character reference.
    EXPECT_EQ(rows[1].board, QStringLiteral("Металл: биржа"));
    EXPECT_TRUE(rows[1].wire.contains("&name=%E9%D7%C1%CE+%26+%EB%CF&")) << rows[1].wire.toStdString();
    EXPECT_TRUE(rows[1].wire.endsWith("%3D%23%25%26%238364%3B")) << rows[1].wire.toStdString();
}

TEST(SendPreview, ShownBytesAreTheBytesTheSenderIssues)
{
    // The preview shows the encoded address of the request's wire form; the
    // sender issues the address through the same form. For every value
    // that could upset an address, the two agree byte for byte.
    const SiteTable sites = SiteTable::defaults();
    const CodePage cp1251;
    const QString texts[] = {
        QStringLiteral("Продаю лес"),
        QStringLiteral("a&b=c+d#e%f"),
        QStringLiteral("%41%zz"),
        QStringLiteral("?/:@!$'()*,;[]"),
        QStringLiteral("中文 и ёЁ"),
        QStringLiteral("  tabs\tand\x01"),
    };
    for (const QString& text : texts) {
        const auto request = BuildSubmitRequest(
            sites, sites.baseAddress(SiteKind::GuestbookHost) + QStringLiteral("cgi-bin/gb?id=1"), adWithText(text));
        ASSERT_TRUE(request);
        SubmitRequests requests { { QStringLiteral("0"), QStringLiteral("b"), *request, QString() } };
        const QList<SendPreviewRow> rows = sendPreviewRows(requests, BoardCodepages());
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].wire, request->wireForm(cp1251)) << text.toStdString();
        EXPECT_EQ(rows[0].wire, request->wireUrl(cp1251).toEncoded()) << text.toStdString();
    }
}

TEST(SendPreview, TheSettingTurnsTheListOffAndOnAgain)
{
    // Setting it first makes the test independent of the earlier state, and the last call leaves
    // the preview switched on.
    setSendPreviewEnabled(true);
    EXPECT_TRUE(sendPreviewEnabled());
    setSendPreviewEnabled(false);
    EXPECT_FALSE(sendPreviewEnabled());
    setSendPreviewEnabled(true);
    EXPECT_TRUE(sendPreviewEnabled());
}

TEST(SendPreview, BoardCountsAgreeWithTheirNumber)
{
    const std::pair<qsizetype, const char16_t*> cases[] = {
        { 1, u"1 доску" },
        { 2, u"2 доски" },
        { 4, u"4 доски" },
        { 5, u"5 досок" },
        { 11, u"11 досок" },
        { 12, u"12 досок" },
        { 14, u"14 досок" },
        { 21, u"21 доску" },
        { 22, u"22 доски" },
        { 0, u"0 досок" },
        { 111, u"111 досок" },
        { 101, u"101 доску" },
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(boardsCountText(count), QString::fromUtf16(text)) << count;
}
