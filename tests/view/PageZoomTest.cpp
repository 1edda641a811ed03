/*
 * Checks the zoom ladder, the matching of page addresses to catalogue boards, the zoom kept for a
 * board, the placing of added toolbar commands and the status text naming a page's kind. A
 * BoardPlace, section and board index, links two of these: findBoard yields one from an address,
 * and PageZoom stores a factor under it. The layout tests pass plain rectangles to
 * layoutMainWindow and need no window. The storage test works on the program's settings, so it
 * clears the Zoom group before and after itself.
 */
#include "view/PageZoom.h"

#include "catalogue/SiteTable.h"
#include "platform/Settings.h"
#include "view/MainLayout.h"
#include "view/PageKindStatus.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace nivaro;

TEST(PageZoom, StepsUpAndDownFromAnyFactor)
{
    struct Case
    {
        double from, in, out;
    };
    // A factor between two steps moves to the neighbouring step: 1.05 gives 1.1 or 1.0. Beyond the
    // ends both directions land on the nearest end, so 9.0 gives 5.0 even when zooming in, and 0.1
    // gives 0.25 even when zooming out.
    const Case cases[] = {
        { 1.0, 1.1, 0.9 },
        { 1.1, 1.25, 1.0 },
        { 1.05, 1.1, 1.0 },
        { 0.25, 0.33, 0.25 },
        { 5.0, 5.0, 4.0 },
        { 9.0, 5.0, 5.0 },
        { 0.1, 0.25, 0.25 },
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(PageZoom::zoomedIn(c.from), c.in) << c.from;
        EXPECT_DOUBLE_EQ(PageZoom::zoomedOut(c.from), c.out) << c.from;
    }
}

