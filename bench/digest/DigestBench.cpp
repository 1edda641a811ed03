// The digest of section "Лес" (11 sample boards) in the window, side by side
// with its anchor measured in the same run: each board of the section opened
// alone in the window, one after the other. Counters:
//   slowest_board_ms    the slowest single board, from Open to its rewritten page written
//                       (mean over the iterations, as digest_ms)
//   digest_ms           the digest, from the command to its page loaded in the browser
//   digest_vs_slowest   digest_ms / slowest_board_ms (target <= 1.5)
//   board_peak_MB       the largest rise of the program's peak memory while one board
//                       opened (its parse and rewrite), over all iterations
//   digest_peak_MB      the same while the digest was built and shown
//   memory_vs_board     digest_peak_MB / board_peak_MB (target <= 2)
//   renderer_board_MB   the page renderer's memory with a board page shown (largest)
//   renderer_digest_MB  the same with the digest page shown
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/digest/bench_digest

#include "app/DigestCommands.h"
#include "app/PageRoad.h"
#include "app/Startup.h"
#include "app/f_Show.h"
#include "catalogue/Catalogue.h"
#include "integration/PageVersions.h"
#include "loading/PageLoader.h"
#include "platform/HeapPolicy.h"
#include "sampleboards/SampleBoards.h"
#include "support/FindWidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

using namespace nivaro;

namespace {

constexpr int Wood = 0;

bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// kB of one process's status field ("VmHWM", "VmRSS").
long statusKb(qint64 pid, const char* field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The rise of the program's peak memory from now: where a page is parsed and
// rewritten, for one board as for the digest. (The page's renderer is a
// process of its own, measured apart: rendererMb.)
class PeakMemory
{
public:
    PeakMemory()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5"); // resets the peak to the present size
        m_start = statusKb(QCoreApplication::applicationPid(), "VmRSS:");
    }
    double riseMb() const
    {
        const long peak = statusKb(QCoreApplication::applicationPid(), "VmHWM:");
        return double(std::max(0L, peak - m_start)) / 1024.0;
    }

private:
    long m_start = 0;
};

// What the shown page's renderer holds now.
double rendererMb(f_Show& window)
{
    const qint64 renderer = widget<QWebEngineView>(window, "Web").page()->renderProcessPid();
    return double(statusKb(renderer, "VmRSS:")) / 1024.0;
}

struct Setup
{
    std::unique_ptr<sample::SampleBoards> boards;
    std::unique_ptr<f_Show> window;
};

Setup& setup()
{
    static Setup s;
    if (!s.window) {
        s.boards = sample::SampleBoards::start(SiteTable::defaults());
        s.window = std::make_unique<f_Show>(s.boards->sites());
        s.window->resize(1200, 850);
        s.window->show();
        waitFor([] { return !s.window->pageRoad().loader().Starting(); });
    }
    return s;
}

// Opens slot `slot` of the section and waits until its rewritten page is written.
double openBoardMs(f_Show& window, int slot)
{
    widget<QToolButton>(window, "chkOptions").setChecked(true);
    widget<QPushButton>(window, "optSection", Wood).click();
    widget<QRadioButton>(window, "optBoard", slot).click();
    const quint64 before = window.pageRoad().loader().generation();
    QElapsedTimer timer;
    timer.start();
    widget<QToolButton>(window, "cmdOpen").click();
    // The rewritten body has been written once the page's original, which the
    // write reads back, is kept beside it.
    const bool ok = waitFor(
        [&] { return window.pageRoad().loader().generation() > before && window.pageRoad().versions().available(); });
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return ok ? ms : -1;
}

void BM_SectionDigestAgainstSlowestBoard(benchmark::State& state)
{
    Setup& s = setup();
    f_Show& window = *s.window;
    const int boards = int(sections()[Wood].boards.size());
    double slowestSum = 0, digestSum = 0, boardPeakMax = 0, digestPeakMax = 0;
    double boardRenderer = 0, digestRenderer = 0;
    // One untimed round first: the first page of a run pays for the browser's start.
    for (int slot = 0; slot < boards; ++slot)
        (void)openBoardMs(window, slot);
    for (auto _ : state) {
        double slowest = 0;
        for (int slot = 0; slot < boards; ++slot) {
            const PeakMemory memory;
            const double ms = openBoardMs(window, slot);
            if (ms < 0) {
                state.SkipWithError("a board page was not rewritten");
                return;
            }
            slowest = std::max(slowest, ms);
            boardPeakMax = std::max(boardPeakMax, memory.riseMb());
            boardRenderer = std::max(boardRenderer, rendererMb(window));
        }

        widget<QToolButton>(window, "chkOptions").setChecked(true);
        widget<QPushButton>(window, "optSection", Wood).click();
        bool shown = false;
        const auto connection
            = QObject::connect(&window.digestCommands(), &DigestCommands::digestShown, [&] { shown = true; });
        const PeakMemory memory;
        QElapsedTimer timer;
        timer.start();
        widget<QPushButton>(window, "cmdDigest").click();
        const bool ok = waitFor([&] { return shown; });
        const double digestMs = double(timer.nsecsElapsed()) / 1e6;
        digestPeakMax = std::max(digestPeakMax, memory.riseMb());
        digestRenderer = std::max(digestRenderer, rendererMb(window));
        QObject::disconnect(connection);
        if (!ok) {
            state.SkipWithError("the digest was not shown");
            return;
        }
        state.SetIterationTime(digestMs / 1000.0);
        slowestSum += slowest;
        digestSum += digestMs;
    }
    const double n = double(state.iterations());
    state.counters["slowest_board_ms"] = slowestSum / n;
    state.counters["digest_ms"] = digestSum / n;
    state.counters["digest_vs_slowest"] = digestSum / slowestSum;
    state.counters["board_peak_MB"] = boardPeakMax;
    state.counters["digest_peak_MB"] = digestPeakMax;
    state.counters["memory_vs_board"] = boardPeakMax > 0 ? digestPeakMax / boardPeakMax : 0;
    state.counters["renderer_board_MB"] = boardRenderer;
    state.counters["renderer_digest_MB"] = digestRenderer;
}
BENCHMARK(BM_SectionDigestAgainstSlowestBoard)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    tuneHeapForLargePages();
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    prepareProcess();
    QApplication app(argc, argv);
    // Settings, archive and seen prints of their own, gone after the run.
    QTemporaryDir folder;
    QCoreApplication::setOrganizationName(QStringLiteral("NivaroBench"));
    QCoreApplication::setApplicationName(QStringLiteral("NivaroBench"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("NivaroBench"), QStringLiteral("NivaroBench"))
        .setValue(QStringLiteral("Archive/Folder"), QDir(folder.path()).filePath(QStringLiteral("archive")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    setup().window.reset();
    setup().boards.reset();
    benchmark::Shutdown();
    return 0;
}
