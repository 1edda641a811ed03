#pragma once

// What the benchmarks of the program's window share: the window started on
// a board of one site kind, and the entry that makes the application.

#include "app/PageRoad.h"
#include "app/Startup.h"
#include "app/f_Show.h"
#include "catalogue/BoardSelection.h"
#include "loading/PageLoader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace nivaro::bench {

// The program's window for `sites`, shown, its start-up over and a board of
// `kind` selected; null when it did not get there within a minute.
inline std::unique_ptr<f_Show> windowOnBoard(const SiteTable& sites, SiteKind kind)
{
    auto window = std::make_unique<f_Show>(sites);
    window->resize(1200, 900);
    window->show();
    QElapsedTimer clock;
    clock.start();
    while (window->pageRoad().loader().Starting() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (window->pageRoad().loader().Starting())
        return nullptr;
    for (int i = 0; i < BoardSelection::slotCount(); ++i) {
        window->boards().clickBoard(i);
        if (sites.matches(kind, window->boards().SelectedBoardURL()))
            return window;
    }
    return nullptr;
}

// The entry of a window benchmark: a widget application (offscreen when
// there is no display), the program's process set-up, then `run`, which
// makes what the benchmarks need and runs them.
template <typename Run> int windowBenchMain(int argc, char** argv, Run run)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareProcess();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("NivaroBench"));
    QCoreApplication::setApplicationName(QStringLiteral("NivaroBench"));
    benchmark::Initialize(&argc, argv);
    run();
    benchmark::Shutdown();
    return 0;
}

} // namespace nivaro::bench
