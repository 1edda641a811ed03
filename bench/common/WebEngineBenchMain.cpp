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
