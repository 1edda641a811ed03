#include "loading/PageLoader.h"

#include "catalogue/BoardSelection.h"
#include "support/EventLoopWait.h"
#include "support/ProgramLog.h"
#include "support/RecordingSink.h"

#include <QLoggingCategory>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace nivaro;

namespace {

struct FakeBrowser final : PageBrowser
{
    QStringList log; // navigate/stop/back/request, in order
    std::optional<BrowserError> refuse;
    std::optional<bool> isBusy = false;
    quint64 window = 0;
    QList<quint64> requests;
    // When set, a page request is answered at once by this.
    std::function<void(quint64)> answer;

    std::optional<BrowserError> navigate(const QString& address) override
    {
        log << QStringLiteral("navigate ") + address;
        return refuse;
    }
    void stop() override { log << QStringLiteral("stop"); }
    void goBack() override { log << QStringLiteral("back"); }
    std::optional<bool> busy() const override { return isBusy; }
    void requestPage(quint64 generation) override
    {
        log << QStringLiteral("request");
        requests << generation;
        if (answer)
            answer(generation);
    }
    quint64 pageWindow() const override { return window; }
    int reveals = 0;
    void revealPage() override { ++reveals; }
};

struct FakeView final : LoadingView
{
    QStringList* log = nullptr;
    bool hourglass = false;
    QString splash;
    bool splashVisible = false;
    int progress = -1;
    bool progressVisible = false;
    int statusWidth = 9885;
    int barLeft = 45;
    bool timer = false;
    int focusMoves = 0;
    std::function<void()> pendingEvents;

    void setHourglass(bool on) override { hourglass = on; }
    void processPendingEvents() override
    {
        if (pendingEvents)
            pendingEvents();
    }
    void setSplashText(const QString& text) override { splash = text; }
    QString splashText() const override { return splash; }
    void setSplashVisible(bool visible) override { splashVisible = visible; }
    void setProgressWidth(int width) override { progress = width; }
    void setProgressVisible(bool visible) override { progressVisible = visible; }
    int statusInnerWidth() const override { return statusWidth; }
    int progressLeft() const override { return barLeft; }
    void setRecheckTimerEnabled(bool enabled) override { timer = enabled; }
    void focusToolbar() override { ++focusMoves; }
    void closeOptions() override { *log << QStringLiteral("close options"); }
};

struct PageLoaderTest : ::testing::Test
{
    BoardSelection boards { SiteTable::defaults() };
    FakeBrowser browser;
    FakeView view;
    RecordingSink sink;
    PageLoader loader { browser, view, boards };

    void SetUp() override
    {
        view.log = &browser.log;
        boards.ShowBoards();
        loader.setIntegrationSink(&sink);
    }

    // Answers every outstanding page request with a page.
    void answerRequests(const QString& markup = QStringLiteral("<html><body>x</body></html>"))
    {
        const QList<quint64> pending = std::exchange(browser.requests, {});
        for (quint64 generation : pending)
            loader.pageRead(generation, QStringLiteral("http://board/"), markup);
    }

    void expectIdle()
    {
        EXPECT_FALSE(loader.Loading());
        EXPECT_FALSE(view.hourglass);
        EXPECT_FALSE(view.splashVisible);
        EXPECT_FALSE(view.progressVisible);
        EXPECT_EQ(view.progress, 0);
        EXPECT_FALSE(view.timer);
    }
};

} // namespace

TEST_F(PageLoaderTest, DownloadBeginShowsTheWaitingNoticeAndStartsTheTimer)
{
    loader.setPageIntegrated(true);
    view.splash = QStringLiteral("old");
    // Events let in while the pointer turns see the previous page still integrated.
    bool integratedDuringEvents = false;
    view.pendingEvents = [&] { integratedDuringEvents = loader.PageIntegrated() && view.hourglass; };
    loader.DownloadBegin();
    EXPECT_TRUE(integratedDuringEvents);
    EXPECT_TRUE(loader.Loading());
    EXPECT_TRUE(view.hourglass);
    EXPECT_FALSE(loader.PageIntegrated());
    EXPECT_EQ(view.splash, QStringLiteral("Подождите пожалуйста. Идет загрузка ..."));
    EXPECT_TRUE(view.splashVisible);
    EXPECT_EQ(view.progress, 0);
    EXPECT_TRUE(view.progressVisible);
    EXPECT_TRUE(view.timer);
}

