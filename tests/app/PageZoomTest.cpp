/*
 * Checks rules that need no window: how zoom steps and is kept for each board, where added toolbar
 * commands are placed, and what the status line says about a page. Most tests run a table of
 * inputs and expected results through one function. The layout tests fill a MainLayoutInput by
 * hand and compare the rectangles that layoutMainWindow returns. The test of kept zoom uses the
 * program's settings store, so it empties the Zoom group before it starts and after it ends.
 */
#include "app/MainLayout.h"
#include "app/PageKindStatus.h"
#include "catalogue/SiteTable.h"
#include "app/PageZoom.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

using namespace nivaro;

TEST(PageZoom, StepsUpAndDownFromAnyFactor)
{
    struct Case {
        double from, in, out;
    };
    // Each step goes to the nearest listed factor strictly above or below: 1.05 gives 1.1 and 1.0.
    // At the ends the factor stays put (5.0 in, 0.25 out), and one outside the range comes back to
    // the nearest end in both directions, as 9.0 does to 5.0.
    const Case cases[] = {
        { 1.0, 1.1, 0.9 }, { 1.1, 1.25, 1.0 }, { 1.05, 1.1, 1.0 }, { 0.25, 0.33, 0.25 }, { 5.0, 5.0, 4.0 },
        { 9.0, 5.0, 5.0 }, { 0.1, 0.25, 0.25 },
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(PageZoom::zoomedIn(c.from), c.in) << c.from;
        EXPECT_DOUBLE_EQ(PageZoom::zoomedOut(c.from), c.out) << c.from;
    }
}

