// Pages made to be hard on a browser, opened in the real window from a board
// address: each ends on the rewritten page, the page as loaded with the
// time-limit notice, or the error page (never for a big page a plain browser
// shows), the loading state ends, and the next Open works. One window serves
// every case.

#include "app/PageRoad.h"
#include "app/WebEngineBrowser.h"
#include "app/f_Show.h"
#include "catalogue/BoardSelection.h"
#include "loading/PageLoader.h"
#include "loading/ShownPageIntegration.h"
#include "support/EventLoopWait.h"
#include "support/FindWidget.h"
#include "support/HostilePageMarkup.h"
#include "support/LoopbackServer.h"
#include "support/WebViewSync.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace nivaro;

namespace {

// The page's answer to `script` within `ms`, waited for as the program
// waits; `answered` tells an answer from a time-out, or from a renderer that
// the window ended meanwhile.
QVariant evaluate(f_Show& window, const QString& script, int ms, bool* answered)
{
    const int ended = window.pageRoad().browser().renderersEnded();
    // A new load (the error page's) drops the question.
    return evaluateJavaScriptWith(widget<QWebEngineView>(window, "Web"), script, answered, [&](const auto& done) {
        (void)waitAwake(
            [&] {
                return done() || window.pageRoad().browser().renderersEnded() != ended
                    || window.pageRoad().loader().Loading();
            },
            ms);
    });
}

// A file that cannot be opened gives an empty string and no failure at this point.
std::string fixture(const char* name)
{
    QFile file(QStringLiteral(NIVARO_FIXTURES "/pages/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// None covers a window that is still loading, a page that did not answer and a page that matches
// no known ending. open() therefore keeps polling until it sees something else.
enum class Outcome { None, Rewritten, TimeLimitNotice, ErrorPage };

const char* name(Outcome outcome)
{
    switch (outcome) {
    case Outcome::None:
        return "none";
    case Outcome::Rewritten:
        return "rewritten";
    case Outcome::TimeLimitNotice:
        return "time-limit notice";
    case Outcome::ErrorPage:
        return "error page";
    }
    return "";
}

class HostilePages : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<LoopbackServer>();
        SiteTable sites = SiteTable::defaults();
        if (!s_server->listening() || !sites.setBaseAddress(SiteKind::ZBookHost, s_server->base()))
            return;
        s_window = std::make_unique<f_Show>(sites);
        s_window->show();
        if (!QTest::qWaitForWindowExposed(s_window.get())
            || !QTest::qWaitFor([] { return !s_window->pageRoad().loader().Starting(); }, 20000)) {
            s_window.reset();
            return;
        }
        for (int i = 0; i < BoardSelection::slotCount(); ++i) {
            s_window->boards().clickBoard(i);
            if (sites.matches(SiteKind::ZBookHost, s_window->boards().SelectedBoardURL()))
                return;
        }
        s_window.reset();
    }
    static void TearDownTestSuite()
    {
        s_window.reset();
        s_server.reset();
    }
    void SetUp() override { ASSERT_TRUE(s_window) << "the window did not start on a ZBook board"; }

    f_Show& window() { return *s_window; }

    // What the window shows once its loading state has ended and its page
    // answers (reading the text lays the page out first).
    Outcome shown()
    {
        if (window().pageRoad().loader().Loading())
            return Outcome::None;
        bool answered = false;
        const QString body = evaluate(window(),
            QStringLiteral("document.body ? document.body.getAttribute('bgcolor') + '|' + "
                           "document.body.innerText.slice(0, 2000) : ''"),
            2000, &answered)
                                 .toString();
        if (!answered)
            return Outcome::None;
        if (body.contains(QStringLiteral("The page cannot be displayed")))
            return Outcome::ErrorPage;
        if (body.startsWith(QStringLiteral("#669999|")) && body.contains(window().boards().SelectedBoardCaption()))
            return Outcome::Rewritten;
        if (window().statusText() == parseTooSlowNotice(ShownPageIntegration::parseTimeLimitSetting()))
            return Outcome::TimeLimitNotice;
        return Outcome::None;
    }

    struct Times
    {
        qint64 afterRequest = -1;
        qint64 afterArrival = -1; // after the download's end
    };

    // Opens the board serving `page`; the outcome once the load has ended.
    Outcome open(std::string page, Times* times = nullptr)
    {
        s_server->setAnswer(LoopbackServer::utf8Page(QByteArray::fromStdString(std::move(page))));
        const int requests = s_server->pageRequests();
        QElapsedTimer clock;
        qint64 arrivedAt = -1;
        const QMetaObject::Connection arrival
            = QObject::connect(&widget<QWebEngineView>(window(), "Web"), &QWebEngineView::loadFinished, [&] {
                  if (arrivedAt < 0 && clock.isValid())
                      arrivedAt = clock.elapsed();
              });
        widget<QToolButton>(window(), "cmdOpen").click();
        if (!waitAwake([&] { return s_server->pageRequests() > requests; }, 20000))
            return Outcome::None;
        clock.start();
        Outcome outcome = Outcome::None;
        (void)waitAwake([&] { return (outcome = shown()) != Outcome::None; }, 60000);
        QObject::disconnect(arrival);
        if (times)
            *times = { clock.elapsed(), arrivedAt < 0 ? -1 : clock.elapsed() - arrivedAt };
        return outcome;
    }

    // A board page opened after a hostile one is rewritten as usual.
    void expectNextOpenWorks()
    {
        EXPECT_EQ(open(fixture("zbookhost.html")), Outcome::Rewritten);
        bool answered = false;
        const QString text = evaluate(window(), QStringLiteral("document.body.innerText"), 5000, &answered).toString();
        EXPECT_TRUE(text.contains(QStringLiteral("Иван Петров"))) << text.left(200).toStdString();
    }

    static std::unique_ptr<LoopbackServer> s_server;
    static std::unique_ptr<f_Show> s_window;
};

std::unique_ptr<LoopbackServer> HostilePages::s_server;
std::unique_ptr<f_Show> HostilePages::s_window;

TEST_F(HostilePages, EachEndsOnAnOutcomeTheUserCanSeeAndOpenWorksAfter)
{
    struct Case
    {
        const char* what;
        std::string page;
        // A page a plain browser shows in seconds is never worse off here:
        // rewritten, or shown as loaded past the time limit.
        bool shownByAPlainBrowser;
    };
    const std::vector<Case> cases = {
        { "100,000 nested elements", nestedElements(100000), false },
        { "8,000 unclosed inline tags", unclosedInlineTags(8000), false },
        { "a 20 MB page", bigBoardPage(20u << 20), true },
        { "a 50 MB page", bigBoardPage(50u << 20), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // How long the window leaves its events waiting, for the record.
        QElapsedTimer beat;
        qint64 longestLag = 0;
        QTimer heartbeat;
        heartbeat.setInterval(10);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] { longestLag = std::max(longestLag, beat.restart() - 10); });
        beat.start();
        heartbeat.start();
        Times times;
        const Outcome outcome = open(c.page, &times);
        heartbeat.stop();
        EXPECT_NE(outcome, Outcome::None) << "the window was still loading or its page did not answer";
        if (c.shownByAPlainBrowser) {
            EXPECT_NE(outcome, Outcome::ErrorPage);
        }
        EXPECT_FALSE(window().pageRoad().loader().Loading());
        EXPECT_FALSE(widget<QPlainTextEdit>(window(), "txtSplash").isVisible());
        std::printf("[ hostile  ] %s: %s, %lld ms after the request, %lld ms after the download's end, "
                    "events waited at most %lld ms\n",
            c.what, name(outcome), static_cast<long long>(times.afterRequest),
            static_cast<long long>(times.afterArrival), static_cast<long long>(longestLag));
        expectNextOpenWorks();
    }
}

TEST_F(HostilePages, StopDuringAHostilePageEndsTheLoadAndOpenWorksAfter)
{
    s_server->setAnswer(LoopbackServer::utf8Page(QByteArray::fromStdString(nestedElements(100000))));
    const int requests = s_server->pageRequests();
    widget<QToolButton>(window(), "cmdOpen").click();
    ASSERT_TRUE(waitAwake(
        [&] { return s_server->pageRequests() > requests && window().pageRoad().loader().Loading(); }, 20000));
    widget<QToolButton>(window(), "cmdStop").click();
    EXPECT_FALSE(window().pageRoad().loader().Loading());
    EXPECT_FALSE(widget<QPlainTextEdit>(window(), "txtSplash").isVisible());
    expectNextOpenWorks();
}

} // namespace

