// Page rewriting on big pages of every site kind. Counters:
//   ms_per_MB             rewriting time per megabyte of page markup (median run)
//   page_faults_per_MB    fresh memory pages touched while rewriting, per megabyte; with the
//                         heap policy the program sets, a page's buffers reuse the memory of
//                         the page before, so anything here is the heap still growing
//   per_MB_20_vs_0.5      per-megabyte time at 20 MB over that at 0.5 MB (flat: <= 1.2)
// The tool's whole road (ToolRoad/…, pages of 1, 5, 20 and 50 Mi characters,
// page_bytes of UTF-8: nivaro-integrate as a process, reading, decoding,
// parsing, rewriting and printing it), against anchors timed by turns with it
// in the same run on the same page:
//   tool_vs_chromium      over Chromium's innerHTML set + serialise (target <= 0.5)
//   tool_vs_bare_parse    over MyHTML's bare parse, also a whole process (<= 1.5)
//   tool_vs_ready_parse   over that bare parse given the heap policy and the
//                         faulted-in room of memory that the tool's parse has
//   peak_vs_bare_parse    peak resident memory over that of the bare parse process (<= 1.2)
//   page_peak_vs_bare_parse  the same less each process's peak for an empty page
//                         (tool_start_peak_MiB, bare_start_peak_MiB): the page's own memory
//   tool_growth_exponent  time ~ size^e from 5 Mi characters (<= 1.05),
//   bare_growth_exponent  the same for the bare parse
// MarkedRewrite/…: the window's worker road for a board page, the page parsed
// and rewritten (the anchor, timed by turns with what follows it) and then its
// ads marked, which parses the rule's markup again:
//   marks_vs_rewrite      the marks' time over the parse and rule's
//   marks_per_MB_5_vs_0.5 the marks' time per megabyte at 5 MB over that at 0.5 (flat: <= 1.2)
// KeptAfterBigPage: resident memory the process keeps after 50 MB pages on two
// threads and then small pages on four (kept_MiB <= 256).

#include "ProcessRuns.h"
#include "catalogue/SiteTable.h"
#include "common/Alternation.h"
#include "common/ChromiumInnerHtml.h"
#include "digest/BoardAds.h"
#include "html/Document.h"
#include "integration/PageIntegration.h"
#include "integration/UnshownPageHost.h"
#include "platform/HeapPolicy.h"
#include "support/GeneratedPages.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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

// A page address of a board of `kind`, by which the rule for the kind is chosen.
QString boardAddress(SiteKind kind)
{
    return SiteTable::defaults().prefixes(kind).value(0) + QStringLiteral("page");
}

// Seconds per MB, by kind and by size in tenths of a MB.
std::map<std::pair<SiteKind, int>, double>& perMegabyte()
{
    static std::map<std::pair<SiteKind, int>, double> results;
    return results;
}

// One rewrite of a freshly parsed page; the parse is not timed.
struct Run
{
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
    PageIntegration integration(host, SiteTable::defaults(), BodyWrite::ResultOnly);
    if (state)
        state->ResumeTiming();
    Run run;
    const long faultsBefore = minorPageFaults();
    const auto start = Clock::now();
    const IntegrationOutcome outcome = integration.IntegratePage(*parsed.document);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.faults = minorPageFaults() - faultsBefore;
    benchmark::DoNotOptimize(outcome.body);
    if (state)
        state->PauseTiming();
    parsed.document.reset();
    if (state)
        state->ResumeTiming();
    return run;
}

