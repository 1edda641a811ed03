#include "digest/SectionDigest.h"

#include "digest/SeenAds.h"
#include "sampleboards/HtmlText.h"
#include "sampleboards/SamplePages.h"
#include "support/LoopbackServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nivaro;
using Status = BoardOutcome::Status;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// ZBookHost boards on the local server; each test sets what each path answers.
class SectionDigestTest : public ::testing::Test
{
protected:
    SectionDigestTest()
    {
        EXPECT_TRUE(sites.setBaseAddress(SiteKind::ZBookHost, server.base()));
        // A port that was free a moment ago and has nobody listening on it.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        refusedBase = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
        closed.close();
        EXPECT_TRUE(sites.setBaseAddress(SiteKind::GuestbookHost, refusedBase));
    }

    QByteArray zbookPage(int count, int seed = 1) const
    {
        sample::SampleBoard board;
        board.key = QStringLiteral("row4");
        board.caption = QStringLiteral("Книга");
        board.viewPath = QStringLiteral("cgi-bin/zbook/row4/zbook1.html");
        board.ads = sample::seededAds(0, seed, count);
        const QList<sample::SampleBoard> all { board };
        return sample::encodePage(
            sample::boardPage({ SiteKind::ZBookHost, sites, all }, board), sample::Charset::Windows1251);
    }
    DigestBoard zbook(const char* name, const QString& caption) const
    {
        return { caption, server.base() + QStringLiteral("cgi-bin/zbook/%1/zbook1.html").arg(QLatin1String(name)) };
    }
    static QByteArray path(const char* name) { return "/cgi-bin/zbook/" + QByteArray(name) + "/zbook1.html"; }

    // Runs a digest of `boards` to its end.
    void run(SectionDigest& digest, const QList<DigestBoard>& boards)
    {
        int finished = 0;
        const auto connection = QObject::connect(&digest, &SectionDigest::finished, [&] { ++finished; });
        digest.start(QStringLiteral("Раздел"), boards);
        const bool ended = waitFor([&] { return finished > 0; });
        QObject::disconnect(connection);
        ASSERT_TRUE(ended);
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(digest.isRunning());
    }

    // Each board page by its path; any other path is not there.
    LoopbackServer server { LoopbackServer::Answer { 404, "no such page" } };
    SiteTable sites = SiteTable::defaults();
    QString refusedBase;
    QNetworkAccessManager network;
    QTemporaryDir folder;
    SeenAds seen { QDir(folder.path()).filePath(QStringLiteral("SeenAds.txt")) };
};

} // namespace

// One digest meets each way a board can end; the page lists them in
// catalogue order, whatever order they ended in, each failure in words.
TEST_F(SectionDigestTest, EachBoardsOutcomeInCatalogueOrder)
{
    server.route(path("good"), { 200, zbookPage(4) });
    server.route(path("missing"), { 404, "<html><body>Not found</body></html>" });
    server.route(path("silent"), { 200, {}, "text/html", true });
    server.route(path("empty"), { 200, "<html><body><table><tr><td>x</td></tr></table></body></html>" });
    const QList<DigestBoard> boards {
        zbook("silent", QStringLiteral("Молчит")),
        zbook("good", QStringLiteral("Хорошая")),
        zbook("missing", QStringLiteral("Нет такой")),
        { QStringLiteral("Закрыта"), refusedBase + QStringLiteral("cgi-bin/gb?id=1") },
        zbook("empty", QStringLiteral("Пустая")),
    };
    SectionDigest digest(network, sites, BoardCodepages(), &seen);
    digest.setFetchTimeLimit(std::chrono::milliseconds(600));
    QList<int> order;
    QObject::connect(&digest, &SectionDigest::boardFinished, [&](int index) { order.append(index); });
    QList<std::pair<int, int>> progress;
    QObject::connect(&digest, &SectionDigest::progress, [&](int done, int total) { progress.append({ done, total }); });
    run(digest, boards);

    const QList<BoardOutcome>& outcomes = digest.outcomes();
    ASSERT_EQ(outcomes.size(), 5);
    EXPECT_EQ(outcomes[0].status, Status::TimedOut);
    EXPECT_EQ(outcomes[1].status, Status::Shown);
    EXPECT_EQ(outcomes[1].page.ads.size(), 4);
    EXPECT_EQ(outcomes[1].newCount(), 4);
    EXPECT_EQ(outcomes[2].status, Status::HttpError);
    EXPECT_EQ(outcomes[2].httpStatus, 404);
    EXPECT_EQ(outcomes[3].status, Status::NetworkError);
    EXPECT_TRUE(outcomes[3].refused);
    EXPECT_EQ(outcomes[4].status, Status::KeptNothing);
    // The silent board ended last, after its time limit.
    ASSERT_EQ(order.size(), 5);
    EXPECT_EQ(order.last(), 0);
    // Progress counted every board, ending with all of them done.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), std::make_pair(5, 5));
    for (qsizetype i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i].first, progress[i - 1].first);

    const QString page = digest.page();
    const QStringList lines {
        QStringLiteral("<b>Молчит</b>: доска не ответила за 0.6 с."),
        QStringLiteral("Хорошая"),
        QStringLiteral("<b>Нет такой</b>: доска не открылась: сайт ответил ошибкой 404."),
        QStringLiteral("<b>Закрыта</b>: доска не открылась: сайт отказал в соединении."),
        QStringLiteral("<b>Пустая</b>: на странице доски не нашлось объявлений."),
    };
    qsizetype at = 0;
    for (const QString& line : lines) {
        const qsizetype next = page.indexOf(line, at);
        EXPECT_GT(next, at) << line.toStdString();
        at = qMax(at, next);
    }
    EXPECT_EQ(page.count(AdAttribute), 4);
    EXPECT_EQ(digest.ads().size(), 4);
}

