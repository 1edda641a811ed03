// What a user waits for: from pressing Open to the rewritten board page
// painted in the program's window, against a plain browser view painting the
// same page as it came, both measured in the same run on pages served over
// loopback, twice: until the first screen is painted (the window: the
// rewritten first screen painted and the splash box gone; the plain view: its
// first contentful paint) and until the whole page is painted. Also the
// longest stall of the interface thread (the lag of a 10 ms heartbeat) while
// the window works on the page.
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
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace nivaro;

namespace {

// The moments a page reports its painting through the console: the whole
// page, and its first screen.
qint64 g_paintedAt = 0;
qint64 g_firstAt = 0;
QElapsedTimer g_clock;
QtMessageHandler g_previousHandler = nullptr;

void catchPaintReports(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QStringLiteral("nivaro-bench-painted"))) {
        g_paintedAt = g_clock.nsecsElapsed();
        return;
    }
    if (message.contains(QStringLiteral("nivaro-bench-first"))) {
        if (g_firstAt == 0)
            g_firstAt = g_clock.nsecsElapsed();
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Two animation frames after it runs, the page has painted what it held.
QString paintProbe(const char* report)
{
    return QStringLiteral("requestAnimationFrame(function () { requestAnimationFrame(function () {"
                          " console.warn('%1'); }); }); true")
        .arg(QLatin1String(report));
}
const QString PaintProbe = paintProbe("nivaro-bench-painted");
const QString FirstScreenProbe = paintProbe("nivaro-bench-first");

// In the plain view, from the document's creation: its first contentful
// paint, as the browser reports it.
const QString FirstPaintObserver = QStringLiteral(
    "try { new PerformanceObserver(function (list) {"
    "  list.getEntries().forEach(function (e) {"
    "    if (e.name === 'first-contentful-paint') console.warn('nivaro-bench-first'); });"
    "}).observe({ type: 'paint', buffered: true }); } catch (e) {}");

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
        QWebEngineScript observer;
        observer.setSourceCode(FirstPaintObserver);
        observer.setInjectionPoint(QWebEngineScript::DocumentCreation);
        observer.setWorldId(QWebEngineScript::MainWorld);
        observer.setRunsOnSubFrames(false);
        plain->page()->scripts().insert(observer);
        plain->show();
        ready = integration != nullptr;
    }

    // Of the last openInWindow, from its start: when the rewritten body was
    // in the page whole, and when its first screen was painted with the
    // splash box gone.
    qint64 lastWrittenAfter = 0;
    qint64 lastFirstScreenAfter = 0;
    qint64 lastUncoveredAfter = 0;
    // Of the last openPlain: its first contentful paint, from its start.
    qint64 lastPlainFirstAfter = 0;

    // Open in the window, until the whole rewritten page is painted and the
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
                                              if (!loading && uncoveredAt == 0) {
                                                  uncoveredAt = g_clock.nsecsElapsed();
                                                  widget<QWebEngineView>(*window, "Web").page()->runJavaScript(
                                                      FirstScreenProbe);
                                              }
                                          });
        g_paintedAt = 0;
        g_firstAt = 0;
        const qint64 start = g_clock.nsecsElapsed();
        widget<QToolButton>(*window, "cmdOpen").click();
        const bool done = waitUntil([&] {
            return written && g_paintedAt > start && g_firstAt > start && uncoveredAt > start
                && !window->loader().Loading();
        });
        // The page painted and the splash box gone: the later is what the user waited for.
        const qint64 end = std::max(g_paintedAt, uncoveredAt);
        QObject::disconnect(connection);
        QObject::disconnect(uncovered);
        lastWrittenAfter = writtenAt - start;
        lastFirstScreenAfter = std::max(g_firstAt, uncoveredAt) - start;
        lastUncoveredAfter = uncoveredAt - start;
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
        g_firstAt = 0;
        const qint64 start = g_clock.nsecsElapsed();
        plain->setUrl(QUrl(server.base() + QStringLiteral("cgi-bin/zbook/plain")));
        const bool done = waitUntil([&] { return loaded && g_paintedAt > start && g_firstAt > start; });
        QObject::disconnect(connection);
        lastPlainFirstAfter = g_firstAt - start;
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
    // The generated page is UTF-8 with Cyrillic text: bytes, not characters, count.
    QString page = bench::generatedPage(SiteKind::ZBookHost, characters);
    const QByteArray bytes = page.toUtf8();
    stage.server.setAnswer(LoopbackServer::utf8Page(bytes));
    bench::Heartbeat heartbeat;
    double windowNs = 0, plainNs = 0, writtenNs = 0, firstNs = 0, uncoveredNs = 0, plainFirstNs = 0, stallMs = 0,
           plainStallMs = 0;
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
        firstNs += double(stage.lastFirstScreenAfter);
        uncoveredNs += double(stage.lastUncoveredAfter);
        plainNs += double(plain);
        plainFirstNs += double(stage.lastPlainFirstAfter);
        stallMs = std::max(stallMs, stall);
        ++runs;
    }
    state.counters["MB"] = double(bytes.size()) / (1024.0 * 1024.0);
    // The first screen: the rewritten one painted, the splash box gone,
    // against the plain view's first contentful paint.
    state.counters["first_ms"] = firstNs / runs / 1e6;
    state.counters["plain_first_ms"] = plainFirstNs / runs / 1e6;
    state.counters["first/plain_first"] = firstNs / plainFirstNs;
    // Of that, Open until the first piece is in the page and the splash box
    // gone (download under the cover, page read, parse, rule, marks, the
    // first piece's write), against the plain view's whole time.
    state.counters["shown_ms"] = uncoveredNs / runs / 1e6;
    state.counters["shown/plain"] = uncoveredNs / plainNs;
    // The whole page painted, both ways.
    state.counters["window_ms"] = windowNs / runs / 1e6;
    state.counters["plain_ms"] = plainNs / runs / 1e6;
    state.counters["window/plain"] = windowNs / plainNs;
    // Where the window's time goes: Open until the rewritten body is in the
    // page whole (download under the cover, page read, parse, rule, marks,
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
