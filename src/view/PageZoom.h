#pragma once

#include "catalogue/Catalogue.h"

#include <QList>
#include <QString>

namespace nivaro {

// Zooming the shown page (Control+plus, Control+minus, Control+0) and
// keeping each board's zoom: per board of the catalogue (its section and
// slot, which do not change when the sites' addresses or the sample boards'
// ports do), in the settings group "Zoom".
class PageZoom
{
public:
    static constexpr double Normal = 1.0;

    // The zoom steps, from 25 % to 500 %.
    static const QList<double>& steps();
    // The next step up or down from `factor` (which need not be a step).
    static double zoomedIn(double factor);
    static double zoomedOut(double factor);

    // The settings key of a board's zoom: "Section1Board3".
    static QString boardKey(BoardPlace board);

    // The zoom kept for `board`, Normal when none (or a bad value) is.
    static double rememberedFor(BoardPlace board);
    // Keeps `factor` for `board`; Normal forgets it.
    static void remember(BoardPlace board, double factor);
};

} // namespace nivaro
