// Pages made to be hard on a browser (100,000 nested elements, 8,000
// unclosed inline tags, a 50 MB board page), opened in the program's window
// from a board address: the time from the request, and from the page's
// arrival (the end of its download), until the window shows its outcome (the
// rewritten page, the page as loaded, or the error page) laid out, and the
// interface thread's longest stall meanwhile (a 10 ms heartbeat's lag). The
// anchor, in the same run: a plain browser view loading the same page, its
// time to the end of the load (given up after a minute) and its own longest
// stall.
//
// Beside them, pages whose script works against the user (a dialog every
// 150 ms, a print request every second, a loop that never ends), opened,
// answered as a user would for three seconds (OK, the refusal once it is
// offered, Esc for the print dialog), then left for the next board with
// Open: the interface thread's longest stall throughout and the time until
// the next board is shown, against the same page without its script,
// alternating run by run.
//
// Run it on a display (or QT_QPA_PLATFORM=offscreen, the default here).

#include "app/PageRoad.h"
#include "app/WebEngineBrowser.h"
#include "app/f_Show.h"
#include "common/Heartbeat.h"
#include "common/WindowBenchMain.h"
#include "loading/PageLoader.h"
#include "support/EventLoopWait.h"
#include "support/FindWidget.h"
#include "support/HostilePageMarkup.h"
#include "support/LoopbackServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QPrintDialog>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <csignal>
#include <memory>
#include <sys/types.h>

using namespace nivaro;

namespace {

constexpr int PlainLimitMs = 60000;

// Reading the text lays the page out first.
const QString LaidOutProbe = QStringLiteral("document.body ? document.body.innerText.length : -1");

struct Stage
{
    LoopbackServer server;
    SiteTable sites = SiteTable::defaults();
    std::unique_ptr<f_Show> window;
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
        if (!server.listening() || !sites.setBaseAddress(SiteKind::ZBookHost, server.base()))
            return;
        window = bench::windowOnBoard(sites, SiteKind::ZBookHost);
        if (!window)
            return;
        // A profile of its own gives the plain view renderers of its own: a
        // renderer shared with the window would hold the window's page up
        // while it works on the plain view's.
        plainProfile = std::make_unique<QWebEngineProfile>();
        plain = std::make_unique<QWebEngineView>();
        plain->setPage(new QWebEnginePage(plainProfile.get(), plain.get()));
        plain->resize(widget<QWebEngineView>(*window, "Web").size());
        plain->show();
        ready = true;
    }

    struct Window
    {
        qint64 afterRequestNs = -1;
        qint64 afterArrivalNs = -1;
    };

    // Open in the window until its loading state has ended and the page it
    // shows answers, laid out.
    Window openInWindow()
    {
        QWebEngineView& view = widget<QWebEngineView>(*window, "Web");
        QElapsedTimer clock;
        qint64 arrivedAt = -1;
        const auto arrival = QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&] {
            if (arrivedAt < 0 && clock.isValid())
                arrivedAt = clock.nsecsElapsed();
        });
        const int requests = server.pageRequests();
        widget<QToolButton>(*window, "cmdOpen").click();
        Window times;
        if (waitAwake([&] { return server.pageRequests() > requests; }, 20000)) {
            clock.start();
            // The probe's answer is awaited by the bench's own loop, not by a
            // loop nested in one of its events: there the window's next
            // repaint would run before the heartbeat's tick that is due, a
            // wait that input to the window does not have.
            bool shown = false;
            while (!shown && clock.elapsed() < 60000) {
                if (!waitAwake([&] { return !window->pageRoad().loader().Loading(); }, int(60000 - clock.elapsed())))
                    break;
                const int ended = window->pageRoad().browser().renderersEnded();
                auto answered = std::make_shared<bool>(false);
                view.page()->runJavaScript(LaidOutProbe, [answered](const QVariant&) { *answered = true; });
                (void)waitAwake(
                    [&] {
                        return *answered || window->pageRoad().browser().renderersEnded() != ended
                            || window->pageRoad().loader().Loading();
                    },
                    int(std::max<qint64>(1, 60000 - clock.elapsed())));
                shown = *answered;
            }
            if (shown) {
                times.afterRequestNs = clock.nsecsElapsed();
                times.afterArrivalNs = arrivedAt < 0 ? -1 : times.afterRequestNs - arrivedAt;
            }
        }
        QObject::disconnect(arrival);
        return times;
    }

    // The same page in a plain view, until its load ends; -1 past the
    // limit. Its renderer is ended after, or it would go on laying the page
    // out beside the window's work, for minutes with some of these pages.
    qint64 openPlain()
    {
        bool loaded = false;
        const auto connection
            = QObject::connect(plain.get(), &QWebEngineView::loadFinished, plain.get(), [&] { loaded = true; });
        QElapsedTimer clock;
        clock.start();
        plain->setUrl(QUrl(server.base() + QStringLiteral("cgi-bin/zbook/plain")));
        const bool done = waitAwake([&] { return loaded; }, PlainLimitMs);
        const qint64 ns = clock.nsecsElapsed();
        QObject::disconnect(connection);
        if (const qint64 pid = plain->page()->renderProcessPid(); pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        (void)waitAwake([&] { return plain->page()->renderProcessPid() <= 0; }, 20000);
        return done ? ns : -1;
    }
};