TEST_F(PageLoaderTest, EventsDuringStartUpChangeNothing)
{
    browser.window = 7;
    loader.setStarting(true);
    loader.DownloadBegin();
    loader.ProgressChange(50, 100);
    loader.ProgressChange(-1, 100);
    loader.DocumentComplete(PageLoader::Completed::TopLevel);
    EXPECT_FALSE(loader.Loading());
    EXPECT_FALSE(view.splashVisible);
    EXPECT_EQ(view.progress, -1);
    EXPECT_TRUE(browser.requests.isEmpty());
    EXPECT_EQ(loader.WIN(), 0u);
}

TEST_F(PageLoaderTest, ProgressWidthFollowsTheReportWithoutClamping)
{
    // The full bar: status width 9885 minus twice the bar's left 45.
    const int full = 9885 - 90;
    const struct
    {
        const char* name;
        std::int32_t progress, max;
        std::optional<int> width;
    } rows[] = {
        { "half", 500, 1000, 4898 }, // 4897.5 rounded
        { "complete", 1000, 1000, full },
        { "start", 0, 1000, 0 },
        { "above the maximum", 2000, 1000, 2 * full },
        { "hundredfold just fits", 21474836, 21474836, full },
        { "hundredfold overflows", 21474837, 100000000, 0 },
        { "largest progress", std::numeric_limits<std::int32_t>::max(), 1, 0 },
        { "negative is not applied", -5, 100, std::nullopt },
        { "negative maximum is not applied", 5, -100, std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PageLoader::progressWidth(row.progress, row.max, full), row.width);
    }

    loader.DownloadBegin();
    loader.ProgressChange(500, 1000);
    EXPECT_EQ(view.progress, 4898);
    loader.ProgressChange(-5, 1000); // not applied: the bar keeps its width
    EXPECT_EQ(view.progress, 4898);
    loader.ProgressChange(21474837, 100000000);
    EXPECT_EQ(view.progress, 0);
    loader.ProgressChange(10, 0); // no maximum: ignored
    EXPECT_EQ(view.progress, 0);
    EXPECT_TRUE(loader.Loading());
    EXPECT_TRUE(browser.requests.isEmpty());
}

TEST_F(PageLoaderTest, EndOfDownloadHandsOffOnceAndTopLevelCompletionSetsTheWindow)
{
    browser.window = 11;
    loader.DownloadBegin();
    loader.ProgressChange(-1, 100);
    EXPECT_EQ(browser.requests.size(), 1);
    // Until the hand-off has been answered the splash box covers the page;
    // the timer hands nothing off any more.
    EXPECT_TRUE(loader.Loading());
    EXPECT_TRUE(loader.endingLoad());
    EXPECT_TRUE(view.splashVisible);
    EXPECT_FALSE(view.timer);
    EXPECT_EQ(browser.reveals, 0);
    loader.RecheckPage();
    // The completion after the end of the download hands off no second time.
    loader.DocumentComplete(PageLoader::Completed::TopLevel);
    EXPECT_EQ(browser.requests.size(), 1);
    EXPECT_EQ(loader.WIN(), 11u);
    answerRequests();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].generation, loader.generation());
    EXPECT_EQ(sink.calls[0].address, QStringLiteral("http://board/"));
    // Integration was done with it at once: the load has ended, the page shown.
    expectIdle();
    EXPECT_EQ(browser.reveals, 1);
}

TEST_F(PageLoaderTest, TheEndOfALoadWaitsForIntegrationToBeDoneWithItsPage)
{
    loader.DownloadBegin();
    const quint64 generation = loader.generation();
    sink.busyWith = generation;
    loader.ProgressChange(-1, 100);
    answerRequests();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_TRUE(loader.Loading());
    EXPECT_TRUE(view.splashVisible);
    // Only the end of the current load's integration ends the loading state.
    loader.integrationEnded(generation + 1);
    EXPECT_TRUE(loader.Loading());
    loader.integrationEnded(generation);
    expectIdle();
    EXPECT_EQ(browser.reveals, 1);

    // An answer that cannot be integrated ends the load as well.
    loader.DownloadBegin();
    loader.DocumentComplete(PageLoader::Completed::TopLevel);
    answerRequests(QStringLiteral("[object]"));
    expectIdle();

    // Stop does not wait: the page as it came is shown with the notice.
    loader.DownloadBegin();
    sink.busyWith = loader.generation();
    loader.ProgressChange(-1, 100);
    answerRequests();
    EXPECT_TRUE(loader.Loading());
    loader.Stop();
    expectIdle();
    EXPECT_EQ(view.splash, QStringLiteral("Error during load."));
}

