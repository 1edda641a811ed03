#include "view/MainLayout.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

// The window's design, in twips.
MainLayoutInput designed(QSize client)
{
    MainLayoutInput in;
    in.client = client;
    in.toolbarHeight = 420;
    in.statusHeight = 330;
    in.sectionFrame = QRect(45, 45, 2130, 3525);
    in.boardFrame = QRect(2610, 450, 4740, 4380);
    in.captionLabel = QRect(2610, 90, 3615, 330);
    return in;
}

// Feeds a result back as the next pass's starting positions.
MainLayoutInput after(const MainLayoutResult& out, QSize client)
{
    MainLayoutInput in = designed(client);
    in.sectionFrame = out.sectionFrame;
    in.boardFrame = out.boardFrame;
    in.captionLabel = out.captionLabel;
    return in;
}

void expectCoherent(const MainLayoutResult& out, QSize client)
{
    EXPECT_EQ(out.browser.top(), 420);
    EXPECT_EQ(out.browser.width(), client.width());
    EXPECT_GE(out.browser.height(), 0);
    EXPECT_GE(out.sectionFrame.height(), 0);
    EXPECT_EQ(out.splash, out.browser);
    EXPECT_EQ(out.options, out.browser);
    EXPECT_EQ(out.composer, out.browser);
    // The caption label sits on the board frame, as wide as it.
    EXPECT_EQ(out.captionLabel.top() + out.captionLabel.height(), out.boardFrame.top());
    EXPECT_EQ(out.captionLabel.left(), out.boardFrame.left());
    EXPECT_EQ(out.captionLabel.width(), out.boardFrame.width());
    EXPECT_EQ(out.captionLabel.height(), 330);
    EXPECT_EQ(out.boardFrame.size(), QSize(4740, 4380));
}

} // namespace

TEST(MainLayout, FirstPassReadsTheDesignedSectionFrameThenItsNewPlace)
{
    const QSize client(9885, 6900);
    const MainLayoutResult first = layoutMainWindow(designed(client), 90);
    expectCoherent(first, client);
    EXPECT_EQ(first.browser, QRect(0, 420, 9885, 6900 - 420 - 330));
    EXPECT_EQ(first.status, QRect(0, 6900 - 330, 9885, 330));
    EXPECT_EQ(first.sectionFrame, QRect(90, 90, 2130, 6150 - 180));
    // X = 45 + 2130 = 2175: left = 2175 + (9885 - 2175 - 4740) / 2.
    EXPECT_EQ(first.boardFrame.left(), 2175 + 1485);
    EXPECT_EQ(first.boardFrame.top(), (6150 - 4380) / 2);

    // From the second pass on the frame stands at 90, so X = 2220.
    const MainLayoutResult second = layoutMainWindow(after(first, client), 90);
    expectCoherent(second, client);
    // 2220 + (9885 - 2220 - 4740) / 2 = 3682.5, rounded.
    EXPECT_EQ(second.boardFrame.left(), 3683);
}

TEST(MainLayout, EverySizeGivesACoherentLayoutWithoutNegativeHeights)
{
    const QSize sizes[] = {
        { 9885, 6900 }, // as designed
        { 15000, 12000 }, // large
        { 3000, 900 }, // panel lower than the section frame's margins
        { 2000, 500 }, // lower than toolbar plus status bar
        { 0, 0 }, // nothing left at all
    };
    for (const QSize& client : sizes) {
        SCOPED_TRACE(testing::Message() << client.width() << "x" << client.height());
        MainLayoutResult out = layoutMainWindow(designed(client), 90);
        expectCoherent(out, client);
        out = layoutMainWindow(after(out, client), 90);
        expectCoherent(out, client);
        // However small, the board frame covers no section button and its
        // caption stays in the panel.
        EXPECT_GE(out.boardFrame.left(), out.sectionFrame.left() + out.sectionFrame.width());
        EXPECT_GE(out.captionLabel.top(), 0);
    }
    const MainLayoutResult tiny = layoutMainWindow(designed({ 2000, 500 }), 90);
    EXPECT_EQ(tiny.browser.height(), 0);
    EXPECT_EQ(tiny.sectionFrame.height(), 0);
}

// The open find bar takes a strip at the top of the page area, the ads' bar
// one at its bottom: the page between them keeps every line visible, the
// overlays still cover the whole area, and bars taller than the area take no
// more than the area, the find bar first.
TEST(MainLayout, TheBarsTakeStripsAboveAndUnderThePageInsteadOfCoveringIt)
{
    const struct
    {
        const char* name;
        QSize client;
        int findHeight;
        int adsHeight;
        QRect find;
        QRect ads;
        QRect browser;
    } rows[] = {
        { "both closed", { 9885, 6900 }, 0, 0, QRect(), QRect(), QRect(0, 420, 9885, 6150) },
        { "find bar open", { 9885, 6900 }, 500, 0, QRect(0, 420, 9885, 500), QRect(), QRect(0, 920, 9885, 5650) },
        { "ads' bar shown", { 9885, 6900 }, 0, 400, QRect(), QRect(0, 6170, 9885, 400), QRect(0, 420, 9885, 5750) },
        { "both", { 9885, 6900 }, 500, 400, QRect(0, 420, 9885, 500), QRect(0, 6170, 9885, 400),
            QRect(0, 920, 9885, 5250) },
        { "find bar taller than the page area", { 9885, 1250 }, 900, 400, QRect(0, 420, 9885, 500), QRect(),
            QRect(0, 920, 9885, 0) },
        { "room for part of the ads' bar", { 9885, 1250 }, 300, 400, QRect(0, 420, 9885, 300), QRect(0, 720, 9885, 200),
            QRect(0, 720, 9885, 0) },
        { "no page area", { 2000, 500 }, 500, 400, QRect(), QRect(), QRect(0, 420, 2000, 0) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MainLayoutInput in = designed(row.client);
        in.findBarHeight = row.findHeight;
        in.adsBarHeight = row.adsHeight;
        const MainLayoutResult out = layoutMainWindow(in, 90);
        EXPECT_EQ(out.findBar, row.find);
        EXPECT_EQ(out.adsBar, row.ads);
        EXPECT_EQ(out.browser, row.browser);
        EXPECT_FALSE(out.findBar.intersects(out.browser));
        EXPECT_FALSE(out.adsBar.intersects(out.browser));
        EXPECT_FALSE(out.adsBar.intersects(out.findBar));
        const QRect area(0, 420, row.client.width(), std::max(0, row.client.height() - 420 - 330));
        for (const QRect& overlay : { out.splash, out.options, out.composer })
            EXPECT_EQ(overlay, area);
        // The strips and the page fill the area.
        EXPECT_EQ(out.findBar.height() + out.browser.height() + out.adsBar.height(), area.height());
    }
}

TEST(MainLayout, TwipsConvertAtTheLogicalResolution)
{
    EXPECT_EQ(twipsToPixels(1440, 96), 96);
    EXPECT_EQ(twipsToPixels(9885, 96), 659);
    EXPECT_EQ(twipsToPixels(330, 96), 22);
    EXPECT_EQ(twipsToPixels(330, 120), 28); // 27.5 rounds up
    EXPECT_EQ(twipsToPixels(45, 144), 5); // 4.5 rounds up
}