Stage* g_stage = nullptr;

std::string hostilePage(int which)
{
    switch (which) {
    case 0:
        return nestedElements(100000);
    case 1:
        return unclosedInlineTags(8000);
    default:
        return bigBoardPage(size_t(50) << 20);
    }
}

void HostilePageInTheWindow(benchmark::State& state)
{
    Stage& stage = *g_stage;
    if (!stage.ready) {
        state.SkipWithError("the window did not start");
        return;
    }
    stage.server.setAnswer(LoopbackServer::utf8Page(QByteArray::fromStdString(hostilePage(int(state.range(0))))));
    bench::Heartbeat heartbeat;
    double requestMs = 0, arrivalMs = 0, stallMs = 0, plainMs = 0, plainStallMs = 0;
    int runs = 0, plainEnded = 0;
    const int endedBefore = stage.window->pageRoad().browser().renderersEnded();
    for (auto _ : state) {
        heartbeat.start();
        const qint64 plain = stage.openPlain();
        plainStallMs = std::max(plainStallMs, heartbeat.stopMs());
        heartbeat.start();
        const Stage::Window window = stage.openInWindow();
        stallMs = std::max(stallMs, heartbeat.stopMs());
        if (window.afterRequestNs < 0) {
            state.SkipWithError("the window did not show an outcome within a minute");
            return;
        }
        state.SetIterationTime(double(window.afterRequestNs) / 1e9);
        requestMs += double(window.afterRequestNs) / 1e6;
        arrivalMs += double(window.afterArrivalNs) / 1e6;
        if (plain < 0)
            ++plainEnded;
        else
            plainMs += double(plain) / 1e6;
        ++runs;
    }
    state.counters["after_request_ms"] = requestMs / runs;
    state.counters["after_arrival_ms"] = arrivalMs / runs;
    state.counters["stall_max_ms"] = stallMs;
    state.counters["renderers_ended"] = stage.window->pageRoad().browser().renderersEnded() - endedBefore;
    // The plain view's load: its time where it ended within the limit, and
    // how many times it did not.
    state.counters["plain_load_ms"] = runs > plainEnded ? plainMs / (runs - plainEnded) : -1;
    state.counters["plain_over_limit"] = plainEnded;
    state.counters["plain_stall_max_ms"] = plainStallMs;
}

// 0: 100,000 nested elements, 1: 8,000 unclosed inline tags, 2: a 50 MB page.
BENCHMARK(HostilePageInTheWindow)
    ->DenseRange(0, 2)
    ->ArgName("page")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The page's script, as the page's own timers run it; empty for the calm