TEST(PageZoom, APageIsFoundAsTheBoardOfTheCatalogueWhoseViewAddressItIs)
{
    SiteTable sites = SiteTable::defaults();
    ASSERT_TRUE(sites.setBaseAddress(SiteKind::GuestbookHost, QStringLiteral("http://gb.example:8123/")));
    const QString first = sections()[0].boards[0].viewAddress(sites);
    // The cases below spell out this host, port and id by hand, so the test stops here if the
    // catalogue's first board has another address.
    ASSERT_EQ(first, QStringLiteral("http://gb.example:8123/cgi-bin/gb?id=10208"));
    struct Case
    {
        const char* what;
        QString address;
        int preferredSection;
        std::optional<BoardPlace> board;
    };
    const Case cases[] = {
        { "the view address", first, 0, BoardPlace { 0, 0 } },
        { "with a fragment, user and capitals", QStringLiteral("http://me:pw@GB.Example:8123/cgi-bin/gb?id=10208#bot"),
            0, BoardPlace { 0, 0 } },
        { "the second slot", sections()[0].boards[1].viewAddress(sites), 0, BoardPlace { 0, 1 } },
        { "another port is another site", QStringLiteral("http://gb.example:8124/cgi-bin/gb?id=10208"), 0,
            std::nullopt },
        { "a page the board links to", QStringLiteral("http://gb.example:8123/cgi-bin/gb?id=10208&page=2"), 0,
            std::nullopt },
        { "the blank page", QStringLiteral("about:blank"), 0, std::nullopt },
        { "a file", QStringLiteral("file:///etc/passwd"), 0, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(findBoard(sites, QUrl(c.address), c.preferredSection), c.board) << c.what;

    // A board that stands in two sections is the one of the chosen section.
    for (int a = 0; a < SectionCount; ++a) {
        // Starting b after a makes the preferred section the later of the two, which shows that
        // the preference outweighs catalogue order.
        for (int b = a + 1; b < SectionCount; ++b) {
            for (const BoardEntry& entry : sections()[a].boards) {
                const QUrl address(entry.viewAddress(sites));
                const auto inA = findBoard(sites, address, a);
                // Stops the test before an empty optional is dereferenced.
                ASSERT_TRUE(inA);
                EXPECT_EQ(inA->section, a);
                const auto inB = findBoard(sites, address, b);
                ASSERT_TRUE(inB);
                const auto& other = sections()[b].boards;
                // Boards are compared by address, not by index, since the same board may stand in
                // different slots of the two sections. When section b lacks it, the preference
                // must not hide the match in a.
                const bool alsoInB = std::any_of(other.begin(), other.end(),
                    [&](const BoardEntry& e) { return QUrl(e.viewAddress(sites)) == address; });
                EXPECT_EQ(inB->section, alsoInB ? b : a);
            }
        }
    }
}

TEST(PageZoom, KeptPerBoardOnceUnderItsPlaceAndCheckedWhenRead)
{
    auto settings = programSettings();
    // Removing the group drops every key under it, so the childKeys check below sees just what
    // this test stored.
    settings->remove(QStringLiteral("Zoom"));
    const BoardPlace a { 1, 3 };
    const BoardPlace b { 1, 4 };
    PageZoom::remember(a, 1.5);
    EXPECT_DOUBLE_EQ(PageZoom::rememberedFor(a), 1.5);
    EXPECT_DOUBLE_EQ(PageZoom::rememberedFor(b), 1.0);
    // One key, named by the board's place: no address, no port.
    settings->beginGroup(QStringLiteral("Zoom"));
    EXPECT_EQ(settings->childKeys(), QStringList { QStringLiteral("Section1Board3") });
    settings->endGroup();
    PageZoom::remember(a, 1.0); // normal: forgotten
    EXPECT_DOUBLE_EQ(PageZoom::rememberedFor(a), 1.0);
    settings->beginGroup(QStringLiteral("Zoom"));
    EXPECT_TRUE(settings->childKeys().isEmpty());
    // The group has to be closed here: the loop below writes full "Zoom/..." keys, which would
    // otherwise land in a nested Zoom group.
    settings->endGroup();

    // A hand-edited value out of range or no number counts as normal.
    for (const QVariant& bad : { QVariant(QStringLiteral("huge")), QVariant(1e9), QVariant(-1.0) }) {
        // This is the key of b, place {1, 4}, written directly because the point is what reading
        // does with a value that remember did not produce.
        settings->setValue(QStringLiteral("Zoom/Section1Board4"), bad);
        settings->sync();
        EXPECT_DOUBLE_EQ(PageZoom::rememberedFor(b), 1.0) << bad.toString().toStdString();
    }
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
    in.addedTools = { { QSize(20, 20), in.toolControls[0] } };
    in.toolGap = 3;
    // The gap from 20 to 60 is 40 wide, so a command of 20 centred in it starts at 20 + (40 - 20)
    // / 2 = 30. The gap from 80 to 82 is too narrow, and the place after the end, 105, is farther
    // from the anchor at 0.
    EXPECT_EQ(layoutMainWindow(in, 6).addedTools, QList<QRect> { QRect(30, 3, 20, 20) });
    // Nearer after the end than the gap: after the end.
    in.toolControls = { QRect(0, 3, 20, 20), QRect(60, 3, 20, 20), QRect(200, 3, 20, 20), QRect(222, 3, 20, 20) };
    in.addedTools = { { QSize(20, 20), in.toolControls[3] } };
    // The last control ends at 242, and the tool gap of 3 gives 245, which is 23 from the anchor
    // at 222. The wide gap before 200 could offer 177 at best, 45 away.
    EXPECT_EQ(layoutMainWindow(in, 6).addedTools, QList<QRect> { QRect(245, 3, 20, 20) });
    // No added command: nothing placed.
    in.addedTools = { { QSize(), in.toolControls[3] } };
    // A command without a valid size still gets an entry, a null rectangle, so results keep the
    // same indexes as the commands.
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
    struct Case
    {
        const char* what;
        QList<AddedTool> tools;
        QList<QRect> placed;
    };
    // Each placed command counts as occupied for the next. With one at 30 to 50, the gap has only
    // 10 left on either side, so the second goes to 102 + 3 = 105. With one at 105 to 125, the
    // next place after the end is 125 + 3 = 128. Results stay in the order of the commands, not
    // from left to right.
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
    const QString gb = sites.baseAddress(SiteKind::GuestbookHost) + QStringLiteral("cgi-bin/gb?id=10208");
    EXPECT_EQ(pageKindStatus(sites, gb), QStringLiteral("Доска: Гостевая книга"));
    EXPECT_EQ(pageKindStatus(sites, QStringLiteral("http://nowhere.example/")),
        QStringLiteral("Эта страница не относится ни к одной известной доске объявлений."));
    // A blank page gets no text at all, unlike an unknown site, which is reported as no board.
    EXPECT_TRUE(pageKindStatus(sites, QStringLiteral("about:blank")).isEmpty());
    // Every kind has words of its own, none of them the code's name.
    QStringList words;
    for (SiteKind kind : AllSiteKinds) {
        const QString description = siteKindDescription(kind);
        EXPECT_FALSE(description.isEmpty());
        EXPECT_FALSE(description.contains(siteKindName(kind))) << description.toStdString();
        // The list's contains compares whole strings, so this catches two kinds sharing a
        // description, while the check above looks for the code name anywhere inside the text.
        EXPECT_FALSE(words.contains(description)) << description.toStdString();
        words << description;
    }
}