// A board seen in one digest shows no new ads in the next; an ad added
// between the two is the one new ad, also for a store read afresh.
TEST_F(SectionDigestTest, SecondVisitMarksOnlyWhatChanged)
{
    server.route(path("good"), { 200, zbookPage(5) });
    const QList<DigestBoard> boards { zbook("good", QStringLiteral("Хорошая")) };
    {
        SectionDigest digest(network, sites, BoardCodepages(), &seen);
        run(digest, boards);
        ASSERT_EQ(digest.outcomes()[0].status, Status::Shown);
        EXPECT_EQ(digest.outcomes()[0].newCount(), 5);
        run(digest, boards);
        EXPECT_EQ(digest.outcomes()[0].newCount(), 0);
        EXPECT_FALSE(digest.page().contains(QStringLiteral("class=\"%1\"").arg(NewMarkClass)));
    }
    // The board now has one more ad, after the five already seen.
    QByteArray changed = zbookPage(6, 1);
    server.route(path("good"), { 200, changed });
    SeenAds reread(seen.filePath());
    SectionDigest digest(network, sites, BoardCodepages(), &reread);
    run(digest, boards);
    ASSERT_EQ(digest.outcomes()[0].status, Status::Shown);
    EXPECT_EQ(digest.outcomes()[0].newCount(), 1);
    EXPECT_EQ(digest.page().count(QStringLiteral("class=\"%1\"").arg(NewMarkClass)), 1);
}

// Stop ends the digest at once: what still runs is Stopped, what had ended stays.
TEST_F(SectionDigestTest, StopCancelsWhatIsStillRunning)
{
    server.route(path("good"), { 200, zbookPage(2) });
    server.route(path("silent"), { 200, {}, "text/html", true });
    SectionDigest digest(network, sites, BoardCodepages(), nullptr);
    digest.setParallel(1);
    int finished = 0;
    QObject::connect(&digest, &SectionDigest::finished, [&] { ++finished; });
    digest.start(QStringLiteral("Раздел"),
        { zbook("good", QStringLiteral("А")), zbook("silent", QStringLiteral("Б")),
            zbook("good", QStringLiteral("В")) });
    ASSERT_TRUE(waitFor([&] { return digest.outcomes()[0].isDone() && server.requests().size() >= 2; }));
    EXPECT_TRUE(digest.isRunning());
    // While boards are on their way the page says so, and shows no count yet.
    EXPECT_TRUE(digest.page().contains(QStringLiteral("Доски загружаются")));
    EXPECT_TRUE(digest.page().contains(QStringLiteral("<b>Б</b>: доска ещё загружается.")));
    EXPECT_FALSE(digest.page().contains(QStringLiteral("показано:")));
    digest.stop();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(digest.isRunning());
    EXPECT_EQ(digest.outcomes()[0].status, Status::Shown);
    EXPECT_EQ(digest.outcomes()[1].status, Status::Stopped);
    EXPECT_EQ(digest.outcomes()[2].status, Status::Stopped);
    EXPECT_TRUE(digest.page().contains(QStringLiteral("<b>Б</b>: загрузка остановлена.")));
    EXPECT_TRUE(digest.page().contains(QStringLiteral("Досок в разделе: 3, показано: 1. Объявлений: 2")));
    // Nothing more arrives after the stop.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(server.requests().size(), 2);
}

// The parse time limit of the window holds for every board of the digest.
TEST_F(SectionDigestTest, PageThatPassesTheParseLimitIsReported)
{
    QByteArray big = "<html><body>";
    for (int i = 0; i < 200000; ++i)
        big += "<table><tr><td><b><i>x";
    server.route(path("big"), { 200, big });
    SectionDigest digest(network, sites, BoardCodepages(), nullptr);
    digest.setParseTimeLimit(std::chrono::milliseconds(1));
    run(digest, { zbook("big", QStringLiteral("Большая")) });
    EXPECT_EQ(digest.outcomes()[0].status, Status::TooSlow);
    EXPECT_TRUE(digest.page().contains(QStringLiteral("обработка заняла больше 0.001 с.")));
}
