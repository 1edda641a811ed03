// What a user waits for: from pressing Open to the rewritten board page
// painted in the program's window, against a plain browser view painting the
// same page as it came, both measured in the same run on pages served over
// loopback. Also the longest stall of the interface thread (the lag of a
// 10 ms heartbeat) while the window works on the page.
//
// Run it on a display (or QT_QPA_PLATFORM=offscreen, the default here).

#include "loading/PageLoader.h"
#include "app/Startup.h"
#include "app/WebEngineBrowser.h"
#include "app/f_Show.h"
#include "common/Heartbeat.h"
#include "common/WindowBenchMain.h"
#include "catalogue/BoardSelection.h"
#include "integration/GeneratedPages.h"
#include "loading/ShownPageIntegration.h"
#include "support/LoopbackServer.h"
#include "support/FindWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace nivaro;

namespace {

// The moment a page reports its painting through the console.
qint64 g_paintedAt = 0;
QElapsedTimer g_clock;
QtMessageHandler g_previousHandler = nullptr;

void catchPaintReports(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QStringLiteral("nivaro-bench-painted"))) {
        g_paintedAt = g_clock.nsecsElapsed();
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Two animation frames after it runs, the page has painted what it held.
const QString PaintProbe = QStringLiteral(
    "requestAnimationFrame(function () { requestAnimationFrame(function () {"
    " console.warn('nivaro-bench-painted'); }); }); true");

bool waitUntil(const std::function<bool()>& condition, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return condition();
}

struct Stage {
    LoopbackServer server;
    SiteTable sites = SiteTable::defaults();
    std::unique_ptr<f_Show> window;
    ShownPageIntegration* integration = nullptr;
    std::unique_ptr<QWebEngineView> plain;
    bool ready = false;

    Stage()
    {
        if (!sites.setBaseAddress(SiteKind::ZBookHost, server.base()))
            return;
        window = bench::windowOnBoard(sites, SiteKind::ZBookHost);
        if (!window)
            return;
        integration = window->findChild<ShownPageIntegration*>();
        plain = std::make_unique<QWebEngineView>();
        plain->resize(widget<QWebEngineView>(*window, "Web").size());
        plain->show();
        ready = integration != nullptr;
    }

    // When the write-back of the last openInWindow was answered, from its start.
    qint64 lastWrittenAfter = 0;

    // Open in the window, until the rewritten page is painted and the
    // splash box is gone; nanoseconds, or -1.
    qint64 openInWindow()
    {
        bool written = false;
        qint64 writtenAt = 0;
        const quint64 before = window->loader().generation();
        auto connection = QObject::connect(integration, &ShownPageIntegration::finished, window.get(),
                                           [&](quint64 generation, const IntegrationOutcome& outcome) {
                                               if (generation > before && outcome.body && !written) {
                                                   written = true;
                                                   writtenAt = g_clock.nsecsElapsed();
                                                   widget<QWebEngineView>(*window, "Web").page()->runJavaScript(PaintProbe);
                                               }
                                           });
        qint64 uncoveredAt = 0;
        auto uncovered = QObject::connect(&window->loader(), &PageLoader::loadingChanged, window.get(),
                                          [&](bool loading) {
                                              if (!loading)
                                                  uncoveredAt = g_clock.nsecsElapsed();
                                          });
        g_paintedAt = 0;
        const qint64 start = g_clock.nsecsElapsed();
        widget<QToolButton>(*window, "cmdOpen").click();
        const bool done = waitUntil([&] {
            return written && g_paintedAt > start && uncoveredAt > start && !window->loader().Loading();
        });
        // The page painted and the splash box gone: the later is what the user waited for.
        const qint64 end = std::max(g_paintedAt, uncoveredAt);
        QObject::disconnect(connection);
        QObject::disconnect(uncovered);
        lastWrittenAfter = writtenAt - start;
        return done ? end - start : -1;
    }

    // The same page in a plain view, until it is painted whole.
    qint64 openPlain()
    {
        bool loaded = false;
        auto connection = QObject::connect(plain.get(), &QWebEngineView::loadFinished, plain.get(), [&](bool) {
            loaded = true;
            plain->page()->runJavaScript(PaintProbe);
        });
        g_paintedAt = 0;
        const qint64 start = g_clock.nsecsElapsed();
        plain->setUrl(QUrl(server.base() + QStringLiteral("cgi-bin/zbook/plain")));
        const bool done = waitUntil([&] { return loaded && g_paintedAt > start; });
        QObject::disconnect(connection);
        return done ? g_paintedAt - start : -1;
    }
};

Stage* g_stage = nullptr;

void WindowAgainstPlainView(benchmark::State& state)
{
    Stage& stage = *g_stage;
    if (!stage.ready) {
        state.SkipWithError("the window did not start");
        return;
    }
    const qsizetype characters = qsizetype(state.range(0)) * 1024;
    const bool cover = state.range(1) != 0;
    stage.window->browser().setCoverPages(cover);
    // Uncovered, a big page keeps the renderer laying it out while it loads,
    // and the watchdog would end it: what is measured then is the layout.
    stage.window->browser().setAnswerLimit(cover ? std::chrono::milliseconds(4000) : std::chrono::minutes(1));
    // The generated page is UTF-8 with Cyrillic text: bytes, not characters, count.
    QString page = bench::generatedPage(SiteKind::ZBookHost, characters);
    const QByteArray bytes = page.toUtf8();
    stage.server.setAnswer(LoopbackServer::utf8Page(bytes));
    bench::Heartbeat heartbeat;
    double windowNs = 0, plainNs = 0, writtenNs = 0, stallMs = 0, plainStallMs = 0;
    int runs = 0;
    for (auto _ : state) {
        // The plain view's own stalls are the browser engine's work on this
        // thread, which the window cannot avoid either.
        heartbeat.start();
        const qint64 plain = stage.openPlain();
        plainStallMs = std::max(plainStallMs, heartbeat.stopMs());
        heartbeat.start();
        const qint64 window = stage.openInWindow();
        const double stall = heartbeat.stopMs();
        if (plain < 0 || window < 0) {
            state.SkipWithError(plain < 0 ? "the plain view did not paint the page within a minute"
                                : stage.window->browser().renderersEnded() > 0
                                    ? "the window ended a renderer that did not answer"
                                    : "the window did not paint the page within a minute");
            return;
        }
        state.SetIterationTime(double(window) / 1e9);
        windowNs += double(window);
        writtenNs += double(stage.lastWrittenAfter);
        plainNs += double(plain);
        stallMs = std::max(stallMs, stall);
        ++runs;
    }
    state.counters["MB"] = double(bytes.size()) / (1024.0 * 1024.0);
    state.counters["window_ms"] = windowNs / runs / 1e6;
    state.counters["plain_ms"] = plainNs / runs / 1e6;
    state.counters["window/plain"] = windowNs / plainNs;
    // Where the window's time goes: Open until the rewritten body is in the
    // page (download under the cover, page read, parse, rule, marks,
    // write-back), and from there until it is painted (the browser's style,
    // layout and paint of the rewritten page), each against the plain view.
    state.counters["written_ms"] = writtenNs / runs / 1e6;
    state.counters["written/plain"] = writtenNs / plainNs;
    state.counters["paint_after_write/plain"] = (windowNs - writtenNs) / plainNs;
    state.counters["stall_max_ms"] = stallMs;
    state.counters["plain_stall_max_ms"] = plainStallMs;
}

// Characters of the page in KiB (about 0.5 and 5 MB of UTF-8), and whether
// documents start covered (the program's way) or are laid out as they load.
BENCHMARK(WindowAgainstPlainView)
    ->ArgsProduct({ { 380, 3800 }, { 1, 0 } })
    ->ArgNames({ "KiB", "cover" })
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::windowBenchMain(argc, argv, [] {
        // The page's console warnings carry the paint reports.
        QLoggingCategory::setFilterRules(QStringLiteral("js.warning=true"));
        g_previousHandler = qInstallMessageHandler(catchPaintReports);
        g_clock.start();
        Stage stage;
        g_stage = &stage;
        benchmark::RunSpecifiedBenchmarks();
        g_stage = nullptr;
    });
}
