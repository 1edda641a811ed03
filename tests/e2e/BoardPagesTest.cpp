// Every board of the catalogue opened in the real window against the sample
// boards, and the page commands and failures around it.

#include "E2eWindow.h"
#include "app/PageRoad.h"
#include "catalogue/BoardSelection.h"
#include "catalogue/Catalogue.h"
#include "loading/PageLoader.h"
#include "sampleboards/SampleSite.h"
#include "support/FindWidget.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace nivaro;
using namespace nivaro::e2e;

namespace {

const QString Teal = QStringLiteral("#669999");

// What the rewriting of each kind leaves on the page. Null: not checked.
struct Expected
{
    const char* bodyBgColor;
    const char* bodyText;
    bool captionHeading; // the first heading is the selected board's caption
    int topLevelTables; // -1: as many as the board has ads; -2: not checked
    const char* tableBgColor;
    bool bottomAnchor;
};

Expected expectedFor(SiteKind kind)
{
    switch (kind) {
    case SiteKind::ZBookHost:
        return { "#669999", "#000000", true, 1, "white", false };
    case SiteKind::LinkCatalogue:
        return { "#669999", "#000000", false, 1, "", false };
    case SiteKind::EquipmentBoard:
        return { "#669999", "#000000", true, -2, "white", false };
    case SiteKind::ForumSite:
        return { "#669999", "#000000", true, -1, "white", false };
    // The guest book host keeps its own colours.
    case SiteKind::GuestbookHost:
        return { "#5c4a30", "#333300", true, -1, "#f5f0dc", true };
    case SiteKind::WebForum:
        return { "#669999", "black", true, -1, "white", true };
    case SiteKind::CompanyBbs:
        return { "#669999", "#000000", true, -1, "white", true };
    case SiteKind::MetalExchange:
        return { "#669999", "#000000", true, 2, "", false };
    case SiteKind::ListGuestbook:
        return { "#669999", "#000000", true, 1, "", false };
    case SiteKind::BuildersGuestbook:
        return { "#669999", "white", true, -2, nullptr, false };
    case SiteKind::NetGuestbook:
        return { "#669999", "#000000", true, -2, nullptr, false };
    // The caption goes into the page's own heading, which is not kept.
    case SiteKind::TradeBoard:
        return { "#669999", "#000000", false, 1, "#669999", false };
    }
    return {};
}

void expectRewritten(const ShownPage& page, SiteKind kind, const QString& caption, const QList<sample::SampleAd>& ads)
{
    const Expected e = expectedFor(kind);
    EXPECT_EQ(page.bodyBgColor, QString::fromLatin1(e.bodyBgColor));
    EXPECT_EQ(page.bodyText, QString::fromLatin1(e.bodyText));
    if (e.captionHeading) {
        EXPECT_EQ(page.firstHeading, caption);
    } else {
        EXPECT_NE(page.firstHeading, caption);
    }
    if (e.topLevelTables >= 0) {
        EXPECT_EQ(page.topLevelTables, e.topLevelTables);
    } else if (e.topLevelTables == -1) {
        EXPECT_EQ(page.topLevelTables, ads.size());
    }
    if (e.tableBgColor) {
        for (const QString& bg : page.topTableBgColors)
            EXPECT_EQ(bg, QString::fromLatin1(e.tableBgColor));
    }
    if (e.bottomAnchor) { // last, though the markup before it may leave it inside a paragraph
        EXPECT_EQ(page.lastElement, u"<a name=\"bot\"></a>") << page.html.right(300).toStdString();
    }
    // The listing is kept: its newest and its oldest ad; the site's frame is gone.
    ASSERT_FALSE(ads.isEmpty());
    EXPECT_TRUE(page.html.contains(ads.first().email)) << page.html.left(600).toStdString();
    if (kind != SiteKind::ZBookHost) { // the oldest stand on a later page there
        EXPECT_TRUE(page.html.contains(ads.last().email));
    }
    EXPECT_FALSE(page.html.contains(u"Правила сайта")) << page.html.left(600).toStdString();
}

class BoardPages : public E2eCase
{
protected:
    QList<sample::SampleAd> listingOf(SiteKind kind, const QString& address)
    {
        sample::SampleSite& site = boards->site(kind);
        const auto key = site.boardKeyOf(address);
        return key ? site.listing(*key) : QList<sample::SampleAd>();
    }
};

TEST_F(BoardPages, EveryBoardOfTheCatalogueOpensRewritten)
{
    // At the size the window first opens with.
    const QSize before = window->size();
    window->resize(window->defaultSize());
    const auto all = sections();
    for (int s = 0; s < SectionCount; ++s) {
        for (int slot = 0; slot < int(all[s].boards.size()); ++slot) {
            const BoardEntry& entry = all[s].boards[slot];
            const QString address = entry.viewAddress(boards->sites());
            SCOPED_TRACE(QStringLiteral("section %1 slot %2 %3").arg(s).arg(slot).arg(address).toStdString());
            ASSERT_TRUE(openBoard(*window, s, slot));
            EXPECT_EQ(window->boards().SelectedBoardURL(), address);
            EXPECT_FALSE(widget<QWidget>(*window, "picOptions").isVisible());
            EXPECT_FALSE(widget<QPlainTextEdit>(*window, "txtSplash").isVisible());
            const ShownPage page = readShownPage(*window);
            EXPECT_EQ(page.address, address);
            expectRewritten(page, entry.kind, QString::fromUtf16(entry.caption), listingOf(entry.kind, address));
            // In the window as it opens, the page needs no scrolling sideways.
            EXPECT_LE(page.widthOverflow, 0);
            if (slot == 0)
                saveScreenshotIfAsked(*window, QStringLiteral("section%1").arg(s));
        }
    }
    window->resize(before);
}

TEST_F(BoardPages, ForumReachedByALinkIsRewrittenAndBackReturns)
{
    // Section 4, slot 0: an equipment board, whose listing links to the forum.
    ASSERT_TRUE(openBoard(*window, 4, 0));
    const QString boardAddress = window->boards().SelectedBoardURL();
    const QString caption = window->boards().SelectedBoardCaption();
    const QString forum = boards->sites().baseAddress(SiteKind::ForumSite) + QStringLiteral("forum/");
    ASSERT_TRUE(readShownPage(*window).html.contains(forum));

    quint64 before = window->pageRoad().loader().generation();
    ASSERT_TRUE(clickLink(*window, forum));
    ASSERT_TRUE(waitForRewrittenPage(*window, before));
    ShownPage page = readShownPage(*window);
    EXPECT_EQ(page.address, forum);
    EXPECT_EQ(page.firstHeading, caption); // the board selected in the catalogue
    EXPECT_EQ(page.bodyBgColor, Teal);
    EXPECT_EQ(page.topLevelTables, int(boards->site(SiteKind::ForumSite).boardKeys().size()));
    EXPECT_FALSE(page.html.contains(u"Правила сайта"));

    // A topic, one link further; then Back twice.
    const QString topic = boards->sites().baseAddress(SiteKind::ForumSite) + QStringLiteral("forum/topic.php?t=3");
    before = window->pageRoad().loader().generation();
    ASSERT_TRUE(clickLink(*window, topic));
    ASSERT_TRUE(waitForRewrittenPage(*window, before));
    page = readShownPage(*window);
    EXPECT_EQ(page.address, topic);
    expectRewritten(page, SiteKind::ForumSite, caption, listingOf(SiteKind::ForumSite, topic));

    before = window->pageRoad().loader().generation();
    widget<QToolButton>(*window, "cmdBack").click();
    ASSERT_TRUE(waitForRewrittenPage(*window, before));
    EXPECT_EQ(readShownPage(*window).address, forum);

    before = window->pageRoad().loader().generation();
    widget<QToolButton>(*window, "cmdBack").click();
    ASSERT_TRUE(waitForRewrittenPage(*window, before));
    page = readShownPage(*window);
    EXPECT_EQ(page.address, boardAddress);
    expectRewritten(page, SiteKind::EquipmentBoard, caption, listingOf(SiteKind::EquipmentBoard, boardAddress));
}

TEST_F(BoardPages, StopEndsASlowLoadAndTheBoardOpensAgain)
{
    // The guest book host sends most of each page, then waits long.
    boards->setSlowAnswers(SiteKind::GuestbookHost, std::chrono::seconds(60));
    widget<QPushButton>(*window, "optSection", 0).click();
    widget<QRadioButton>(*window, "optBoard", 1).click();
    quint64 before = window->pageRoad().loader().generation();
    widget<QToolButton>(*window, "cmdOpen").click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->pageRoad().loader().generation() > before; }, 20000));
    QTest::qWait(1500);
    EXPECT_TRUE(window->pageRoad().loader().Loading());
    EXPECT_TRUE(widget<QPlainTextEdit>(*window, "txtSplash").isVisible());

    // Stop ends the loading state long before the board would have finished.
    widget<QToolButton>(*window, "cmdStop").click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->pageRoad().loader().Loading(); }, 10000));
    EXPECT_FALSE(widget<QPlainTextEdit>(*window, "txtSplash").isVisible());
    EXPECT_FALSE(readShownPage(*window).html.contains(u"gb_add")); // the end never came

    boards->setSlowAnswers(SiteKind::GuestbookHost, std::chrono::milliseconds(0));
    ASSERT_TRUE(openBoard(*window, 0, 1));
    const QString address = window->boards().SelectedBoardURL();
    expectRewritten(readShownPage(*window), SiteKind::GuestbookHost, window->boards().SelectedBoardCaption(),
        listingOf(SiteKind::GuestbookHost, address));
}

