#include "composer/ScrollArrangement.h"

#include <gtest/gtest.h>

using namespace nivaro;

namespace {

// The composer's two frames, in twips: they reach 9600 right and 6000 down.
const QList<QRect> Frames { QRect(180, 180, 5640, 5820), QRect(5940, 180, 3660, 5820) };
constexpr int Bar = 255;

} // namespace

TEST(ArrangeScrollBars, RoomEnoughShowsNoBar)
{
    // The first size equals the extent of the frames, so an exact fit must not bring up a bar.
    for (QSize inner : { QSize(9600, 6000), QSize(12000, 8000) }) {
        const ScrollArrangement a = ArrangeScrollBars(Frames, 0, 0, inner, Bar, Bar);
        EXPECT_FALSE(a.horizontal.needed);
        EXPECT_FALSE(a.vertical.needed);
        EXPECT_FALSE(a.cornerShown);
    }
    // With no frames there is nothing to scroll to, even in a window smaller than a bar.
    EXPECT_FALSE(ArrangeScrollBars({}, 0, 0, QSize(10, 10), Bar, Bar).vertical.needed);
}

TEST(ArrangeScrollBars, VerticalBarMakesTheHorizontalOneNeeded)
{
    // 9700 x 5000: too low; the width left, 9445, is below 9600.
    const ScrollArrangement a = ArrangeScrollBars(Frames, 0, 0, QSize(9700, 5000), Bar, Bar);
    ASSERT_TRUE(a.vertical.needed);
    ASSERT_TRUE(a.horizontal.needed);
    // Each bar stops short of the other, which leaves the corner square free. The ranges follow
    // from the reduced view: 9600 - 9445 = 155 across and 6000 - 4745 = 1255 down.
    EXPECT_EQ(a.horizontal.geometry, QRect(0, 5000 - Bar, 9700 - Bar, Bar));
    EXPECT_EQ(a.horizontal.maximum, 9600 - 9445);
    EXPECT_EQ(a.horizontal.pageStep, 9700 - Bar);
    EXPECT_EQ(a.vertical.geometry, QRect(9700 - Bar, 0, Bar, 5000 - Bar));
    EXPECT_EQ(a.vertical.maximum, 6000 - (5000 - Bar));
    EXPECT_EQ(a.vertical.pageStep, 5000 - Bar);
    EXPECT_TRUE(a.cornerShown);
    EXPECT_EQ(a.corner, QRect(9700 - Bar, 5000 - Bar, Bar, Bar));
}

TEST(ArrangeScrollBars, OnlyTooNarrow)
{
    const ScrollArrangement a = ArrangeScrollBars(Frames, 0, 0, QSize(8000, 7000), Bar, Bar);
    EXPECT_TRUE(a.horizontal.needed);
    EXPECT_FALSE(a.vertical.needed); // 6000 fits in 7000 - 255
    // 9600 - 8000; without a vertical bar the full width counts.
    EXPECT_EQ(a.horizontal.maximum, 1600);
    EXPECT_EQ(a.horizontal.geometry.width(), 8000);
    EXPECT_FALSE(a.cornerShown);
}

TEST(ArrangeScrollBars, ScrolledFramesAreMeasuredUnscrolled)
{
    // Scrolled 100 to the right: the frames stand 100 further left.
    QList<QRect> shifted;
    for (const QRect& r : Frames)
        shifted.append(r.translated(-100, 0));
    const ScrollArrangement a = ArrangeScrollBars(shifted, -100, 0, QSize(9000, 7000), Bar, Bar);
    // The shifted frames reach 9500. Taking off the offset of -100 gives 9600 again, and 9600 -
    // 9000 = 600; measured as they stand they would give 500.
    EXPECT_EQ(a.horizontal.maximum, 600);
    // Enlarged until no bar is needed, whatever the scroll.
    EXPECT_FALSE(ArrangeScrollBars(shifted, -100, 0, QSize(9600, 7000), Bar, Bar).horizontal.needed);
}

TEST(ArrangeScrollBars, MaximumIsCappedAt32767)
{
    // The frame exceeds the view by far more than 32767, so the cap decides.
    const ScrollArrangement a = ArrangeScrollBars({ QRect(0, 0, 50000, 10) }, 0, 0, QSize(100, 100), Bar, Bar);
    EXPECT_EQ(a.horizontal.maximum, 32767);
}

TEST(ScrollContents, MovesByTheChangeOfOffset)
{
    double x = 0;
    double y = 0;
    EXPECT_EQ(ScrollContents(155, 0, x, y), QPoint(-155, 0));
    EXPECT_EQ(x, -155);
    // x goes from -155 to -100 and y from 0 to -40, and the result is that difference. The offsets
    // are updated in place, so each call builds on the one before.
    EXPECT_EQ(ScrollContents(100, 40, x, y), QPoint(55, -40));
    // Back to 0 on both bars returns the frames to their unscrolled place.
    EXPECT_EQ(ScrollContents(0, 0, x, y), QPoint(100, 40));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// A view 100 x 80 at the corner; bars at (20, 10) of at most (300, 200).
TEST(ScrollToShow, MovesTheLeastThatBringsTheTargetIntoView)
{
    const QRect view(0, 0, 100, 80);
    const QPoint at(20, 10);
    const QPoint most(300, 200);
    const struct
    {
        const char* what;
        QRect target;
        QPoint positions;
    } rows[] = {
        { "already whole in view", QRect(10, 10, 50, 20), at },
        { "touching the far edges", QRect(50, 60, 50, 20), at },
        { "past the right edge", QRect(90, 10, 30, 20), QPoint(40, 10) },
        { "below the bottom", QRect(10, 70, 20, 30), QPoint(20, 30) },
        { "left of the view", QRect(-15, 10, 20, 20), QPoint(5, 10) },
        { "above the view", QRect(10, -4, 20, 20), QPoint(20, 6) },
        { "before both edges, further than the bars go back", QRect(-50, -30, 20, 20), QPoint(0, 0) },
        { "far past both ends, bars at their maxima", QRect(900, 700, 20, 20), most },
        { "wider than the view: its left edge at the view's", QRect(40, 10, 200, 20), QPoint(60, 10) },
        { "taller than the view: its top at the view's", QRect(10, 30, 20, 300), QPoint(20, 40) },
    };
    for (const auto& row : rows)
        EXPECT_EQ(ScrollToShow(row.target, view, at, most), row.positions) << row.what;
    // Without room to scroll nothing moves.
    EXPECT_EQ(ScrollToShow(QRect(500, 500, 10, 10), view, QPoint(0, 0), QPoint(0, 0)), QPoint(0, 0));
}
