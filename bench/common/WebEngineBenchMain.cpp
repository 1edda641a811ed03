// Entry of the benchmarks that measure Chromium beside the program's own
// code: a GUI application on the offscreen platform, then Google Benchmark.

#include "app/Startup.h"
#include "common/ChromiumInnerHtml.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Offscreen there is nothing to draw with; the renderer parses and
    // serialises all the same.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv(
            "QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking --disable-component-update");
    nivaro::prepareProcess();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    nivaro::bench::releaseChromium();
    return 0;
}
