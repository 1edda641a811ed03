#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace nivaro {

// Window positions and sizes are designed in twips (1/1440 inch); on screen
// they are pixels at the screen's logical resolution.
inline constexpr int TwipsPerInch = 1440;
int twipsToPixels(int twips, double logicalDpi);

// A command added to the fixed toolbar: its size, and the control it belongs beside.
struct AddedTool
{
    QSize size;
    QRect anchor;
};

// Where the main window's controls stand before a layout pass. The three
// catalogue controls keep their sizes; the section frame also keeps its width.
struct MainLayoutInput
{
    QSize client; // the window's inner size
    int toolbarHeight = 0;
    int statusHeight = 0;
    QRect sectionFrame; // fr_Section, as it stands now
    QRect boardFrame; // fr_URL
    QRect captionLabel; // lblCaption
    // The toolbar's fixed controls, and the commands added to them.
    QList<QRect> toolControls;
    QList<AddedTool> addedTools;
    int toolGap = 0; // the room kept on each side of an added command
    // The open find bar's height, 0 while it is closed; the same for the
    // ads' bar (filter, count, the digest's progress).
    int findBarHeight = 0;
    int adsBarHeight = 0;
};

// Where they go. The splash box, the options panel and the composer share
// one rectangle, the page area between the toolbar and the status bar; the
// browser has it too, less the strip at its top that an open find bar takes
// and the one at its bottom that the ads' bar takes, so that the bars hide
// nothing of the page. The catalogue controls are placed inside the options
// panel, in its coordinates.
struct MainLayoutResult
{
    QRect toolbar;
    QRect status;
    QRect findBar; // empty while the bar is closed
    QRect adsBar; // empty while the bar is hidden
    QRect browser;
    QRect splash;
    QRect options;
    QRect composer;
    QRect sectionFrame;
    QRect boardFrame;
    QRect captionLabel;
    // The added toolbar commands, in the order given: each in the gap
    // between the controls placed before it that is nearest to its anchor
    // and holds it, or after the last control when that is nearer; an empty
    // size gives an empty rectangle.
    QList<QRect> addedTools;
};

// One layout pass. Works in whatever unit its input is in (twips or pixels).
// Heights that would come out negative, on a window too small for its
// toolbar and status bar, are clamped to zero.
MainLayoutResult layoutMainWindow(const MainLayoutInput& in, int sectionMargin);

} // namespace nivaro