TEST_F(PageLoaderTest, ABrowserThatFailsEndsTheLoadAndItsAnswersAreStale)
{
    loader.DownloadBegin();
    const quint64 generation = loader.generation();
    sink.busyWith = generation;
    loader.ProgressChange(-1, 100);
    QStringList seen;
    view.pendingEvents = [&] { seen << (view.splashVisible ? view.splash : QString()); };
    loader.browserFailed();
    EXPECT_EQ(seen, QStringList { "Error during load." });
    expectIdle();
    // Whatever the failed page still answers belongs to no current load.
    answerRequests();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_GT(loader.generation(), generation);
}

TEST_F(PageLoaderTest, FrameCompletionEndsTheLoadButKeepsTheWindow)
{
    browser.window = 3;
    loader.DocumentComplete(PageLoader::Completed::TopLevel); // idle: only the window changes
    EXPECT_TRUE(browser.requests.isEmpty());
    EXPECT_EQ(loader.WIN(), 3u);

    browser.window = 4;
    loader.DownloadBegin();
    loader.DocumentComplete(PageLoader::Completed::Frame);
    EXPECT_EQ(browser.requests.size(), 1);
    EXPECT_EQ(loader.WIN(), 3u);
    answerRequests();
    expectIdle();
}

TEST_F(PageLoaderTest, StopHandsOffShowsTheFailureAndEnds)
{
    // While idle too: page integration leaves an integrated page alone.
    QStringList seen;
    view.pendingEvents = [&] { seen << (view.splashVisible ? view.splash : QString()); };
    loader.Stop();
    EXPECT_EQ(browser.log, (QStringList { "stop", "request" }));
    EXPECT_EQ(view.focusMoves, 1);
    // The notice is up while events run, and goes with the end of loading.
    EXPECT_EQ(seen, QStringList { "Error during load." });
    EXPECT_EQ(view.splash, QStringLiteral("Error during load."));
    expectIdle();
}

TEST_F(PageLoaderTest, OpenNavigatesToTheSelectedBoardAfterClosingTheOptions)
{
    boards.clickBoard(3);
    boards.clickSection(1); // slot 3 is now the CompanyBbs board
    loader.Open();
    ASSERT_EQ(browser.log.size(), 2);
    EXPECT_EQ(browser.log[0], QStringLiteral("close options"));
    EXPECT_EQ(browser.log[1], QStringLiteral("navigate ") + boards.slot(3).viewAddress);
    EXPECT_TRUE(boards.slot(3).viewAddress.endsWith(QStringLiteral("bbs/symet.shtml")));
    EXPECT_EQ(view.focusMoves, 1);
    // Loading begins with the browser's download, not with Open.
    EXPECT_FALSE(loader.Loading());
}

TEST_F(PageLoaderTest, OpenOnAHiddenSlotDoesNothing)
{
    boards.clickBoard(10);
    boards.clickSection(1); // slot 10 is hidden there but stays selected
    loader.Open();
    EXPECT_TRUE(browser.log.isEmpty());
    EXPECT_EQ(view.focusMoves, 1);
}

TEST_F(PageLoaderTest, OpenThatTheBrowserRefusesShowsTheErrorAndEnds)
{
    browser.refuse = BrowserError { -2146697214, QStringLiteral("Invalid URL") };
    QStringList seen;
    view.pendingEvents = [&] { seen << (view.splashVisible ? view.splash : QString()); };
    loader.Open();
    EXPECT_EQ(browser.log.last(), QStringLiteral("stop"));
    EXPECT_EQ(seen, QStringList { "-2146697214:Invalid URL" });
    expectIdle();
}

TEST_F(PageLoaderTest, BackGoesBackOnePage)
{
    loader.Back();
    EXPECT_EQ(browser.log, QStringList { "back" });
    EXPECT_EQ(view.focusMoves, 1);
}

