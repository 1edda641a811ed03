// The window's page rewriting without a window: hand-offs from page loading,
// the parse on a worker thread, and what is written back to the shown page.

#include "loading/ShownPageIntegration.h"

#include "catalogue/BoardSelection.h"
#include "integration/BodyWriteScript.h"
#include "integration/IntegrationTestSupport.h"
#include "loading/PageBrowser.h"
#include "loading/PageLoader.h"
#include "support/QuietLoading.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace nivaro;
using namespace nivaro::testing;

namespace {

struct Written
{
    quint64 generation;
    QString script;
    bool integratedBefore; // PageIntegrated when the write went out
};

struct Window
{
    QuietBrowser browser;
    QuietView view;
    BoardSelection boards { SiteTable::defaults() };
    PageLoader loader { browser, view, boards };
    QStringList log;
    QList<Written> written;
    // The page's answers to the writes, held until the test gives them.
    bool holdAnswers = false;
    QList<ShownPageIntegration::WriteAnswers> unanswered;
    QStringList notices;
    QList<IntegrationOutcome> outcomes;
    int finished = 0;
    ShownPageIntegration integration { loader, boards, SiteTable::defaults(),
        [this](quint64 generation, const BodyWriteScripts& scripts, ShownPageIntegration::WriteAnswers answers) {
            log << QStringLiteral("write");
            written.append({ generation, scripts.first, loader.PageIntegrated() });
            if (holdAnswers)
                unanswered.append(std::move(answers));
            else
                QTimer::singleShot(0, &integration, [answers] {
                    answers.shown(true);
                    answers.whole(true);
                });
        } };

    Window()
    {
        browser.log = &log;
        boards.ShowBoards();
        loader.setIntegrationSink(&integration);
        QObject::connect(&integration, &ShownPageIntegration::notice, &integration,
            [this](const QString& text) { notices.append(text); });
        QObject::connect(&integration, &ShownPageIntegration::finished, &integration,
            [this](quint64, const IntegrationOutcome& outcome) {
                ++finished;
                outcomes.append(outcome);
            });
    }

    // Runs the event loop until `count` rewrites have ended.
    bool waitFinished(int count)
    {
        return waitUntil([&] { return finished >= count; });
    }
    bool waitUntil(const std::function<bool()>& condition)
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (condition())
                loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        poll.start(5);
        while (!condition() && clock.elapsed() < 60000)
            loop.exec();
        return condition();
    }
};

const QString NetPage = pageWithBody(QStringLiteral("<p>Сообщение</p>"));

} // namespace

TEST(ShownPageIntegration, HandOffsDuringOneParseStartNoOtherParse)
{
    Window window;
    window.loader.DownloadBegin();
    const quint64 generation = window.loader.generation();
    const QString address = addressOf(SiteKind::NetGuestbook, QStringLiteral("?user=neft"));
    for (int tick = 0; tick < 5; ++tick)
        window.loader.pageRead(generation, address, NetPage);
    EXPECT_EQ(window.integration.parsesStarted(), 1);
    ASSERT_TRUE(window.waitFinished(1));
    ASSERT_EQ(window.written.size(), 1);
    ASSERT_EQ(window.outcomes.size(), 1);
    const IntegrationOutcome& outcome = window.outcomes[0];
    EXPECT_EQ(window.written[0].generation, generation);
    ASSERT_TRUE(outcome.body);
    EXPECT_EQ(outcome.body->markup, caption(window.boards.SelectedBoardCaption()) + QStringLiteral("<p>Сообщение</p>"));
    EXPECT_EQ(
        outcome.body->attributes.value(0), (BodyAttribute { QStringLiteral("bgcolor"), QStringLiteral("#669999") }));
    // The script that goes to the page was made with the result, whole.
    EXPECT_EQ(
        window.written[0].script, bodyWriteScripts(*outcome.body, BodyAttributeWrite::Set, true, generation).first);
    EXPECT_FALSE(window.written[0].integratedBefore);
    EXPECT_TRUE(window.loader.PageIntegrated());

    // Once rewritten, later hand-offs of the same load parse nothing.
    window.loader.pageRead(generation, address, NetPage);
    EXPECT_EQ(window.integration.parsesStarted(), 1);
}

TEST(ShownPageIntegration, PageOfAnEarlierLoadIsNotWritten)
{
    Window window;
    window.loader.DownloadBegin();
    const quint64 first = window.loader.generation();
    window.loader.pageRead(first, addressOf(SiteKind::NetGuestbook), NetPage);
    // A new load begins while the first page is parsed; its page waits.
    window.loader.DownloadBegin();
    const quint64 second = window.loader.generation();
    window.loader.pageRead(second, addressOf(SiteKind::NetGuestbook), pageWithBody(QStringLiteral("<p>Второе</p>")));
    ASSERT_TRUE(window.waitFinished(2));
    ASSERT_EQ(window.written.size(), 1);
    EXPECT_EQ(window.written[0].generation, second);
    EXPECT_TRUE(window.written[0].script.contains(QStringLiteral("<p>Второе</p>")));
    EXPECT_FALSE(window.written[0].script.contains(QStringLiteral("Сообщение")));
}