void integrateGenerated(benchmark::State& state, SiteKind kind, int tenthsOfMB)
{
    const QString markup = generated::page(kind, MB * tenthsOfMB / 10);
    const QString address = boardAddress(kind);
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

// Seconds per MB of the marks, by kind and by size in tenths of a MB.
std::map<std::pair<SiteKind, int>, double>& marksPerMegabyte()
{
    static std::map<std::pair<SiteKind, int>, double> results;
    return results;
}

void markedRewrite(benchmark::State& state, SiteKind kind, int tenthsOfMB)
{
    const QString markup = generated::page(kind, MB * tenthsOfMB / 10);
    const QString address = boardAddress(kind);
    const auto rewrite = [&] {
        html::ParseResult parsed = html::Document::parse(markup);
        parsed.document->setAddress(address);
        UnshownPageHost host(QStringLiteral("Доска"));
        PageIntegration integration(host, SiteTable::defaults(), BodyWrite::ResultOnly);
        const IntegrationOutcome outcome = integration.IntegratePage(*parsed.document);
        return outcome.body ? outcome.body->markup : QString();
    };
    MarkOptions options;
    options.timeLimit = std::chrono::minutes(10);
    options.seen = [](const QString& print) { return print.endsWith(u'0'); };
    std::vector<double> rewrites;
    std::vector<double> marks;
    qsizetype ads = 0;
    for (auto _ : state) {
        QString body;
        rewrites.push_back(bench::secondsOf([&] { body = rewrite(); }));
        MarkedBody marked;
        marks.push_back(bench::secondsOf([&] { marked = markAds(kind, body, options); }));
        state.SetIterationTime(rewrites.back() + marks.back());
        ads = marked.ads.size();
    }
    const double rewriteSeconds = bench::median(rewrites);
    const double marksSeconds = bench::median(marks);
    const double megabytes = double(markup.size()) / MB;
    marksPerMegabyte()[{ kind, tenthsOfMB }] = marksSeconds / megabytes;
    state.counters["rewrite_ms"] = rewriteSeconds * 1e3;
    state.counters["marks_ms"] = marksSeconds * 1e3;
    state.counters["marks_vs_rewrite"] = marksSeconds / rewriteSeconds;
    state.counters["ads"] = double(ads);
    if (const auto small = marksPerMegabyte().find({ kind, 5 }); tenthsOfMB != 5 && small != marksPerMegabyte().end())
        state.counters["marks_per_MB_5_vs_0.5"] = marksSeconds / megabytes / small->second;
}

using bench::ProcessRun;

// The benchmark's own launcher (see ProcessRuns.h), forked before the
// benchmark has allocated anything and turned into nivaro-bench-launcher.
class Launcher
{
public:
    Launcher()
    {
        int requests[2] { -1, -1 };
        int answers[2] { -1, -1 };
        if (::pipe(requests) != 0 || ::pipe(answers) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(requests[0], STDIN_FILENO);
            ::dup2(answers[1], STDOUT_FILENO);
            for (int fd : { requests[0], requests[1], answers[0], answers[1] })
                ::close(fd);
            ::execl(NIVARO_BENCH_LAUNCHER, NIVARO_BENCH_LAUNCHER, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(requests[0]);
        ::close(answers[1]);
        m_requests = requests[1];
        m_answers = answers[0];
    }
    ~Launcher()
    {
        if (m_pid <= 0)
            return;
        ::close(m_requests);
        ::close(m_answers);
        ::waitpid(m_pid, nullptr, 0);
    }

    ProcessRun run(const std::vector<std::string>& arguments)
    {
        ProcessRun answer;
        if (m_pid <= 0 || !bench::writeRequest(m_requests, arguments)
            || !bench::readAll(m_answers, &answer, sizeof answer))
            return {};
        return answer;
    }

private:
    int m_requests = -1;
    int m_answers = -1;
    pid_t m_pid = -1;
};

Launcher& launcher()
{
    static Launcher instance;
    return instance;
}

ProcessRun runProcess(const std::vector<std::string>& arguments)
{
    return launcher().run(arguments);
}

using bench::median;

// The tool's and the bare parse's median seconds, by kind and size in MiB
// of characters, for the growth from one size to the next.
std::map<std::pair<SiteKind, int>, std::pair<double, double>>& toolRoadTimes()
{
    static std::map<std::pair<SiteKind, int>, std::pair<double, double>> times;
    return times;
}

void toolRoad(benchmark::State& state, SiteKind kind, int mebi)
{
    QTemporaryDir dir;
    const QString markup = generated::page(kind, mebi * MB);
    const QString path = dir.filePath(QStringLiteral("page.html"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(markup.toUtf8()) < 0) {
        state.SkipWithError("cannot write the page");
        return;
    }
    file.close();
    const std::string address = boardAddress(kind).toStdString();
    const std::vector<std::string> tool { NIVARO_INTEGRATE_TOOL, "--address", address, path.toStdString() };
    const std::vector<std::string> bare { NIVARO_BARE_PARSE_TOOL, path.toStdString() };
    const std::vector<std::string> ready { NIVARO_BARE_PARSE_TOOL, "--ready-memory", path.toStdString() };
    // An empty page: what each process holds for its start alone (the tool's
    // libraries, Qt's among them, against the parser's).
    const QString emptyPath = dir.filePath(QStringLiteral("empty.html"));
    QFile emptyFile(emptyPath);
    if (!emptyFile.open(QIODevice::WriteOnly) || emptyFile.write("<html><body></body></html>") < 0) {
        state.SkipWithError("cannot write the empty page");
        return;
    }
    emptyFile.close();
    const std::vector<std::string> toolStart { NIVARO_INTEGRATE_TOOL, "--address", address, emptyPath.toStdString() };
    const std::vector<std::string> bareStart { NIVARO_BARE_PARSE_TOOL, emptyPath.toStdString() };
    std::vector<double> toolSeconds, bareSeconds, readySeconds, chromiumRuns, toolPeak, barePeak, toolStartPeak,
        bareStartPeak;
    // Every anchor once a turn, by turns with the tool.
    for (auto _ : state) {
        const ProcessRun toolRun = runProcess(tool);
        const ProcessRun bareRun = runProcess(bare);
        const ProcessRun readyRun = runProcess(ready);
        const double chromiumRun = bench::chromium().setAndSerialiseSeconds(markup, 1);
        const ProcessRun toolStartRun = runProcess(toolStart);
        const ProcessRun bareStartRun = runProcess(bareStart);
        if (toolRun.seconds < 0 || bareRun.seconds < 0 || readyRun.seconds < 0 || toolStartRun.seconds < 0
            || bareStartRun.seconds < 0) {
            state.SkipWithError("a process failed");
            return;
        }
        if (chromiumRun <= 0) {
            state.SkipWithError("Chromium's innerHTML could not be measured");
            return;
        }
        toolSeconds.push_back(toolRun.seconds);
        bareSeconds.push_back(bareRun.seconds);
        readySeconds.push_back(readyRun.seconds);
        chromiumRuns.push_back(chromiumRun);
        toolPeak.push_back(toolRun.peakMiB);
        barePeak.push_back(bareRun.peakMiB);
        toolStartPeak.push_back(toolStartRun.peakMiB);
        bareStartPeak.push_back(bareStartRun.peakMiB);
    }
    const double chromiumSeconds = median(chromiumRuns);
    const double toolTime = median(toolSeconds);
    const double bareTime = median(bareSeconds);
    state.counters["tool_ms"] = toolTime * 1000;
    state.counters["bare_parse_ms"] = bareTime * 1000;
    state.counters["chromium_ms"] = chromiumSeconds * 1000;
    state.counters["tool_vs_chromium"] = toolTime / chromiumSeconds;
    state.counters["tool_vs_bare_parse"] = toolTime / bareTime;
    state.counters["ready_parse_ms"] = median(readySeconds) * 1000;
    state.counters["tool_vs_ready_parse"] = toolTime / median(readySeconds);
    state.counters["tool_peak_MiB"] = median(toolPeak);
    state.counters["bare_peak_MiB"] = median(barePeak);
    state.counters["peak_vs_bare_parse"] = median(toolPeak) / median(barePeak);
    // The same with each process's start set aside: the memory the page costs.
    state.counters["page_peak_vs_bare_parse"]
        = (median(toolPeak) - median(toolStartPeak)) / (median(barePeak) - median(bareStartPeak));
    state.counters["tool_start_peak_MiB"] = median(toolStartPeak);
    state.counters["bare_start_peak_MiB"] = median(bareStartPeak);
    state.counters["page_bytes"] = double(markup.toUtf8().size());
    // Time ~ size^exponent from 5 Mi characters (below that a process's
    // start counts for much of its time): 1 is linear.
    constexpr int GrowthFrom = 5;
    auto& times = toolRoadTimes();
    times[{ kind, mebi }] = { toolTime, bareTime };
    const auto from = times.find({ kind, GrowthFrom });
    if (from != times.end() && mebi > GrowthFrom) {
        const double ratio = double(mebi) / GrowthFrom;
        state.counters["tool_growth_exponent"] = std::log(toolTime / from->second.first) / std::log(ratio);
        state.counters["bare_growth_exponent"] = std::log(bareTime / from->second.second) / std::log(ratio);
    }
}

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / MB;
}

// Threads that stay alive between pages, as a thread pool's do: each one a
// malloc arena of its own unless the heap policy says otherwise.
class PageThreads
{
public:
    explicit PageThreads(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, i] { serve(i); });
    }
    ~PageThreads()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    // Parses and rewrites the page on thread `index`, as the window does, and
    // waits for it.
    void rewrite(int index, const QString& markup, const QString& address)
    {
        std::unique_lock lock(m_mutex);
        m_job = [&] {
            html::ParseResult parsed = html::Document::parse(markup);
            parsed.document->setAddress(address);
            UnshownPageHost host(QStringLiteral("Доска"));
            PageIntegration integration(host, SiteTable::defaults(), BodyWrite::ResultOnly);
            benchmark::DoNotOptimize(integration.IntegratePage(*parsed.document).body);
        };
        m_for = index;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_job; });
    }