TEST_F(PageLoaderTest, TimerHandsOffOnlyWhileTheBrowserIsIdle)
{
    loader.DownloadBegin();
    browser.isBusy = true;
    loader.RecheckPage();
    browser.isBusy = std::nullopt; // unreadable counts as busy
    loader.RecheckPage();
    EXPECT_TRUE(browser.requests.isEmpty());
    browser.isBusy = false;
    loader.RecheckPage();
    EXPECT_EQ(browser.requests.size(), 1);
    EXPECT_TRUE(loader.Loading()); // a tick does not end the load
}

TEST_F(PageLoaderTest, TickInsideATickDoesNothing)
{
    loader.DownloadBegin();
    // Integration lets events run while it works; a tick comes in then.
    browser.answer = [&](quint64 generation) {
        loader.pageRead(generation, QStringLiteral("http://board/"), QStringLiteral("<b>x</b>"));
    };
    sink.during = [&] { loader.processPendingEvents(); };
    view.pendingEvents = [&] { loader.RecheckPage(); };
    loader.RecheckPage();
    EXPECT_EQ(browser.requests.size(), 1);
    EXPECT_EQ(sink.calls.size(), 1);
    // Once it has returned, the next tick works again.
    view.pendingEvents = nullptr;
    loader.RecheckPage();
    EXPECT_EQ(browser.requests.size(), 2);
}

TEST_F(PageLoaderTest, UnusableAndStaleAnswersNeverReachIntegration)
{
    loader.DownloadBegin();
    const quint64 first = loader.generation();
    loader.pageRead(first, QStringLiteral("a"), QString());
    loader.pageRead(first, QStringLiteral("a"), QStringLiteral("[object]"));
    EXPECT_TRUE(sink.calls.isEmpty());

    // A second download begin (a frame, say) restarts the notice and the bar
    // and makes answers of the first stale.
    loader.ProgressChange(50, 100);
    loader.setPageIntegrated(true);
    view.splash = QStringLiteral("The page cannot be displayed");
    loader.DownloadBegin();
    EXPECT_EQ(view.progress, 0);
    EXPECT_EQ(view.splash, QStringLiteral("Подождите пожалуйста. Идет загрузка ..."));
    EXPECT_FALSE(loader.PageIntegrated());
    EXPECT_GT(loader.generation(), first);
    loader.pageRead(first, QStringLiteral("a"), QStringLiteral("<p>old</p>"));
    EXPECT_TRUE(sink.calls.isEmpty());
    loader.pageRead(loader.generation(), QStringLiteral("b"), QStringLiteral("<p>new</p>"));
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].markup, QStringLiteral("<p>new</p>"));
}

TEST_F(PageLoaderTest, FailureNoticeFromIntegrationStaysOnlyWhileLoading)
{
    sink.during = [&] { loader.setLoadFailed(true); };

    // Answer to a timer tick while the load runs: the notice stays until it ends.
    loader.DownloadBegin();
    loader.RecheckPage();
    answerRequests();
    EXPECT_TRUE(view.splashVisible);
    EXPECT_EQ(view.splash, QStringLiteral("Error during load."));
    // The completion's hand-off: the notice stays until it is answered.
    loader.DocumentComplete(PageLoader::Completed::TopLevel);
    EXPECT_TRUE(view.splashVisible);
    answerRequests();
    EXPECT_FALSE(view.splashVisible);

    // Answer to the end of the download: gone with the load.
    loader.DownloadBegin();
    loader.ProgressChange(-1, 100);
    answerRequests();
    expectIdle();
    EXPECT_EQ(sink.calls.size(), 3);
}

TEST_F(PageLoaderTest, TheTimeLimitCountsTheProgramsWorkFromTheHandOverOfTheMarkup)
{
    loader.setTimeLimit(std::chrono::milliseconds(30));
    QList<quint64> passed;
    QObject::connect(&loader, &PageLoader::timeLimitPassed, [&](quint64 generation) { passed << generation; });
    loader.DownloadBegin();
    const quint64 generation = loader.generation();
    sink.busyWith = generation;
    // Neither the download's own time nor the wait for the engine to hand
    // the page over counts: a slow board or a big page is no hostile page.
    EXPECT_TRUE(loader.deadline().isForever());
    EXPECT_FALSE(waitAwake([&] { return !loader.Loading(); }, 60));
    loader.ProgressChange(-1, 100);
    EXPECT_TRUE(loader.deadline().isForever());
    EXPECT_FALSE(waitAwake([&] { return !loader.Loading(); }, 100));
    EXPECT_TRUE(passed.isEmpty());

    // From the hand-over on, integration's work has the limit: still at it
    // then, the page is shown as loaded.
    answerRequests();
    EXPECT_FALSE(loader.deadline().isForever());
    EXPECT_LE(loader.deadline().remainingTime(), 30);
    ASSERT_TRUE(waitAwake([&] { return !loader.Loading(); }, 5000));
    expectIdle();
    EXPECT_EQ(browser.reveals, 1);
    EXPECT_EQ(passed, QList<quint64> { generation });
    // Whatever still comes for the page belongs to no current load.
    EXPECT_GT(loader.generation(), generation);
    const qsizetype integrated = sink.calls.size();
    answerRequests();
    loader.integrationEnded(generation);
    EXPECT_EQ(sink.calls.size(), integrated);
    EXPECT_EQ(browser.reveals, 1);
}

