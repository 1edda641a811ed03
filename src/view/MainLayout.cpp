#include "view/MainLayout.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <optional>

namespace nivaro {

int twipsToPixels(int twips, double logicalDpi)
{
    return qRound(twips * logicalDpi / TwipsPerInch);
}

namespace {

// The fixed toolbar controls never move; an added command takes the free
// stretch between two of `controls` that is nearest to its anchor and wide
// enough, centred in it, or else the place after the last one.
QRect placeAddedTool(QList<QRect> controls, const AddedTool& tool, int gap)
{
    if (tool.size.isEmpty())
        return QRect();
    std::sort(controls.begin(), controls.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    const int top = controls.isEmpty() ? 0 : controls.first().top();
    const int need = tool.size.width() + 2 * gap;
    const double anchor = tool.anchor.center().x();
    std::optional<QRect> best;
    for (qsizetype i = 0; i + 1 < controls.size(); ++i) {
        const int from = controls[i].left() + controls[i].width();
        const int to = controls[i + 1].left();
        if (to - from < need)
            continue;
        const QRect place(from + (to - from - tool.size.width()) / 2, top, tool.size.width(), tool.size.height());
        if (!best || std::abs(place.center().x() - anchor) < std::abs(best->center().x() - anchor))
            best = place;
    }
    const int end = controls.isEmpty() ? 0 : controls.last().left() + controls.last().width();
    const QRect after(end + gap, top, tool.size.width(), tool.size.height());
    if (!best || std::abs(after.center().x() - anchor) < std::abs(best->center().x() - anchor))
        best = after;
    return *best;
}

} // namespace

MainLayoutResult layoutMainWindow(const MainLayoutInput& in, int sectionMargin)
{
    MainLayoutResult out;
    const int width = std::max(0, in.client.width());
    const int height = std::max(0, in.client.height());

    // The two panels are docked to the top and bottom edges.
    out.toolbar = QRect(0, 0, width, in.toolbarHeight);
    out.status = QRect(0, height - in.statusHeight, width, in.statusHeight);

    // 2. The browser fills what lies between them.
    const int top = in.toolbarHeight;
    out.browser = QRect(0, top, width, std::max(0, height - in.toolbarHeight - in.statusHeight));
    // 3.-4. The splash box and the options panel cover it exactly.
    out.splash = out.browser;
    out.options = out.browser;
    const int panelWidth = out.options.width();
    const int panelHeight = out.options.height();

    // 5. The right edge of the section frame, read before the frame moves:
    // at the first pass it still stands where it was designed.
    const int x = in.sectionFrame.left() + in.sectionFrame.width();

    // 6. The section frame runs down the panel's left side.
    out.sectionFrame
        = QRect(sectionMargin, sectionMargin, in.sectionFrame.width(), std::max(0, panelHeight - 2 * sectionMargin));

    // 7. The board frame is centred in the part of the panel right of x, and
    // vertically in the panel.
    // In a panel too small for it, the frame keeps to the right of the
    // section frame and its caption below the panel's top, rather than
    // covering the sections or going out of sight; it is cut at the right
    // and bottom instead.
    const QSize board = in.boardFrame.size();
    out.boardFrame = QRect(std::max(x, int(qRound(x + (panelWidth - x - board.width()) / 2.0))),
        std::max(in.captionLabel.height(), int(qRound((panelHeight - board.height()) / 2.0))), board.width(),
        board.height());

    // 8. The caption label sits directly on top of the board frame.
    out.captionLabel = QRect(out.boardFrame.left(), out.boardFrame.top() - in.captionLabel.height(),
        out.boardFrame.width(), in.captionLabel.height());

    // 9. The composer covers the browser too.
    out.composer = out.browser;

    // The open find bar stands above the page rather than on it, the ads'
    // bar under it; what room there is goes to the find bar first.
    const int findBar = std::clamp(in.findBarHeight, 0, out.browser.height());
    if (findBar > 0) {
        out.findBar = QRect(0, top, width, findBar);
        out.browser.setTop(top + findBar);
    }
    const int adsBar = std::clamp(in.adsBarHeight, 0, out.browser.height());
    if (adsBar > 0) {
        out.adsBar = QRect(0, out.browser.bottom() + 1 - adsBar, width, adsBar);
        out.browser.setBottom(out.adsBar.top() - 1);
    }

    // Each added command, once placed, stands in the way of the next ones.
    QList<QRect> taken = in.toolControls;
    for (const AddedTool& tool : in.addedTools) {
        const QRect place = placeAddedTool(taken, tool, in.toolGap);
        out.addedTools.append(place);
        if (!place.isEmpty())
            taken.append(place);
    }
    return out;
}

} // namespace nivaro