// A page that keeps its renderer busy in its own script once it is shown:
// the next Open ends that renderer at once and shows the new board in a
// fresh one, not an error about the old page.
TEST_F(HostilePages, TheNextOpenLeavesAPageBusyInItsScriptForTheNewBoard)
{
    ASSERT_EQ(open(fixture("zbookhost.html")), Outcome::Rewritten);
    // Once it is shown, the page's script loops for ever (started from here
    // rather than by the page's own timer, so that it begins after the show
    // however busy the machine is).
    bool answered = false;
    (void)evaluate(window(), QStringLiteral("setTimeout(function () { while (true) {} }, 0); 1"), 5000, &answered);
    ASSERT_TRUE(answered);
    (void)waitAwake(
        [&] {
            (void)evaluate(window(), QStringLiteral("1"), 500, &answered);
            return !answered;
        },
        20000);
    ASSERT_FALSE(answered) << "the page's loop did not begin";
    const int ended = window().pageRoad().browser().renderersEnded();
    expectNextOpenWorks();
    EXPECT_EQ(window().pageRoad().browser().renderersEnded(), ended + 1);
}

// A board page whose ads follow tens of thousands of nested elements is
// rewritten with its ads, as any other.
TEST_F(HostilePages, ABoardPageBehindDeepNestingShowsItsAds)
{
    // Far past the parser's bound on nesting, and well within what the
    // engine itself builds in a moment (its own parser looks through every
    // open element for each tag).
    constexpr int Depth = 10000;
    std::string page = fixture("zbookhost.html");
    const std::size_t body = page.find("<body");
    ASSERT_NE(body, std::string::npos);
    const std::size_t after = page.find('>', body) + 1;
    std::string nesting;
    for (int i = 0; i < Depth; ++i)
        nesting += "<div>";
    nesting += "x";
    for (int i = 0; i < Depth; ++i)
        nesting += "</div>";
    page.insert(after, nesting);
    ASSERT_EQ(open(page), Outcome::Rewritten);
    bool answered = false;
    const QString text = evaluate(window(), QStringLiteral("document.body.innerText"), 5000, &answered).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("Иван Петров"))) << text.left(200).toStdString();
}