TEST_F(PageLoaderTest, APageRewrittenInTimeIsNotGivenUpLater)
{
    loader.setTimeLimit(std::chrono::milliseconds(20));
    int passed = 0;
    QObject::connect(&loader, &PageLoader::timeLimitPassed, [&] { ++passed; });
    loader.DownloadBegin();
    const quint64 generation = loader.generation();
    sink.busyWith = generation;
    loader.ProgressChange(-1, 100);
    answerRequests();
    // The rewrite is done within the limit; its write-back outlasts it.
    loader.rewrittenInTime(generation);
    EXPECT_FALSE(waitAwake([&] { return passed > 0; }, 80));
    EXPECT_TRUE(loader.Loading());
    loader.integrationEnded(generation);
    expectIdle();
    // Past the limit nothing more happens to the page.
    EXPECT_FALSE(waitAwake([&] { return passed > 0; }, 80));
    EXPECT_EQ(loader.generation(), generation);
    EXPECT_EQ(browser.reveals, 1);
}

TEST_F(PageLoaderTest, IntegrationThatFindsThePagePastItsLimitEndsTheLoadAsTheLimitDoes)
{
    QList<quint64> passed;
    QObject::connect(&loader, &PageLoader::timeLimitPassed, [&](quint64 generation) { passed << generation; });
    loader.DownloadBegin();
    const quint64 generation = loader.generation();
    sink.busyWith = generation;
    loader.ProgressChange(-1, 100);
    answerRequests();
    // A stale report changes nothing.
    loader.timeLimitReached(generation - 1);
    EXPECT_TRUE(loader.Loading());
    EXPECT_TRUE(passed.isEmpty());
    loader.timeLimitReached(generation);
    expectIdle();
    EXPECT_EQ(browser.reveals, 1);
    EXPECT_EQ(passed, QList<quint64> { generation });
    EXPECT_GT(loader.generation(), generation);

    // After Stop the page stays as it is; only the notice follows.
    passed.clear();
    loader.DownloadBegin();
    const quint64 stopped = loader.generation();
    loader.Stop();
    loader.timeLimitReached(stopped);
    EXPECT_EQ(passed, QList<quint64> { stopped });
    EXPECT_EQ(loader.generation(), stopped);
    EXPECT_EQ(browser.reveals, 2);
}

// Quiet by default; once on, the log tells each step of a load with its
// size and time, and nothing of what the page says.
TEST_F(PageLoaderTest, TheLogTellsALoadsStepsAndNothingOfThePage)
{
    const QString page = QStringLiteral("<html><body>Продаю лес, тел. 55-12-34</body></html>");
    QString log;
    {
        ProgramLog quiet;
        QLoggingCategory::setFilterRules(QString()); // as the program starts without --verbose
        loader.DownloadBegin();
        loader.ProgressChange(-1, 100);
        answerRequests(page);
        EXPECT_TRUE(quiet.text().isEmpty()) << quiet.text().toStdString();
    }
    {
        ProgramLog verbose;
        loader.DownloadBegin();
        loader.ProgressChange(-1, 100);
        answerRequests(page);
        log = verbose.text();
    }
    const QString load = QStringLiteral("load %1").arg(loader.generation());
    EXPECT_TRUE(log.contains(QStringLiteral("nivaro.loading: ") + load + QStringLiteral(" began")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(load + QStringLiteral(" arrived after"))) << log.toStdString();
    EXPECT_TRUE(log.contains(load + QStringLiteral(" markup of %1 characters read after").arg(page.size())))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("55-12-34")));
    EXPECT_FALSE(log.contains(QStringLiteral("Продаю")));
}
