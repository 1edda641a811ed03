#include "composer/ScrollArrangement.h"

#include <algorithm>
#include <cmath>

namespace nivaro {

namespace {

constexpr int MaxBarValue = 32767;

int barMaximum(double overflow)
{
    return static_cast<int>(std::clamp(std::lround(overflow), 0L, static_cast<long>(MaxBarValue)));
}

} // namespace

ScrollArrangement ArrangeScrollBars(
    const QList<QRect>& frames, double scrollX, double scrollY, QSize inner, int vbarWidth, int hbarHeight)
{
    ScrollArrangement a;

    // 1. The content's unscrolled right and bottom edges.
    double right = 0;
    double bottom = 0;
    for (const QRect& f : frames) {
        right = std::max(right, f.x() + f.width() - scrollX);
        bottom = std::max(bottom, f.y() + f.height() - scrollY);
    }

    // 2. The room there is.
    double availW = inner.width();
    double availH = inner.height();

    // 3. Too wide: the horizontal bar takes its height off the room.
    bool needH = right > availW;
    if (needH)
        availH -= hbarHeight;
    // 4. Too high: the vertical bar takes its width, which may now make the
    // content too wide as well.
    const bool needV = bottom > availH;
    if (needV) {
        availW -= vbarWidth;
        if (!needH && right > availW) {
            needH = true;
            availH -= hbarHeight;
        }
    }

    // 5. The horizontal bar along the bottom edge.
    if (needH) {
        const int length = inner.width() - (needV ? vbarWidth : 0);
        a.horizontal = { true, QRect(0, inner.height() - hbarHeight, length, hbarHeight), barMaximum(right - availW),
            std::min(length, MaxBarValue) };
    }
    // 6. The vertical bar along the right edge.
    if (needV) {
        const int length = inner.height() - (needH ? hbarHeight : 0);
        a.vertical = { true, QRect(inner.width() - vbarWidth, 0, vbarWidth, length), barMaximum(bottom - availH),
            std::min(length, MaxBarValue) };
    }
    // 7. The corner between two bars.
    a.cornerShown = needH && needV;
    if (a.cornerShown)
        a.corner = QRect(inner.width() - vbarWidth, inner.height() - hbarHeight, vbarWidth, hbarHeight);
    return a;
}

QPoint ScrollContents(int hbarPosition, int vbarPosition, double& scrollX, double& scrollY)
{
    // 1.-2. The new offsets and the move from the old ones.
    const double newX = -hbarPosition;
    const double newY = -vbarPosition;
    const QPoint move(static_cast<int>(std::lround(newX - scrollX)), static_cast<int>(std::lround(newY - scrollY)));
    // 5. The offsets now applied.
    scrollX = newX;
    scrollY = newY;
    return move;
}

namespace {

// One axis: the target runs from `first` to `last` (exclusive), the view
// from `viewFirst` to `viewLast`; a higher position moves the content back.
int positionToShow(int first, int last, int viewFirst, int viewLast, int position, int maximum)
{
    int wanted = position;
    if (first < viewFirst)
        wanted = position - (viewFirst - first);
    else if (last > viewLast)
        wanted = position + std::min(last - viewLast, first - viewFirst);
    return std::clamp(wanted, 0, std::max(maximum, 0));
}

} // namespace

QPoint ScrollToShow(QRect target, QRect visible, QPoint positions, QPoint maxima)
{
    return QPoint(positionToShow(target.left(), target.left() + target.width(), visible.left(),
                      visible.left() + visible.width(), positions.x(), maxima.x()),
        positionToShow(target.top(), target.top() + target.height(), visible.top(), visible.top() + visible.height(),
            positions.y(), maxima.y()));
}

} // namespace nivaro
