#include "digest/BoardAds.h"

#include "catalogue/Catalogue.h"
#include "catalogue/SiteTable.h"
#include "digest/BoardRewrite.h"
#include "sampleboards/HtmlText.h"
#include "sampleboards/SamplePages.h"
#include "support/SampleBoardPage.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

// A board of `kind` as the sample sites lay it out, with `count` ads.
struct SamplePage
{
    FetchedBoard fetched;
    QList<sample::SampleAd> ads;
};

SamplePage samplePage(const SiteTable& sites, SiteKind kind, int count, int seed = 3)
{
    const nivaro::testing::SampleBoardPage sample = nivaro::testing::sampleBoardPage(sites, kind, count, seed);
    const sample::Charset charset = kind == SiteKind::ForumSite ? sample::Charset::Utf8 : sample::Charset::Windows1251;
    SamplePage page;
    page.fetched.bytes = sample::encodePage(sample.markup, charset);
    page.fetched.address = sample.address;
    page.fetched.caption = sample.board.caption;
    page.ads = sample.board.ads;
    return page;
}

} // namespace

// Every kind's rewritten sample page splits into exactly its ads, in order,
// each holding the ad's own text and name: no heading row, form or link
// table counts as an ad, and no two ads are run together.
TEST(BoardAds, SplitsEveryKindsRewrittenPageIntoItsAds)
{
    const SiteTable sites = SiteTable::defaults();
    for (const SiteKind kind : AllSiteKinds) {
        SCOPED_TRACE(siteKindName(kind).toStdString());
        const SamplePage page = samplePage(sites, kind, 6);
        const RewrittenBoard board = rewriteBoard(page.fetched, sites, BoardCodepages(), std::chrono::seconds(5), {});
        ASSERT_EQ(board.result, RewrittenBoard::Result::Shown);
        ASSERT_EQ(board.kind, kind);
        ASSERT_EQ(board.ads.size(), page.ads.size());
        for (qsizetype i = 0; i < page.ads.size(); ++i) {
            EXPECT_TRUE(board.ads[i].text.contains(page.ads[i].text.simplified())) << i;
            EXPECT_TRUE(board.ads[i].text.contains(page.ads[i].name)) << i;
            EXPECT_TRUE(board.ads[i].isNew);
        }
        // Every ad carries its print on the page, and the new mark.
        EXPECT_EQ(board.body.markup.count(AdAttribute), page.ads.size());
        EXPECT_EQ(board.body.markup.count(QStringLiteral("class=\"%1\"").arg(NewMarkClass)), page.ads.size());
    }
}