TEST(ShownPageIntegration, SlowParseLeavesThePageWithANotice)
{
    Window window;
    window.integration.setParseTimeLimit(std::chrono::milliseconds(1));
    window.loader.DownloadBegin();
    const QString huge = QStringLiteral("<table><tr><td>").repeated(200000);
    window.loader.pageRead(window.loader.generation(), addressOf(SiteKind::EquipmentBoard), huge);
    ASSERT_TRUE(window.waitFinished(1));
    EXPECT_TRUE(window.written.isEmpty());
    ASSERT_EQ(window.notices.size(), 1);
    EXPECT_EQ(window.notices[0], parseTooSlowNotice(std::chrono::milliseconds(1)));
    EXPECT_FALSE(window.loader.PageIntegrated());
    // The end of the download does not try the same page again: the load
    // ends at once, the page as it came.
    window.loader.ProgressChange(-1, 100);
    window.loader.pageRead(window.loader.generation(), addressOf(SiteKind::EquipmentBoard), huge);
    EXPECT_EQ(window.integration.parsesStarted(), 1);
    EXPECT_FALSE(window.loader.Loading());
    EXPECT_EQ(window.browser.reveals, 1);
}

// A rewrite that ends past the time limit (the parse was in time, the rest
// was not) is dropped, the page left as it came, with the notice: here one
// started on a tick while the page still downloads, which no timer of the
// loader watches.
TEST(ShownPageIntegration, ARewriteEndingPastTheLimitIsNotWritten)
{
    Window window;
    const std::chrono::milliseconds limit(200);
    window.integration.setParseTimeLimit(limit);
    std::atomic<bool> finishing = false;
    window.integration.setBodyFinishing([&](quint64, const QString&) {
        return [&](const QString& markup) {
            finishing = true;
            std::this_thread::sleep_for(2 * limit);
            return markup;
        };
    });
    window.loader.DownloadBegin();
    window.loader.pageRead(window.loader.generation(), addressOf(SiteKind::WebForum), NetPage);
    ASSERT_TRUE(window.waitFinished(1));
    EXPECT_TRUE(finishing);
    EXPECT_TRUE(window.written.isEmpty());
    EXPECT_FALSE(window.loader.PageIntegrated());
    EXPECT_EQ(window.notices, QStringList { parseTooSlowNotice(limit) });
}

TEST(ShownPageIntegration, PageShownInPartSaysSo)
{
    Window window;
    window.loader.DownloadBegin();
    // Nested tables that the collecting rule stops copying at its limit.
    const QString nested = QStringLiteral("<table><tr><td>").repeated(2000);
    window.loader.pageRead(window.loader.generation(), addressOf(SiteKind::ForumSite), pageWithBody(nested));
    ASSERT_TRUE(window.waitFinished(1));
    ASSERT_EQ(window.written.size(), 1);
    EXPECT_EQ(window.notices, QStringList { tablesCutNotice() });
}

TEST(ShownPageIntegration, ErrorPageIsReportedInTheSplashBox)
{
    Window window;
    window.loader.DownloadBegin();
    window.loader.pageRead(window.loader.generation(), addressOf(SiteKind::NetGuestbook),
        pageWithBody(QStringLiteral("<h2>the page cannot be displayed</h2>")));
    ASSERT_TRUE(window.waitFinished(1));
    EXPECT_TRUE(window.written.isEmpty());
    EXPECT_EQ(window.view.splash, QStringLiteral("The page cannot be displayed"));
    EXPECT_FALSE(window.loader.PageIntegrated());
}

TEST(ShownPageIntegration, TheLoadEndsOnceTheRewrittenBodyIsWritten)
{
    Window window;
    window.holdAnswers = true;
    window.loader.DownloadBegin();
    window.loader.ProgressChange(-1, 100);
    window.loader.pageRead(window.loader.generation(), addressOf(SiteKind::NetGuestbook), NetPage);
    ASSERT_TRUE(window.waitUntil([&] { return !window.written.isEmpty(); }));
    // Written, not yet answered: the splash box still covers the page.
    EXPECT_TRUE(window.loader.Loading());
    EXPECT_TRUE(window.view.splashVisible);
    EXPECT_EQ(window.finished, 0);
    EXPECT_TRUE(window.integration.integrating(window.loader.generation()));
    ASSERT_EQ(window.unanswered.size(), 1);
    const ShownPageIntegration::WriteAnswers answers = window.unanswered.takeFirst();
    // The first screen is in: the load ends, while the rest is still to come.
    answers.shown(true);
    EXPECT_EQ(window.finished, 0);
    EXPECT_FALSE(window.loader.Loading());
    EXPECT_FALSE(window.view.splashVisible);
    EXPECT_EQ(window.browser.reveals, 1);
    EXPECT_FALSE(window.integration.integrating(window.loader.generation()));
    // The rest is in: the rewrite is finished, with its outcome.
    answers.whole(true);
    ASSERT_EQ(window.finished, 1);
    EXPECT_EQ(window.outcomes[0].status, IntegrationOutcome::Status::Rewritten);
    EXPECT_TRUE(window.outcomes[0].body.has_value());
}

