// Page rewriting on big pages of every site kind. Counters:
//   ms_per_MB             rewriting time per megabyte of page markup (median run)
//   page_faults_per_MB    fresh memory pages touched while rewriting, per megabyte; with the
//                         heap policy the program sets, a page's buffers reuse the memory of
//                         the page before, so anything here is the heap still growing
//   per_MB_20_vs_0.5      per-megabyte time at 20 MB over that at 0.5 MB (flat: <= 1.2)
//   tool_vs_parse_start   nivaro-integrate on a 5 MB page over (bare parse + process start) (<= 3)

#include "GeneratedPages.h"

#include "catalogue/SiteTable.h"
#include "html/Document.h"
#include "integration/UnshownPageHost.h"
#include "integration/PageIntegration.h"
#include "platform/HeapPolicy.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>
#include <vector>

using namespace nivaro;

namespace {

using Clock = std::chrono::steady_clock;

long minorPageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

constexpr qsizetype MB = 1 << 20;

// Seconds per MB, by kind and by size in tenths of a MB.
std::map<std::pair<SiteKind, int>, double>& perMegabyte()
{
    static std::map<std::pair<SiteKind, int>, double> results;
    return results;
}

// One rewrite of a freshly parsed page; the parse is not timed.
struct Run {
    double seconds = 0;
    long faults = 0;
};

Run integrateOnce(benchmark::State* state, const QString& markup, const QString& address)
{
    if (state)
        state->PauseTiming();
    html::ParseResult parsed = html::Document::parse(markup);
    parsed.document->setAddress(address);
    UnshownPageHost host(QStringLiteral("Доска"));
    // As the window runs it: the result goes to the shown page, not into the model.
    PageIntegration integration(host, SiteTable::defaults(), PageIntegration::BodyWrite::ResultOnly);
    if (state)
        state->ResumeTiming();
    Run run;
    const long faultsBefore = minorPageFaults();
    const auto start = Clock::now();
    const IntegrationOutcome outcome = integration.IntegratePage(*parsed.document);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.faults = minorPageFaults() - faultsBefore;
    benchmark::DoNotOptimize(outcome.bodyMarkup);
    if (state)
        state->PauseTiming();
    parsed.document.reset();
    if (state)
        state->ResumeTiming();
    return run;
}

void integrateGenerated(benchmark::State& state, SiteKind kind, int tenthsOfMB)
{
    const QString markup = bench::generatedPage(kind, MB * tenthsOfMB / 10);
    const QString address = SiteTable::defaults().prefixes(kind).value(0) + QStringLiteral("page");
    // The process's first page of a size grows the heap to what such a page
    // needs, once; the program pays that once too, not for every page.
    (void)integrateOnce(nullptr, markup, address);
    std::vector<double> seconds;
    long faults = 0;
    for (auto _ : state) {
        const Run run = integrateOnce(&state, markup, address);
        seconds.push_back(run.seconds);
        faults += run.faults;
    }
    // The median: a neighbour's burst of work on the machine slows single
    // runs, and the ratio below should not follow it.
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    const double megabytes = double(markup.size()) / MB;
    const double perMB = median / megabytes;
    perMegabyte()[{ kind, tenthsOfMB }] = perMB;
    state.counters["ms_per_MB"] = perMB * 1000;
    state.counters["page_faults_per_MB"] = double(faults) / double(seconds.size()) / megabytes;
    state.counters["MB"] = megabytes;
}

void flatness(benchmark::State& state, SiteKind kind)
{
    for (auto _ : state) { }
    const auto& results = perMegabyte();
    const auto small = results.find({ kind, 5 });
    const auto large = results.find({ kind, 200 });
    if (small == results.end() || large == results.end() || small->second <= 0) {
        state.SkipWithError("run the 0.5 MB and 20 MB benchmarks of this kind first");
        return;
    }
    state.counters["per_MB_20_vs_0.5"] = large->second / small->second;
}

double runTool(const QStringList& arguments)
{
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    const auto start = Clock::now();
    tool.start(QStringLiteral(NIVARO_INTEGRATE_TOOL), arguments);
    tool.waitForFinished(-1);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void toolAgainstParse(benchmark::State& state, SiteKind kind)
{
    QTemporaryDir dir;
    const QString markup = bench::generatedPage(kind, 5 * MB);
    const QString path = dir.filePath(QStringLiteral("page.html"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(markup.toUtf8()) < 0) {
        state.SkipWithError("cannot write the page");
        return;
    }
    file.close();
    const QString address = SiteTable::defaults().prefixes(kind).value(0) + QStringLiteral("page");
    double toolSeconds = 0, parseSeconds = 0, startSeconds = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        toolSeconds += runTool({ QStringLiteral("--address"), address, path });
        // The process start, with nothing read or parsed.
        startSeconds += runTool({ QStringLiteral("--kind"), QStringLiteral("--address"), address });
        const auto start = Clock::now();
        html::ParseResult parsed = html::Document::parse(markup);
        parseSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(parsed.document);
        ++runs;
    }
    state.counters["tool_ms"] = toolSeconds / double(runs) * 1000;
    state.counters["parse_ms"] = parseSeconds / double(runs) * 1000;
    state.counters["start_ms"] = startSeconds / double(runs) * 1000;
    state.counters["tool_vs_parse_start"] = toolSeconds / (parseSeconds + startSeconds);
}

const bool registered = [] {
    // The same heap policy as the program and nivaro-integrate set at their
    // start, so that big pages are timed with the memory behaviour they have there.
    tuneHeapForLargePages();
    for (SiteKind kind : AllSiteKinds) {
        const std::string name = siteKindName(kind).toStdString();
        for (int tenths : { 5, 50, 200 }) {
            benchmark::RegisterBenchmark(("Integrate/" + name + "/" + std::to_string(tenths / 10.0).substr(0, 4) + "MB").c_str(),
                                         integrateGenerated, kind, tenths)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(tenths >= 200 ? 5 : tenths >= 50 ? 5 : 21);
        }
        benchmark::RegisterBenchmark(("Flatness/" + name).c_str(), flatness, kind)->Iterations(1);
    }
    for (SiteKind kind : { SiteKind::ZBookHost, SiteKind::EquipmentBoard, SiteKind::CompanyBbs })
        benchmark::RegisterBenchmark(("ToolOn5MB/" + siteKindName(kind).toStdString()).c_str(), toolAgainstParse, kind)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    return true;
}();

} // namespace