TEST(PageZoom, WhatNamesABoard)
{
    struct Case {
        const char* address;
        const char* key;
    };
    // The host is put in lower case, user data and fragment are dropped and an empty path becomes
    // a slash. The query stays, since it tells two boards on one host apart. Addresses that are
    // not web pages give an empty key.
    const Case cases[] = {
        { "http://gb.example/cgi-bin/gb?id=10208", "http://gb.example/cgi-bin/gb?id=10208" },
        { "http://GB.Example/cgi-bin/gb?id=10208#bot", "http://gb.example/cgi-bin/gb?id=10208" },
        { "http://user:pw@gb.example", "http://gb.example/" },
        { "about:blank", "" },
        { "file:///etc/passwd", "" },
        { "data:text/html,x", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageZoom::boardKey(QUrl(QString::fromLatin1(c.address))), QString::fromLatin1(c.key)) << c.address;
}

TEST(PageZoom, KeptPerBoardAndCheckedWhenRead)
{
    auto settings = programSettings();
    settings->remove(QStringLiteral("Zoom"));
    const QUrl a(QStringLiteral("http://gb.example/cgi-bin/gb?id=1"));
    const QUrl b(QStringLiteral("http://gb.example/cgi-bin/gb?id=2"));
    PageZoom::remember(a, 1.5);
    EXPECT_DOUBLE_EQ(PageZoom::rememberedFor(a), 1.5);
    // The two addresses differ only in the id, and the zoom of one must not leak to the other.
    EXPECT_DOUBLE_EQ(PageZoom::rememberedFor(b), 1.0);
    PageZoom::remember(a, 1.0); // normal: forgotten
    EXPECT_TRUE(programSettings()->childKeys().isEmpty() || !programSettings()->contains(QStringLiteral("Zoom")));
    EXPECT_DOUBLE_EQ(PageZoom::rememberedFor(a), 1.0);

    // A hand-edited value out of range or no number counts as normal.
    PageZoom::remember(b, 2.0);
    auto edit = programSettings();
    edit->beginGroup(QStringLiteral("Zoom"));
    const QStringList keys = edit->childKeys();
    // Only b is stored now, as a was forgotten, so the single key must be b's. Taking it from the
    // store spares the test from knowing how keys are written.
    ASSERT_EQ(keys.size(), 1);
    for (const QVariant& bad : { QVariant(QStringLiteral("huge")), QVariant(1e9), QVariant(-1.0) }) {
        edit->setValue(keys[0], bad);
        // rememberedFor() does not get this settings object, so the value is written out before it
        // reads.
        edit->sync();
        EXPECT_DOUBLE_EQ(PageZoom::rememberedFor(b), 1.0) << bad.toString().toStdString();
    }
    edit->endGroup();
    programSettings()->remove(QStringLiteral("Zoom"));
}

TEST(MainLayout, TheAddedCommandTakesTheFreePlaceNearestItsAnchor)
{
    MainLayoutInput in;
    in.client = QSize(1000, 600);
    in.toolbarHeight = 28;
    in.statusHeight = 22;
    // Three controls with room for one more between the first two only.
    in.toolControls = { QRect(0, 3, 20, 20), QRect(60, 3, 20, 20), QRect(82, 3, 20, 20) };
    // The first gap runs from 20 to 59, 40 wide, and a 20 wide command is centred in it: 20 + (40
    // - 20) / 2 = 30. The next gap has 2 pixels, too few.
    in.addedTools = { { QSize(20, 20), in.toolControls[0] } };
    in.toolGap = 3;
    EXPECT_EQ(layoutMainWindow(in, 6).addedTools, QList<QRect> { QRect(30, 3, 20, 20) });
    // Nearer after the end than the gap: after the end.
    in.toolControls = { QRect(0, 3, 20, 20), QRect(60, 3, 20, 20), QRect(200, 3, 20, 20), QRect(222, 3, 20, 20) };
    in.addedTools = { { QSize(20, 20), in.toolControls[3] } };
    // The last control ends at 241, so the place after it is 242 + 3 = 245, 23 from the anchor at
    // 222. The wide gap before the anchor lies further off.
    EXPECT_EQ(layoutMainWindow(in, 6).addedTools, QList<QRect> { QRect(245, 3, 20, 20) });
    // No added command: nothing placed.
    in.addedTools = { { QSize(), in.toolControls[3] } };
    // The result keeps an empty rectangle for it, so results still match the commands by index.
    EXPECT_EQ(layoutMainWindow(in, 6).addedTools, QList<QRect> { QRect() });
}

TEST(MainLayout, AddedCommandsTakeTheirPlacesInTurn)
{
    MainLayoutInput in;
    in.client = QSize(1000, 600);
    in.toolbarHeight = 28;
    in.statusHeight = 22;
    in.toolGap = 3;
    // One gap (20..60) that holds one command, and the place after the end.
    const QList<QRect> fixed = { QRect(0, 3, 20, 20), QRect(60, 3, 20, 20), QRect(82, 3, 20, 20) };
    in.toolControls = fixed;
    struct Case {
        const char* what;
        QList<AddedTool> tools;
        QList<QRect> placed;
    };
    // The first command in the gap leaves 10 pixels on either side, so a second cannot fit and
    // goes to 102 + 3 = 105. After the end they queue: 105 + 20 + 3 = 128. Results follow the
    // order of the commands, not of the screen.
    const Case cases[] = {
        { "both want the gap: the second goes after the end",
          { { QSize(20, 20), fixed[0] }, { QSize(20, 20), fixed[0] } },
          { QRect(30, 3, 20, 20), QRect(105, 3, 20, 20) } },
        { "the first wants the end: the second still finds the gap",
          { { QSize(20, 20), fixed[2] }, { QSize(20, 20), fixed[0] } },
          { QRect(105, 3, 20, 20), QRect(30, 3, 20, 20) } },
        { "both after the end, one after the other",
          { { QSize(20, 20), fixed[2] }, { QSize(20, 20), QRect(500, 3, 20, 20) } },
          { QRect(105, 3, 20, 20), QRect(128, 3, 20, 20) } },
    };
    for (const Case& c : cases) {
        in.addedTools = c.tools;
        const MainLayoutResult out = layoutMainWindow(in, 6);
        EXPECT_EQ(out.addedTools, c.placed) << c.what;
        // The fixed controls are input only; nothing placed overlaps them.
        for (const QRect& place : out.addedTools)
            for (const QRect& control : fixed)
                EXPECT_FALSE(place.intersects(control)) << c.what;
    }
}

TEST(PageKindStatus, NamesTheKindOrSaysNoBoard)
{
    const SiteTable sites = SiteTable::defaults();
    // Built from the table's own base address, so the test holds if that default changes.
    const QString gb = sites.baseAddress(SiteKind::GuestbookHost) + QStringLiteral("cgi-bin/gb?id=10208");
    EXPECT_EQ(pageKindStatus(sites, gb), QStringLiteral("Доска: Гостевая книга (GuestbookHost)"));
    EXPECT_EQ(pageKindStatus(sites, QStringLiteral("http://nowhere.example/")),
              QStringLiteral("Эта страница не относится ни к одной известной доске объявлений."));
    // A blank page is not an unknown board, so it gets no message at all.
    EXPECT_TRUE(pageKindStatus(sites, QStringLiteral("about:blank")).isEmpty());
    for (SiteKind kind : AllSiteKinds)
        EXPECT_TRUE(siteKindDescription(kind).endsWith(u'(' + siteKindName(kind) + u')'));
}