TEST(ShownPageIntegration, AWriteThatGoesNowhereOrStopsShortEndsWithoutItsBody)
{
    // A write dropped or finding no body ends the rewrite and the load at
    // once; one whose rest a later load cut short ends without a body, so that
    // nothing takes the page for the rewritten one.
    const struct
    {
        const char* what;
        bool shown;
        bool whole;
        bool bodyInOutcome;
    } cases[] = {
        { "written whole", true, true, true },
        { "the rest cut short", true, false, false },
        { "dropped", false, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Window window;
        window.holdAnswers = true;
        window.loader.DownloadBegin();
        window.loader.ProgressChange(-1, 100);
        window.loader.pageRead(window.loader.generation(), addressOf(SiteKind::NetGuestbook), NetPage);
        ASSERT_TRUE(window.waitUntil([&] { return !window.unanswered.isEmpty(); }));
        const ShownPageIntegration::WriteAnswers answers = window.unanswered.takeFirst();
        answers.shown(c.shown);
        EXPECT_FALSE(window.loader.Loading());
        if (c.shown) {
            EXPECT_EQ(window.finished, 0);
            answers.whole(c.whole);
        }
        ASSERT_EQ(window.finished, 1);
        EXPECT_EQ(window.outcomes[0].body.has_value(), c.bodyInOutcome);
    }
}

TEST(ShownPageIntegration, WhatTheRuleAsksOfTheWindowIsDoneThereInItsOrder)
{
    Window window;
    window.boards.clickBoard(0);
    const QString handedOverCaption = window.boards.SelectedBoardCaption();
    window.loader.DownloadBegin();
    const QString page = pageWithBody(QStringLiteral("<p>шапка</p><a name=top></a><p>Запись</p><a name=write></a>"));
    window.loader.pageRead(
        window.loader.generation(), addressOf(SiteKind::GuestbookHost, QStringLiteral("gb.cgi")), page);
    // Another board chosen while the page is rewritten: the heading names the
    // board selected when the page was handed over.
    window.boards.clickBoard(1);
    ASSERT_NE(window.boards.SelectedBoardCaption(), handedOverCaption);
    ASSERT_TRUE(window.waitFinished(1));
    // The rule's stop, then the write, then PageIntegrated.
    EXPECT_EQ(window.log, (QStringList { "stop", "write" }));
    ASSERT_EQ(window.written.size(), 1);
    EXPECT_FALSE(window.written[0].integratedBefore);
    EXPECT_TRUE(window.loader.PageIntegrated());
    ASSERT_EQ(window.outcomes.size(), 1);
    EXPECT_EQ(writtenMarkup(window.outcomes[0]),
        caption(handedOverCaption) + QStringLiteral("<a name=top></a><p>Запись</p>")
            + QStringLiteral("<a name=bot></a>"));
}

TEST(ShownPageIntegration, TheOutcomeSaysWhetherTheRuleKeptAnything)
{
    const struct
    {
        const char* what;
        QString body;
        bool keptNothing;
    } cases[] = {
        { "a listing", QStringLiteral("<p>Сообщение</p>"), false },
        { "only blanks and markup", QStringLiteral("<p>&nbsp;</p> <br><img src=x>"), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Window window;
        window.loader.DownloadBegin();
        window.loader.pageRead(window.loader.generation(), addressOf(SiteKind::NetGuestbook), pageWithBody(c.body));
        ASSERT_TRUE(window.waitFinished(1));
        ASSERT_EQ(window.outcomes.size(), 1);
        EXPECT_EQ(window.outcomes[0].status, IntegrationOutcome::Status::Rewritten);
        EXPECT_EQ(window.outcomes[0].keptNothing, c.keptNothing);
    }
}

TEST(ShownPageIntegration, APageOfNoKnownKindIsLeftAsItCameAndTheLoadEnds)
{
    Window window;
    window.loader.DownloadBegin();
    window.loader.ProgressChange(-1, 100);
    window.loader.pageRead(window.loader.generation(), QStringLiteral("http://elsewhere.example/"), NetPage);
    ASSERT_TRUE(window.waitFinished(1));
    EXPECT_EQ(window.outcomes.value(0).status, IntegrationOutcome::Status::UnknownKind);
    EXPECT_TRUE(window.written.isEmpty());
    EXPECT_TRUE(window.loader.PageIntegrated());
    EXPECT_FALSE(window.loader.Loading());
    EXPECT_EQ(window.browser.reveals, 1);
}