// Last: the stopped site does not come back.
TEST_F(BoardPages, ABoardWhoseServerIsDownShowsTheErrorNotice)
{
    boards->stop(SiteKind::CompanyBbs);
    widget<QPushButton>(*window, "optSection", 1).click();
    widget<QRadioButton>(*window, "optBoard", 3).click();
    ASSERT_EQ(window->boards().SelectedBoardCaption(), u"Металл - Альфа-Интек");
    const quint64 before = window->pageRoad().loader().generation();
    widget<QToolButton>(*window, "cmdOpen").click();
    // The browser's error page, recognised and reported, and left as it is.
    ShownPage page;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (window->pageRoad().loader().generation() == before || window->pageRoad().loader().Loading())
                return false;
            page = readShownPage(*window);
            return page.firstHeading == u"Страница не может быть отображена";
        },
        30000))
        << page.html.toStdString();
    // In words, with the browser's code kept in small print.
    EXPECT_TRUE(page.html.contains(QStringLiteral("Сайт отказал в соединении."))) << page.html.toStdString();
    EXPECT_TRUE(page.html.contains(QStringLiteral("net::ERR_CONNECTION_REFUSED"))) << page.html.toStdString();
    EXPECT_EQ(window->statusText(), QStringLiteral("Страницу не удалось показать: сайт отказал в соединении."));
    EXPECT_EQ(widget<QPlainTextEdit>(*window, "txtSplash").toPlainText(), u"The page cannot be displayed");
    EXPECT_EQ(page.bodyBgColor, QString());
    EXPECT_TRUE(page.html.contains(window->boards().SelectedBoardURL().toHtmlEscaped()));
}

} // namespace