// page it is measured against.
QByteArray scriptedPage(int which, bool hostile)
{
    static const char* const scripts[] = {
        "setInterval(function () { alert('Купите!'); }, 150);",
        "setInterval(function () { window.print(); }, 1000);",
        "setTimeout(function () { while (true) {} }, 300);",
    };
    return QByteArray("<html><head><title>Доска</title></head><body><table><tr><td>Объявление</td></tr></table>")
        + (hostile ? QByteArray("<script>") + scripts[which] + "</script>" : QByteArray()) + "</body></html>";
}

// A user's answers to whatever the page raises: OK to its messages, taking
// the refusal once offered, Esc to a print dialog; counted.
class UserAnswers
{
public:
    UserAnswers()
    {
        m_look.setInterval(50);
        QObject::connect(&m_look, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(top);
                if (!dialog || !dialog->isVisible() || m_answered.contains(dialog))
                    continue;
                m_answered.append(dialog);
                ++shown;
                if (qobject_cast<QPrintDialog*>(dialog)) {
                    dialog->reject();
                    continue;
                }
                if (auto* refuse = dialog->findChild<QCheckBox*>())
                    refuse->setChecked(true);
                dialog->accept();
            }
        });
        m_look.start();
    }
    int shown = 0;

private:
    QTimer m_look;
    QList<QPointer<QDialog>> m_answered;
};

void HostileScriptInTheWindow(benchmark::State& state)
{
    Stage& stage = *g_stage;
    if (!stage.ready) {
        state.SkipWithError("the window did not start");
        return;
    }
    const int which = int(state.range(0));
    f_Show& window = *stage.window;
    QWebEngineView& view = widget<QWebEngineView>(window, "Web");
    // The board is opened again for the next page: only its site is served.
    const QUrl wanted(window.boards().SelectedBoardURL());
    bench::Heartbeat heartbeat;
    double stall[2] = {}, nextOpenMs[2] = {};
    int runs[2] = {}, dialogs[2] = {};
    for (auto _ : state) {
        for (const bool hostile : { true, false }) {
            stage.server.setAnswer(LoopbackServer::utf8Page(scriptedPage(which, hostile)));
            heartbeat.start();
            UserAnswers answers;
            stage.openInWindow();
            // Three seconds of the page's script, answered as it comes.
            QElapsedTimer clock;
            clock.start();
            (void)waitAwake([&] { return clock.elapsed() >= 3000; }, 4000);
            // Then the next page, served as an ordinary one.
            stage.server.setAnswer(LoopbackServer::utf8Page(scriptedPage(which, false)));
            const int requests = stage.server.pageRequests();
            clock.restart();
            widget<QToolButton>(window, "cmdOpen").click();
            const bool opened = waitAwake(
                [&] {
                    return stage.server.pageRequests() > requests && view.url() == wanted
                        && !window.pageRoad().loader().Loading();
                },
                30000);
            const double openMs = double(clock.nsecsElapsed()) / 1e6;
            stall[hostile] = std::max(stall[hostile], heartbeat.stopMs());
            if (!opened) {
                state.SkipWithError("the next board was not shown within 30 s");
                return;
            }
            nextOpenMs[hostile] += openMs;
            dialogs[hostile] += answers.shown;
            ++runs[hostile];
        }
    }
    state.counters["stall_max_ms"] = stall[1];
    state.counters["calm_stall_max_ms"] = stall[0];
    state.counters["next_open_ms"] = nextOpenMs[1] / runs[1];
    state.counters["calm_next_open_ms"] = nextOpenMs[0] / runs[0];
    state.counters["dialogs_per_run"] = double(dialogs[1]) / runs[1];
}

// 0: a dialog every 150 ms, 1: a print request every second, 2: a script
// that never ends.
BENCHMARK(HostileScriptInTheWindow)->DenseRange(0, 2)->ArgName("script")->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::windowBenchMain(argc, argv, [] {
        Stage stage;
        g_stage = &stage;
        benchmark::RunSpecifiedBenchmarks();
        g_stage = nullptr;
    });
}
