// What a user waits for: from pressing Open to the rewritten board page
// painted in the program's window, against a plain browser view painting the
// same page as it came and against the floor (the rewritten page served
// straight to a plain view), all by turns in the same run on pages served
// over loopback, at once or as a far board answers, twice: until the first screen is painted (the window: the
// rewritten first screen painted and the splash box gone; the plain view: its
// first contentful paint) and until the whole page is painted. Also the
// longest stall of the interface thread (the lag of a 10 ms heartbeat) while
// the window works on the page.
//
// Run it on a display (or QT_QPA_PLATFORM=offscreen, the default here).

#include "app/PagePreviewView.h"
#include "app/PageRoad.h"
#include "app/Startup.h"
#include "app/WebEngineBrowser.h"
#include "app/f_Show.h"
#include "catalogue/BoardSelection.h"
#include "common/Alternation.h"
#include "common/Heartbeat.h"
#include "common/WindowBenchMain.h"
#include "loading/PageLoader.h"
#include "loading/PagePreview.h"
#include "loading/ShownPageIntegration.h"
#include "support/FindWidget.h"
#include "support/GeneratedPages.h"
#include "support/LoopbackServer.h"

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
#include <algorithm>
#include <benchmark/benchmark.h>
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
const QString FirstPaintObserver
    = QStringLiteral("try { new PerformanceObserver(function (list) {"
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

// Lets what a load left running end (the window reads back the body its
// write replaced, a renderer frees the page before) before the next is
// timed: half a second of events.
void settle()
{
    (void)waitUntil([] { return false; }, 500);
}

struct Stage
{
    LoopbackServer server;
    SiteTable sites = SiteTable::defaults();
    std::unique_ptr<f_Show> window;
    ShownPageIntegration* integration = nullptr;
    std::unique_ptr<QWebEngineProfile> plainProfile;
    std::unique_ptr<QWebEngineView> plain;
    bool ready = false;

    ~Stage()
    {
        plain.reset();
        plainProfile.reset();
    }

    Stage()
    {
        if (!sites.setBaseAddress(SiteKind::ZBookHost, server.base()))
            return;
        window = bench::windowOnBoard(sites, SiteKind::ZBookHost);
        if (!window)
            return;
        integration = window->findChild<ShownPageIntegration*>();
        // A profile of its own gives the plain view renderers of its own: one
        // shared with the window would hold its page up behind the window's
        // (at 5 MB its first paint came after 1.6 s instead of 0.16 s).
        plainProfile = std::make_unique<QWebEngineProfile>();
        plain = std::make_unique<QWebEngineView>();
        plain->setPage(new QWebEnginePage(plainProfile.get(), plain.get()));
        plain->resize(widget<QWebEngineView>(*window, "Web").size());
        QWebEngineScript observer;
        observer.setSourceCode(FirstPaintObserver);
        observer.setInjectionPoint(QWebEngineScript::DocumentCreation);
        observer.setWorldId(QWebEngineScript::MainWorld);
        observer.setRunsOnSubFrames(false);
        plain->page()->scripts().insert(observer);
        ready = integration != nullptr;
    }

    // Of the last openInWindow, from its start: when the rewritten body was
    // in the page whole, and when its first screen was painted with the
    // splash box gone.
    qint64 lastWrittenAfter = 0;
    qint64 lastFirstScreenAfter = 0;
    qint64 lastUncoveredAfter = 0;
    // The first ads on screen: the preview painted while the page still
    // downloads, or else the rewritten first screen.
    qint64 lastFirstAdsAfter = 0;
    // Of the last openPlain: its first contentful paint, from its start.
    qint64 lastPlainFirstAfter = 0;

    // Open in the window, until the whole rewritten page is painted and the
    // splash box is gone; nanoseconds, or -1.
    qint64 openInWindow()
    {
        bool written = false;
        qint64 writtenAt = 0;
        const quint64 before = window->pageRoad().loader().generation();
        auto connection = QObject::connect(integration, &ShownPageIntegration::finished, window.get(),
            [&](quint64 generation, const IntegrationOutcome& outcome) {
                if (generation > before && outcome.body && !written) {
                    written = true;
                    writtenAt = g_clock.nsecsElapsed();
                    widget<QWebEngineView>(*window, "Web").page()->runJavaScript(PaintProbe);
                }
            });
        qint64 uncoveredAt = 0;
        auto uncovered = QObject::connect(
            &window->pageRoad().loader(), &PageLoader::loadingChanged, window.get(), [&](bool loading) {
                if (!loading && uncoveredAt == 0) {
                    uncoveredAt = g_clock.nsecsElapsed();
                    widget<QWebEngineView>(*window, "Web").page()->runJavaScript(FirstScreenProbe);
                }
            });
        qint64 previewAt = 0;
        auto previewed
            = QObject::connect(&window->pageRoad().previewView(), &PagePreviewView::painted, window.get(), [&] {
                  if (previewAt == 0)
                      previewAt = g_clock.nsecsElapsed();
              });
        g_paintedAt = 0;
        g_firstAt = 0;
        const qint64 start = g_clock.nsecsElapsed();
        widget<QToolButton>(*window, "cmdOpen").click();
        const bool done = waitUntil([&] {
            return written && g_paintedAt > start && g_firstAt > start && uncoveredAt > start
                && !window->pageRoad().loader().Loading();
        });
        // The page painted and the splash box gone: the later is what the user waited for.
        const qint64 end = std::max(g_paintedAt, uncoveredAt);
        QObject::disconnect(connection);
        QObject::disconnect(uncovered);
        QObject::disconnect(previewed);
        lastWrittenAfter = writtenAt - start;
        lastFirstScreenAfter = std::max(g_firstAt, uncoveredAt) - start;
        lastFirstAdsAfter
            = previewAt > start ? std::min(previewAt - start, lastFirstScreenAfter) : lastFirstScreenAfter;
        lastUncoveredAfter = uncoveredAt - start;
        return done ? end - start : -1;
    }

    // One open in the window after a pause, with its preview of a page
    // still coming in or without it (as the window was before it had one),
    // and the interface thread's longest stall meanwhile.
    struct WindowRun
    {
        qint64 ns = -1;
        qint64 writtenNs = 0, firstNs = 0, uncoveredNs = 0, firstAdsNs = 0;
        double stallMs = 0;
    };
    WindowRun openWindow(bool preview, bench::Heartbeat& heartbeat)
    {
        settle();
        window->pageRoad().preview().setEnabled(preview);
        heartbeat.start();
        WindowRun run;
        run.ns = openInWindow();
        run.stallMs = heartbeat.stopMs();
        window->pageRoad().preview().setEnabled(true);
        run.writtenNs = lastWrittenAfter;
        run.firstNs = lastFirstScreenAfter;
        run.uncoveredNs = lastUncoveredAfter;
        run.firstAdsNs = lastFirstAdsAfter;
        return run;
    }

    // A page in a plain view (the board's page as it came, or the floor:
    // the window's rewritten page served as it is), until it is painted
    // whole. The plain view is shown only meanwhile: composing it with the
    // window would count in the window's stalls.
    qint64 openPlain(const QString& path = QStringLiteral("cgi-bin/zbook/plain"))
    {
        plain->show();
        bool loaded = false;
        auto connection = QObject::connect(plain.get(), &QWebEngineView::loadFinished, plain.get(), [&](bool) {
            loaded = true;
            plain->page()->runJavaScript(PaintProbe);
        });
        g_paintedAt = 0;
        g_firstAt = 0;
        const qint64 start = g_clock.nsecsElapsed();
        plain->setUrl(QUrl(server.base() + path));
        const bool done = waitUntil([&] { return loaded && g_paintedAt > start && g_firstAt > start; });
        QObject::disconnect(connection);
        lastPlainFirstAfter = g_firstAt - start;
        plain->setUrl(QUrl(QStringLiteral("about:blank")));
        (void)waitUntil([&] { return plain->url() == QUrl(QStringLiteral("about:blank")); }, 5000);
        plain->hide();
        return done ? g_paintedAt - start : -1;
    }

    // The page the window shows now, as markup.
    QByteArray shownPage()
    {
        QByteArray markup;
        bool answered = false;
        widget<QWebEngineView>(*window, "Web")
            .page()
            ->runJavaScript(QStringLiteral("'<!DOCTYPE html>' + document.documentElement.outerHTML"),
                QWebEngineScript::MainWorld, [&](const QVariant& value) {
                    markup = value.toString().toUtf8();
                    answered = true;
                });
        (void)waitUntil([&] { return answered; }, 30000);
        return markup;
    }
};

Stage* g_stage = nullptr;

// How a board's answer travels: at once, or as from a far board (the first
// byte after a delay, then at a rate).
struct Network
{
    int firstByteMs = 0;
    qint64 bytesPerSecond = 0;
};
constexpr Network Near {};
constexpr Network Far { 100, 1 << 20 };
constexpr Network Slow { 300, 250 * 1024 };

LoopbackServer::Answer fromOrigin(QByteArray page, Network network)
{
    LoopbackServer::Answer answer = LoopbackServer::utf8Page(std::move(page));
    answer.firstByteMs = network.firstByteMs;
    answer.bytesPerSecond = network.bytesPerSecond;
    return answer;
}
LoopbackServer::Answer fromOrigin(QByteArray page, bool slowed)
{
    return fromOrigin(std::move(page), slowed ? Far : Near);
}

void WindowAgainstPlainView(benchmark::State& state)
{
    Stage& stage = *g_stage;
    if (!stage.ready) {
        state.SkipWithError("the window did not start");
        return;
    }
    const qsizetype characters = qsizetype(state.range(0)) * 1024;
    const bool cover = state.range(1) != 0;
    const bool slowed = state.range(2) != 0;
    stage.window->pageRoad().browser().setCoverPages(cover);
    // The generated page is UTF-8 with Cyrillic text: bytes, not characters, count.
    QString page = generated::page(SiteKind::ZBookHost, characters);
    const QByteArray bytes = page.toUtf8();
    stage.server.setAnswer(fromOrigin(bytes, slowed));
    // The floor: the window's rewritten page, served straight to a plain
    // view from the same origin, is what any road to it costs at least.
    // Taken from the window's first run.
    QByteArray floorPage;
    const QByteArray floorPath = "/cgi-bin/zbook/floor";
    // Once before the timed runs, so that each of them finds the board's
    // ads seen before (the first visit marks every ad new), as the floor
    // taken from the first one shows them.
    if (stage.openInWindow() < 0) {
        state.SkipWithError("the window did not paint the page within a minute");
        return;
    }
    bench::Heartbeat heartbeat;
    std::vector<double> window, plain, written, first, uncovered, plainFirst, floor, floorFirst, before, firstAds;
    double stallMs = 0, plainStallMs = 0;
    int iteration = 0;
    for (auto _ : state) {
        // The plain view's own stalls are the browser engine's work on this
        // thread, which the window cannot avoid either.
        settle();
        heartbeat.start();
        const qint64 plainNs = stage.openPlain();
        plainStallMs = std::max(plainStallMs, heartbeat.stopMs());
        const qint64 plainFirstNs = stage.lastPlainFirstAfter;
        // The window with and without its preview, which goes first changing
        // from one iteration to the next: what a run leaves behind (a
        // renderer freeing a page, the kernel taking back memory) falls on
        // each alike.
        const bool previewFirst = iteration++ % 2 == 0;
        const Stage::WindowRun earlier = stage.openWindow(previewFirst, heartbeat);
        const Stage::WindowRun later
            = earlier.ns < 0 ? Stage::WindowRun {} : stage.openWindow(!previewFirst, heartbeat);
        const Stage::WindowRun& shown = previewFirst ? earlier : later;
        const Stage::WindowRun& unshown = previewFirst ? later : earlier;
        if (plainNs < 0 || shown.ns < 0 || unshown.ns < 0) {
            state.SkipWithError(plainNs < 0 ? "the plain view did not paint the page within a minute"
                    : stage.window->pageRoad().browser().renderersEnded() > 0
                    ? "the window ended a renderer that did not answer"
                    : "the window did not paint the page within a minute");
            return;
        }
        if (floorPage.isEmpty()) {
            floorPage = stage.shownPage();
            stage.server.route(floorPath, fromOrigin(floorPage, slowed));
        }
        settle();
        const qint64 floorNs = stage.openPlain(QString::fromLatin1(floorPath.mid(1)));
        if (floorNs < 0) {
            state.SkipWithError("the plain view did not paint the rewritten page within a minute");
            return;
        }
        before.push_back(double(unshown.ns));
        firstAds.push_back(double(shown.firstAdsNs));
        state.SetIterationTime(double(shown.ns) / 1e9);
        window.push_back(double(shown.ns));
        written.push_back(double(shown.writtenNs));
        first.push_back(double(shown.firstNs));
        uncovered.push_back(double(shown.uncoveredNs));
        plain.push_back(double(plainNs));
        plainFirst.push_back(double(plainFirstNs));
        floor.push_back(double(floorNs));
        floorFirst.push_back(double(stage.lastPlainFirstAfter));
        stallMs = std::max(stallMs, shown.stallMs);
    }
    using bench::median;
    const auto ms = [](const std::vector<double>& ns) { return median(ns) / 1e6; };
    state.counters["page_bytes"] = double(bytes.size());
    state.counters["floor_bytes"] = double(floorPage.size());
    // The first screen: the rewritten one painted, the splash box gone,
    // against the plain view's first contentful paint, and against the
    // floor's.
    state.counters["first_ms"] = ms(first);
    state.counters["plain_first_ms"] = ms(plainFirst);
    state.counters["first/plain_first"] = median(first) / median(plainFirst);
    // The first ads on screen, shown while the rest downloads or with the
    // rewritten first screen.
    state.counters["first_ads_ms"] = ms(firstAds);
    state.counters["first_ads/plain_first"] = median(firstAds) / median(plainFirst);
    state.counters["floor_first_ms"] = ms(floorFirst);
    state.counters["first/floor_first"] = median(first) / median(floorFirst);
    // Of that, Open until the first piece is in the page and the splash box
    // gone (download under the cover, page read, parse, rule, marks, the
    // first piece's write), against the plain view's whole time.
    state.counters["shown_ms"] = ms(uncovered);
    state.counters["shown/plain"] = median(uncovered) / median(plain);
    // The whole page painted: the window, the plain view, the floor.
    state.counters["window_ms"] = ms(window);
    state.counters["plain_ms"] = ms(plain);
    state.counters["window/plain"] = median(window) / median(plain);
    state.counters["floor_ms"] = ms(floor);
    state.counters["window/floor"] = median(window) / median(floor);
    state.counters["before_ms"] = ms(before);
    state.counters["window/before"] = median(window) / median(before);
    // Where the window's time goes: Open until the rewritten body is in the
    // page whole (download under the cover, page read, parse, rule, marks,
    // write-back), against the plain view.
    state.counters["written_ms"] = ms(written);
    state.counters["written/plain"] = median(written) / median(plain);
    state.counters["stall_max_ms"] = stallMs;
    state.counters["plain_stall_max_ms"] = plainStallMs;
}

// Characters of the page in KiB (about 0.5 and 5 MB of UTF-8: page_bytes
// says), whether documents start covered (the program's way) or are laid out
// as they load, and whether the board answers at once or as a far one does.
// Each iteration runs the plain view, the window with and without its
// preview of a page still coming in (which of the two goes first changes
// from one iteration to the next), and the floor.
BENCHMARK(WindowAgainstPlainView)
    ->ArgsProduct({ { 380, 3800 }, { 1, 0 }, { 0, 1 } })
    ->ArgNames({ "KiB", "cover", "slowed" })
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// A board reached over a real network, its page shown while it downloads:
// the first ads on screen (the preview painted, or the rewritten first screen
// where there is none) against the plain view's first contentful paint, and
// the whole rewritten page against the plain view's whole page; by turns, in
// each iteration, the plain view, the window as it shows pages in part and
// the window as it did before (the whole page awaited).
void PreviewAgainstPlainView(benchmark::State& state)
{
    Stage& stage = *g_stage;
    if (!stage.ready) {
        state.SkipWithError("the window did not start");
        return;
    }
    const qsizetype characters = qsizetype(state.range(0)) * 1024;
    const Network network = state.range(1) == 0 ? Far : Slow;
    stage.window->pageRoad().browser().setCoverPages(true);
    const QByteArray bytes = generated::page(SiteKind::ZBookHost, characters).toUtf8();
    stage.server.setAnswer(fromOrigin(bytes, network));
    // Once before the timed runs, so that each finds the ads seen before.
    if (stage.openInWindow() < 0) {
        state.SkipWithError("the window did not paint the page within a minute");
        return;
    }
    bench::Heartbeat heartbeat;
    std::vector<double> firstAds, whole, before, beforeFirst, plain, plainFirst;
    double stallMs = 0;
    int previewed = 0;
    int iteration = 0;
    for (auto _ : state) {
        settle();
        const qint64 plainNs = stage.openPlain();
        const qint64 plainFirstNs = stage.lastPlainFirstAfter;
        // Which of the window's two runs goes first changes from one
        // iteration to the next.
        const bool previewFirst = iteration++ % 2 == 0;
        const Stage::WindowRun earlier = stage.openWindow(previewFirst, heartbeat);
        const Stage::WindowRun later = stage.openWindow(!previewFirst, heartbeat);
        const Stage::WindowRun& shown = previewFirst ? earlier : later;
        const Stage::WindowRun& unshown = previewFirst ? later : earlier;
        if (plainNs < 0 || shown.ns < 0 || unshown.ns < 0) {
            state.SkipWithError("a page was not painted within a minute");
            return;
        }
        stallMs = std::max(stallMs, shown.stallMs);
        if (shown.firstAdsNs < shown.firstNs)
            ++previewed;
        state.SetIterationTime(double(shown.firstAdsNs) / 1e9);
        firstAds.push_back(double(shown.firstAdsNs));
        whole.push_back(double(shown.ns));
        before.push_back(double(unshown.ns));
        beforeFirst.push_back(double(unshown.firstNs));
        plain.push_back(double(plainNs));
        plainFirst.push_back(double(plainFirstNs));
    }
    using bench::median;
    const auto ms = [](const std::vector<double>& ns) { return median(ns) / 1e6; };
    state.counters["page_bytes"] = double(bytes.size());
    state.counters["previewed_runs"] = previewed;
    state.counters["first_ads_ms"] = ms(firstAds);
    state.counters["plain_first_ms"] = ms(plainFirst);
    state.counters["first_ads/plain_first"] = median(firstAds) / median(plainFirst);
    state.counters["before_first_ms"] = ms(beforeFirst);
    state.counters["window_ms"] = ms(whole);
    state.counters["plain_ms"] = ms(plain);
    state.counters["window/plain"] = median(whole) / median(plain);
    state.counters["before_ms"] = ms(before);
    state.counters["window/before"] = median(whole) / median(before);
    state.counters["stall_max_ms"] = stallMs;
}

// Characters of the page in KiB (about 0.3 and 1 MB of UTF-8: page_bytes
// says); the network: 0 for 100 ms then 1 MB/s, 1 for 300 ms then 250 KB/s.
BENCHMARK(PreviewAgainstPlainView)
    ->ArgsProduct({ { 190, 640 }, { 0, 1 } })
    ->ArgNames({ "KiB", "network" })
    ->UseManualTime()
    ->Iterations(5)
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