private:
    void serve(int index)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_stop || (m_job && m_for == index); });
            if (m_stop)
                return;
            m_job();
            m_job = nullptr;
            m_changed.notify_all();
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    int m_for = -1;
    bool m_stop = false;
};

void keptAfterBigPage(benchmark::State& state)
{
    const SiteKind kind = SiteKind::EquipmentBoard;
    const QString address = boardAddress(kind);
    const QString small = generated::page(kind, MB / 2);
    constexpr int kThreads = 4;
    PageThreads threads(kThreads);
    double kept = 0;
    for (auto _ : state) {
        // The process as it is after ordinary pages on every thread: their
        // buffers are part of the baseline.
        for (int i = 0; i < kThreads; ++i)
            threads.rewrite(i, small, address);
        const double before = residentMiB();
        // Big pages on two of the threads, then small pages on all of them.
        for (int i = 0; i < 2; ++i) {
            const QString big = generated::page(kind, 50 * MB);
            threads.rewrite(i, big, address);
        }
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < kThreads; ++i)
                threads.rewrite(i, small, address);
        kept = residentMiB() - before;
    }
    state.counters["kept_MiB"] = kept;
}

const bool registered = [] {
    // Forked now, while the process is small (see Launcher).
    (void)launcher();
    // The same heap policy as the program and nivaro-integrate set at their
    // start, so that big pages are timed with the memory behaviour they have there.
    tuneHeapForLargePages();
    for (SiteKind kind : AllSiteKinds) {
        const std::string name = siteKindName(kind).toStdString();
        for (int tenths : { 5, 50, 200 }) {
            benchmark::RegisterBenchmark(
                ("Integrate/" + name + "/" + std::to_string(tenths / 10.0).substr(0, 4) + "MB").c_str(),
                integrateGenerated, kind, tenths)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(tenths >= 200 ? 5
                        : tenths >= 50     ? 5
                                           : 21);
        }
        benchmark::RegisterBenchmark(("Flatness/" + name).c_str(), flatness, kind)->Iterations(1);
    }
    for (SiteKind kind : AllSiteKinds)
        for (int tenths : { 5, 50 })
            benchmark::RegisterBenchmark(("MarkedRewrite/" + siteKindName(kind).toStdString() + "/"
                                             + std::to_string(tenths / 10.0).substr(0, 3) + "MB")
                                             .c_str(),
                markedRewrite, kind, tenths)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
    for (SiteKind kind :
        { SiteKind::ZBookHost, SiteKind::GuestbookHost, SiteKind::EquipmentBoard, SiteKind::CompanyBbs })
        for (int mebi : { 1, 5, 20, 50 })
            benchmark::RegisterBenchmark(
                ("ToolRoad/" + siteKindName(kind).toStdString() + "/" + std::to_string(mebi) + "MiB").c_str(), toolRoad,
                kind, mebi)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
    benchmark::RegisterBenchmark("KeptAfterBigPage/50MB", keptAfterBigPage)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    return true;
}();

} // namespace
