#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace nivaro {

// The arithmetic of the composer's own scroll bars, in any one unit (the
// composer uses pixels): which bars its content needs, where they go, and
// how far the frames move when a bar moves.
struct ScrollBarPlacement
{
    bool needed = false;
    QRect geometry; // valid when needed
    int maximum = 0; // 0 .. 32767
    int pageStep = 0;
};

struct ScrollArrangement
{
    ScrollBarPlacement horizontal;
    ScrollBarPlacement vertical;
    bool cornerShown = false;
    QRect corner;
};

// `frames`: the current rectangles of the scrolled frames; `scrollX`,
// `scrollY`: the offsets last applied (0 or negative); `inner`: the inner
// size of the control; `vbarWidth`, `hbarHeight`: the bars' thickness.
ScrollArrangement ArrangeScrollBars(
    const QList<QRect>& frames, double scrollX, double scrollY, QSize inner, int vbarWidth, int hbarHeight);

// How far every frame moves for new bar positions: the offsets become minus
// the positions; the result is new minus old, and `scrollX`/`scrollY` take
// the new offsets.
QPoint ScrollContents(int hbarPosition, int vbarPosition, double& scrollX, double& scrollY);

// The bar positions that bring `target` (a rectangle where it is shown now)
// into `visible` (the part of the control that the bars leave free), from
// the bars' `positions` and within their `maxima`: it moves as little as it
// can, not at all when the target is already whole in view; a target larger
// than the view shows its top left corner. Keyboard focus uses it, so that
// Tab never puts the focus on a control that cannot be seen.
QPoint ScrollToShow(QRect target, QRect visible, QPoint positions, QPoint maxima);

} // namespace nivaro
