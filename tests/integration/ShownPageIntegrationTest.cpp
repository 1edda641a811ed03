// The window's page rewriting without a window: hand-offs from page loading,
// the parse on a worker thread, and what is written back to the shown page.

#include "IntegrationTestSupport.h"

#include "app/PageBrowser.h"
#include "app/PageLoader.h"
#include "catalogue/BoardSelection.h"
#include "integration/ShownPageIntegration.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

using namespace nivaro;
using namespace nivaro::testing;

namespace {

// Accepts every navigation and is never busy, so nothing in the loader waits for a real browser.
struct IdleBrowser final : PageBrowser {
    int stops = 0;
    std::optional<BrowserError> navigate(const QString&) override { return std::nullopt; }
    void stop() override { ++stops; }
    void goBack() override { }
    std::optional<bool> busy() const override { return false; }
    // Never answers: a page reaches the loader only when a test calls pageRead itself.
    void requestPage(quint64) override { }
    quint64 pageWindow() const override { return 1; }
};

// Keeps the splash text and its visibility and ignores the rest; the error page test reads the
// text back.
struct SilentView final : LoadingView {
    QString splash;
    bool splashVisible = false;
    void setHourglass(bool) override { }
    void processPendingEvents() override { }
    void setSplashText(const QString& text) override { splash = text; }
    QString splashText() const override { return splash; }
    void setSplashVisible(bool visible) override { splashVisible = visible; }
    void setProgressWidth(int) override { }
    void setProgressVisible(bool) override { }
    int statusInnerWidth() const override { return 100; }
    int progressLeft() const override { return 0; }
    void setRecheckTimerEnabled(bool) override { }
    void focusToolbar() override { }
    void closeOptions() override { }
};

// One call of the write-back function, kept with its generation so that a test can tell which load
// it belonged to.
struct Written {
    quint64 generation;
    QString markup;
    QList<QPair<QString, QString>> attributes;
};

// The order of the members matters. The loader is built on the three above it, and the integration
// on the loader and boards. The lists and the counter stand before the integration because its
// callbacks write to them; being destroyed in reverse order, they also outlive it.
struct Window {
    IdleBrowser browser;
    SilentView view;
    BoardSelection boards { SiteTable::defaults() };
    PageLoader loader { browser, view, boards };
    QList<Written> written;
    QStringList notices;
    int finished = 0;
    ShownPageIntegration integration {
        loader, boards, SiteTable::defaults(),
        [this](quint64 generation, const QString& markup, const QList<QPair<QString, QString>>& attributes) {
            written.append({ generation, markup, attributes });
        }
    };

    Window()
    {
        // Connects the two halves: this is how a page given to the loader's pageRead reaches the
        // integration.
        loader.setIntegrationSink(&integration);
        QObject::connect(&integration, &ShownPageIntegration::notice, &integration,
                         [this](const QString& text) { notices.append(text); });
        // Connected before waitFinished() adds its own slot. Slots run in the order of connection,
        // so the counter is already raised when the waiting slot compares it.
        QObject::connect(&integration, &ShownPageIntegration::finished, &integration, [this] { ++finished; });
    }

    // Runs the event loop until `count` parses have ended.
    bool waitFinished(int count)
    {
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        // The loop is the context object, so the connection ends with it and the captured locals
        // are not used after the function returns.
        QObject::connect(&integration, &ShownPageIntegration::finished, &loop, [&] {
            if (finished >= count)
                loop.quit();
        });
        // Skipped if the count is already reached, as no further signal might come to end the
        // loop. The count is the total since the window was made, not the number still to come.
        if (finished < count) {
            // Turns a parse that never ends into a failed test after 60 seconds instead of a hang.
            guard.start(60000);
            loop.exec();
        }
        return finished >= count;
    }
};

const QString NetPage = pageWithBody(QStringLiteral("<p>Сообщение</p>"));

} // namespace

TEST(ShownPageIntegration, HandOffsDuringOneParseStartNoOtherParse)
{
    Window window;
    window.loader.DownloadBegin();
    // Read after DownloadBegin, which starts a new generation; pages are matched to their load by
    // this number.
    const quint64 generation = window.loader.generation();
    const QString address = addressOf(SiteKind::NetGuestbook, QStringLiteral("?user=neft"));
    // The event loop does not run between these calls, so the end of the first parse cannot be
    // delivered and the other four hand-offs meet a parse still under way.
    for (int tick = 0; tick < 5; ++tick)
        window.loader.pageRead(generation, address, NetPage);
    EXPECT_EQ(window.integration.parsesStarted(), 1);
    ASSERT_TRUE(window.waitFinished(1));
    ASSERT_EQ(window.written.size(), 1);
    EXPECT_EQ(window.written[0].generation, generation);
    // The header carries an empty caption because the test selects no board.
    EXPECT_EQ(window.written[0].markup, caption(QString()) + QStringLiteral("<p>Сообщение</p>"));
    EXPECT_EQ(window.written[0].attributes.value(0), qMakePair(QStringLiteral("bgcolor"), QStringLiteral("#669999")));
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
    // Waits for both parses, so a late write of the first page would already be in the list when
    // its size is checked.
    ASSERT_TRUE(window.waitFinished(2));
    ASSERT_EQ(window.written.size(), 1);
    EXPECT_EQ(window.written[0].generation, second);
    EXPECT_TRUE(window.written[0].markup.endsWith(QStringLiteral("<p>Второе</p>")));
}

TEST(ShownPageIntegration, SlowParseLeavesThePageWithANotice)
{
    Window window;
    // Must come before pageRead, which starts the parse.
    window.integration.setParseTimeLimit(std::chrono::milliseconds(1));
    window.loader.DownloadBegin();
    // 15 characters repeated 200,000 times make 3 million characters of unclosed tables, far more
    // than can be parsed in one millisecond.
    const QString huge = QStringLiteral("<table><tr><td>").repeated(200000);
    window.loader.pageRead(window.loader.generation(), addressOf(SiteKind::EquipmentBoard), huge);
    ASSERT_TRUE(window.waitFinished(1));
    EXPECT_TRUE(window.written.isEmpty());
    ASSERT_EQ(window.notices.size(), 1);
    EXPECT_EQ(window.notices[0], parseTooSlowNotice(std::chrono::milliseconds(1)));
    EXPECT_FALSE(window.loader.PageIntegrated());
}

TEST(ShownPageIntegration, PageShownInPartSaysSo)
{
    Window window;
    window.loader.DownloadBegin();
    // Nested tables that the collecting rule stops copying at its limit.
    const QString nested = QStringLiteral("<table><tr><td>").repeated(2000);
    // ForumSite copies each table from the seventh on together with everything nested in it, so
    // the full output would grow with the square of the depth.
    window.loader.pageRead(window.loader.generation(), addressOf(SiteKind::ForumSite), pageWithBody(nested));
    ASSERT_TRUE(window.waitFinished(1));
    // Reaching the limit shortens the page but does not prevent the write; the notice comes in
    // addition.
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
    // The page wrote the phrase in lower case, so the splash shows a fixed message and not the
    // page's own words.
    EXPECT_EQ(window.view.splash, QStringLiteral("The page cannot be displayed"));
    EXPECT_FALSE(window.loader.PageIntegrated());
}
