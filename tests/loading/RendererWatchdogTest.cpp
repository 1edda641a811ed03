#include "loading/RendererWatchdog.h"

#include <gtest/gtest.h>

using namespace nivaro;

namespace {

// The watchdog on a clock the test moves, looked at when the test says.
struct Watch : ::testing::Test
{
    RendererWatchdog watchdog;
    qint64 clock = 1000;
    bool running = false;
    int stuck = 0;
    bool stuckOnStop = false;
    int pings = 0;

    void SetUp() override
    {
        watchdog.setClock([this] { return clock; });
        watchdog.setLoadRunning([this] { return running; });
        watchdog.setAnswerLimit(std::chrono::milliseconds(60000));
        watchdog.setStopLimit(std::chrono::milliseconds(4000));
        QObject::connect(&watchdog, &RendererWatchdog::stuck, [this](bool stop, qint64) {
            ++stuck;
            stuckOnStop = stop;
        });
        QObject::connect(&watchdog, &RendererWatchdog::pingWanted, [this] { ++pings; });
    }
    void after(qint64 ms)
    {
        clock += ms;
        watchdog.check();
    }
};

} // namespace

// A renderer that answers now and then is working, however long its page
// takes in all; one silent for the whole answer limit is stuck, once.
TEST_F(Watch, OnlyARendererSilentForTheWholeLimitIsStuck)
{
    for (int i = 0; i < 10; ++i) {
        watchdog.await();
        after(50000);
        watchdog.answered();
    }
    EXPECT_EQ(stuck, 0);
    EXPECT_TRUE(watchdog.answeredSinceLoadBegan());

    watchdog.await();
    after(59000);
    EXPECT_EQ(stuck, 0);
    EXPECT_TRUE(watchdog.owesAnswer());
    after(2000);
    EXPECT_EQ(stuck, 1);
    EXPECT_FALSE(stuckOnStop);
    EXPECT_FALSE(watchdog.owesAnswer());
    after(120000);
    EXPECT_EQ(stuck, 1);
}

// A Stop has the stop limit, counted from the Stop, and is answered by the
// load's end.
TEST_F(Watch, AStopLeftUnansweredIsStuckWithinTheStopLimit)
{
    running = true;
    watchdog.awaitStop();
    EXPECT_TRUE(watchdog.stopAwaited());
    after(3000);
    EXPECT_TRUE(watchdog.takeStop());
    EXPECT_FALSE(watchdog.takeStop());
    after(3000);
    EXPECT_EQ(stuck, 0);

    watchdog.awaitStop();
    after(4500);
    EXPECT_EQ(stuck, 1);
    EXPECT_TRUE(stuckOnStop);
    EXPECT_FALSE(watchdog.stopAwaited());
}

// A revealed page's layout is owed within the answer limit; a probe that
// answers late for an older layout does not count.
TEST_F(Watch, ALayoutIsOwedWithinTheAnswerLimit)
{
    const quint64 first = watchdog.awaitLayout();
    EXPECT_TRUE(watchdog.busy());
    const quint64 second = watchdog.awaitLayout();
    watchdog.layoutDone(first);
    EXPECT_TRUE(watchdog.busy());
    watchdog.layoutDone(second);
    EXPECT_FALSE(watchdog.busy());
    after(61000);
    EXPECT_EQ(stuck, 0);

    watchdog.loadBegan();
    EXPECT_FALSE(watchdog.answeredSinceLoadBegan());
    (void)watchdog.awaitLayout();
    after(61000);
    EXPECT_EQ(stuck, 1);
}

// While a load runs and nothing is owed, the renderer is asked now and then.
TEST_F(Watch, ARunningLoadWithNothingOwedAsksForAPing)
{
    watchdog.check();
    EXPECT_EQ(pings, 0);
    running = true;
    watchdog.check();
    EXPECT_EQ(pings, 1);
    watchdog.await();
    watchdog.check();
    EXPECT_EQ(pings, 1);
    watchdog.reset();
    EXPECT_FALSE(watchdog.owesAnswer());
    watchdog.check();
    EXPECT_EQ(pings, 2);
}
