#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace nivaro {

// Zooming the shown page (Control+plus, Control+minus, Control+0) and
// keeping each board's zoom: per view address (the page's address without
// its fragment, host in small letters), in the settings group "Zoom".
class PageZoom {
public:
    static constexpr double Normal = 1.0;

    // The zoom steps, from 25 % to 500 %.
    static const QList<double>& steps();
    // The next step up or down from `factor` (which need not be a step).
    static double zoomedIn(double factor);
    static double zoomedOut(double factor);

    // What names a board's page for its zoom; empty for pages of no board
    // (the blank page, the program's own pages).
    static QString boardKey(const QUrl& address);

    // The zoom kept for `address`, Normal when none (or a bad value) is.
    static double rememberedFor(const QUrl& address);
    // Keeps `factor` for `address`; Normal forgets it.
    static void remember(const QUrl& address, double factor);
};

} // namespace nivaro