// Small rewritten bodies at the edges of each way of splitting.
TEST(BoardAds, FindsAdsByEachKindsShape)
{
    const QString row = QStringLiteral("<tr><td>%1</td></tr>");
    struct Case
    {
        const char* what;
        SiteKind kind;
        QString body;
        QStringList ads;
    };
    const QList<Case> cases {
        { "rows after the heading row", SiteKind::ZBookHost,
            QStringLiteral("<h2>Заголовок</h2><table>") + row.arg(u"шапка") + row.arg(u"один") + row.arg(u"два")
                + QStringLiteral("</table>"),
            { QStringLiteral("один"), QStringLiteral("два") } },
        { "an empty row is no ad", SiteKind::LinkCatalogue,
            QStringLiteral("<table>") + row.arg(u"шапка") + row.arg(u" ") + row.arg(u"три")
                + QStringLiteral("</table>"),
            { QStringLiteral("три") } },
        { "rows of a nested table are not the listing's", SiteKind::MetalExchange,
            QStringLiteral("<table>") + row.arg(u"шапка") + QStringLiteral("<tr><td>внешняя<table>")
                + row.arg(u"вложенная") + QStringLiteral("</table></td></tr></table><table>") + row.arg(u"форма")
                + QStringLiteral("</table>"),
            { QStringLiteral("внешняя вложенная") } },
        { "two heading rows", SiteKind::ListGuestbook,
            QStringLiteral("<table>") + row.arg(u"а") + row.arg(u"б") + row.arg(u"в") + QStringLiteral("</table>"),
            { QStringLiteral("в") } },
        { "the second table's rows", SiteKind::BuildersGuestbook,
            QStringLiteral("<table>") + row.arg(u"меню") + QStringLiteral("</table><table>") + row.arg(u"запись")
                + QStringLiteral("</table>"),
            { QStringLiteral("запись") } },
        { "no second table, no ads", SiteKind::BuildersGuestbook,
            QStringLiteral("<table>") + row.arg(u"меню") + QStringLiteral("</table>"), {} },
        { "whole tables, nested ones inside their ad", SiteKind::GuestbookHost,
            QStringLiteral("<table>") + row.arg(u"первое") + QStringLiteral("</table><br><table><tr><td>второе<table>")
                + row.arg(u"внутри") + QStringLiteral("</table></td></tr></table>"),
            { QStringLiteral("первое"), QStringLiteral("второе внутри") } },
        { "a one-row table is no ad on EquipmentBoard", SiteKind::EquipmentBoard,
            QStringLiteral("<table>") + row.arg(u"№ 1") + row.arg(u"текст") + QStringLiteral("</table><table>")
                + row.arg(u"ссылки") + QStringLiteral("</table>"),
            { QStringLiteral("№ 1 текст") } },
        { "the tables inside the first table", SiteKind::TradeBoard,
            QStringLiteral("<table><tr><td><table>") + row.arg(u"раз") + QStringLiteral("</table><table>")
                + row.arg(u"два") + QStringLiteral("</table></td></tr><tr><td>обсуждение</td></tr></table>"),
            { QStringLiteral("раз"), QStringLiteral("два") } },
        { "no table at all", SiteKind::WebForum, QStringLiteral("<p>Сообщений нет</p>"), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MarkedBody marked = markAds(c.kind, c.body, {});
        ASSERT_TRUE(marked.parsed);
        QStringList texts;
        for (const ShownAd& ad : marked.ads)
            texts.append(ad.text);
        EXPECT_EQ(texts, c.ads);
    }
}

// An ad's text is what a reader sees: every tag stands between the words on
// either side of it, entities are their characters, comments and attribute
// values are no text; what a script or style holds is read as it is written.
TEST(BoardAds, ReadsEachAdsTextAsAReaderSeesIt)
{
    struct Case
    {
        const char* what;
        QString cells; // the ad row's cells
        QString text;
    };
    const QList<Case> cases {
        { "cells, a line break and inline tags part words",
            QStringLiteral("<td>ООО<b>Лес</b></td><td>Брус<br>50х50<img src=x>сосна</td>"),
            QStringLiteral("ООО Лес Брус 50х50 сосна") },
        { "entities, a no-break space and escaped brackets",
            QStringLiteral("<td>a&amp;b&nbsp;c &lt;d&gt; &quot;e&quot;</td>"), QStringLiteral("a&b c <d> \"e\"") },
        { "comments and attribute values are no text", QStringLiteral("<td title=\"x<y\">один<!-- скрыто -->два</td>"),
            QStringLiteral("один два") },
        { "a nested table's cells",
            QStringLiteral("<td>внешняя<table><tr><td>в1</td><td>в2</td></tr></table>хвост</td>"),
            QStringLiteral("внешняя в1 в2 хвост") },
        { "white space runs become one blank", QStringLiteral("<td>  раз\n\tдва  </td><td>\r\nтри</td>"),
            QStringLiteral("раз два три") },
        { "a form's controls and options",
            QStringLiteral(
                "<td><form><select><option>первый<option>второй</select><textarea>a<b</textarea></form></td>"),
            QStringLiteral("первый второй a<b") },
        { "a script's and a style's text, as written",
            QStringLiteral("<td>до<script>if (a<b) x()</script><style>p{}</style>после</td>"),
            QStringLiteral("до if (a <b) x() p{} после") },
        { "text in a drawing", QStringLiteral("<td>до<svg><text>надпись<tspan>ещё</tspan></text></svg>после</td>"),
            QStringLiteral("до надпись ещё после") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString body
            = QStringLiteral("<table><tr><td>шапка</td></tr><tr>") + c.cells + QStringLiteral("</tr></table>");
        const MarkedBody marked = markAds(SiteKind::ZBookHost, body, {});
        ASSERT_TRUE(marked.parsed);
        ASSERT_EQ(marked.ads.size(), 1);
        EXPECT_EQ(marked.ads[0].text, c.text);
        EXPECT_EQ(marked.ads[0].fingerprint, adFingerprint(c.text));
    }
}

// The mark goes only on ads not seen before, and is not part of any ad's text.
TEST(BoardAds, MarksOnlyAdsNotSeenBefore)
{
    const QString body = QStringLiteral("<table><tr><td>старое</td></tr></table>"
                                        "<table><tr><td>свежее</td></tr></table>");
    MarkOptions options;
    const QString seenPrint = adFingerprint(u"старое");
    options.seen = [&](const QString& print) { return print == seenPrint; };
    const MarkedBody marked = markAds(SiteKind::GuestbookHost, body, options);
    ASSERT_EQ(marked.ads.size(), 2);
    EXPECT_FALSE(marked.ads[0].isNew);
    EXPECT_TRUE(marked.ads[1].isNew);
    EXPECT_EQ(marked.markup.count(QStringLiteral("class=\"%1\"").arg(NewMarkClass)), 1);
    EXPECT_LT(marked.markup.indexOf(QStringLiteral("старое")),
        marked.markup.indexOf(QStringLiteral("class=\"%1\"").arg(NewMarkClass)));
    // Marked again with the mark in the page, the prints stay the same.
    const MarkedBody again = markAds(SiteKind::GuestbookHost, body, options);
    EXPECT_EQ(again.ads[1].fingerprint, marked.ads[1].fingerprint);
}

// However many of its ads were seen, the body is written once, and the mark's
// word comes with its style only when there is a mark to draw.
TEST(BoardAds, TheMarkedBodyHoldsEachAdOnce)
{
    const QString body = QStringLiteral("<table><tr><td>старое</td></tr></table>"
                                        "<table><tr><td>свежее</td></tr></table>");
    const struct
    {
        const char* name;
        QStringList seen;
        int marks;
    } cases[] = {
        { "none seen", {}, 2 },
        { "one seen", { QStringLiteral("старое") }, 1 },
        { "all seen", { QStringLiteral("старое"), QStringLiteral("свежее") }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList prints;
        for (const QString& text : c.seen)
            prints << adFingerprint(text);
        MarkOptions options;
        options.seen = [&](const QString& print) { return prints.contains(print); };
        const MarkedBody marked = markAds(SiteKind::GuestbookHost, body, options);
        ASSERT_TRUE(marked.parsed);
        EXPECT_EQ(marked.markup.count(QStringLiteral("старое")), 1);
        EXPECT_EQ(marked.markup.count(QStringLiteral("свежее")), 1);
        EXPECT_EQ(marked.markup.count(AdAttribute.toString()), 2);
        EXPECT_EQ(marked.markup.count(QStringLiteral("class=\"%1\"").arg(NewMarkClass)), c.marks);
        EXPECT_EQ(marked.markup.contains(QStringLiteral("::before")), c.marks > 0);
    }
}

// Marking is part of a shown page's rewrite: past the page's deadline it is
// given up and the body stays as the rule wrote it, however many ads it has.
TEST(BoardAds, PastTheDeadlineNothingIsMarked)
{
    QString body;
    for (int i = 0; i < 2000; ++i)
        body += QStringLiteral("<table><tr><td>объявление %1</td></tr></table>").arg(i);
    MarkOptions options;
    options.deadline = QDeadlineTimer(0);
    const MarkedBody late = markAds(SiteKind::GuestbookHost, body, options);
    EXPECT_FALSE(late.parsed);
    EXPECT_EQ(late.markup, body);
    EXPECT_TRUE(late.ads.isEmpty());
    // With time left the same body is marked.
    options.deadline = QDeadlineTimer(std::chrono::seconds(30));
    const MarkedBody marked = markAds(SiteKind::GuestbookHost, body, options);
    EXPECT_TRUE(marked.parsed);
    EXPECT_EQ(marked.ads.size(), 2000);
}

TEST(BoardAds, MakesAddressesAbsoluteAgainstTheBoard)
{
    MarkOptions options;
    options.base = QUrl(QStringLiteral("http://127.0.0.1:9/cgi-bin/gb?id=1"));
    const MarkedBody marked = markAds(SiteKind::GuestbookHost,
        QStringLiteral("<table><tr><td><a href=\"/x?y=1\">x</a> <a href=\"#write\">w</a>"
                       " <a href=\"mailto:a@b.ru\">m</a></td></tr></table>"),
        options);
    EXPECT_TRUE(marked.markup.contains(QStringLiteral("href=\"http://127.0.0.1:9/x?y=1\"")));
    EXPECT_TRUE(marked.markup.contains(QStringLiteral("href=\"http://127.0.0.1:9/cgi-bin/gb?id=1#write\"")));
    EXPECT_TRUE(marked.markup.contains(QStringLiteral("href=\"mailto:a@b.ru\"")));
}

// The same ad gives the same print on every load of its board; a changed
// word gives another; white space and letter case are not part of it.
TEST(AdFingerprint, SameAdSamePrintChangedTextNew)
{
    const SiteTable sites = SiteTable::defaults();
    const SamplePage page = samplePage(sites, SiteKind::LinkCatalogue, 5);
    const auto load = [&](const FetchedBoard& fetched) {
        return rewriteBoard(fetched, sites, BoardCodepages(), std::chrono::seconds(5), {});
    };
    const RewrittenBoard first = load(page.fetched);
    const RewrittenBoard second = load(page.fetched);
    ASSERT_EQ(first.ads.size(), 5);
    for (qsizetype i = 0; i < first.ads.size(); ++i)
        EXPECT_EQ(first.ads[i].fingerprint, second.ads[i].fingerprint);
    QSet<QString> prints;
    for (const ShownAd& ad : first.ads)
        prints.insert(ad.fingerprint);
    EXPECT_EQ(prints.size(), 5);

    EXPECT_EQ(adFingerprint(u"Купим  лес\n круглый"), adFingerprint(u" купим лес КРУГЛЫЙ "));
    EXPECT_NE(adFingerprint(u"Купим лес круглый"), adFingerprint(u"Купим лес пиленый"));
    EXPECT_EQ(adFingerprint(u"x").size(), 16);

    // The board's page changes in one ad's text: only that ad gets a new print.
    const QString oldText = page.ads[2].text;
    FetchedBoard changed = page.fetched;
    changed.bytes = sample::encodePage(QStringDecoder("windows-1251")
                                           .decode(page.fetched.bytes)
                                           .
                                           operator QString()
                                           .replace(oldText, oldText + QStringLiteral(" Скидки.")),
        sample::Charset::Windows1251);
    const RewrittenBoard third = load(changed);
    ASSERT_EQ(third.ads.size(), 5);
    for (qsizetype i = 0; i < third.ads.size(); ++i)
        EXPECT_EQ(third.ads[i].fingerprint == first.ads[i].fingerprint, i != 2) << i;
}

// A page in the kind's code page without a charset anywhere is read in that
// code page; a header or meta charset wins over it.
TEST(BoardRewrite, DecodesInTheNamedCharsetElseTheKindsCodePage)
{
    const QString text = QStringLiteral("<p>Лес</p>");
    const QByteArray cp1251 = sample::encodePage(text, sample::Charset::Windows1251);
    EXPECT_EQ(decodeBoardPage(cp1251, {}, CodePage()), text);
    EXPECT_EQ(decodeBoardPage(text.toUtf8(), "text/html; charset=utf-8", CodePage()), text);
    const QByteArray withMeta = "<meta charset=\"utf-8\">" + text.toUtf8();
    EXPECT_EQ(decodeBoardPage(withMeta, {}, CodePage()), QString::fromUtf8(withMeta));
    EXPECT_EQ(decodeBoardPage(cp1251, {}, CodePage(QStringLiteral("koi8-r"))).size(), text.size());
    EXPECT_NE(decodeBoardPage(cp1251, {}, CodePage(QStringLiteral("koi8-r"))), text);
}
