// The ads of a board page rewritten from what has arrived of it, while the
// rest downloads: what a prefix of each kind's page gives, and when looks are
// taken and dropped.

#include "loading/PagePreview.h"

#include "catalogue/BoardSelection.h"
#include "digest/BoardAds.h"
#include "integration/PageIntegration.h"
#include "integration/UnshownPageHost.h"
#include "loading/PageBrowser.h"
#include "loading/PageLoader.h"
#include "support/EventLoopWait.h"
#include "support/QuietLoading.h"
#include "support/SampleBoardPage.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

const PagePreview::AdCounter CountAds
    = [](SiteKind kind, const QString& body) { return countAds(kind, body, std::chrono::seconds(5)); };

// Lets what is under way (a worker's rewrite, its answer) end.
void settle()
{
    (void)waitFor([] { return false; }, 200);
}

const SiteTable Sites = SiteTable::defaults();

// The final rewrite of a whole page, as the window makes it.
IntegrationOutcome rewriteWhole(const QString& address, const QString& markup)
{
    html::ParseResult parsed = html::Document::parse(markup);
    parsed.document->setAddress(address);
    UnshownPageHost host(QStringLiteral("Доска"));
    PageIntegration integration(host, Sites, BodyWrite::ResultOnly);
    return integration.IntegratePage(*parsed.document);
}

TEST(PagePreviewRewrite, APrefixOfEachKindsPageShowsTheAdsThatHaveArrived)
{
    for (const SiteKind kind : AllSiteKinds) {
        SCOPED_TRACE(siteKindName(kind).toStdString());
        const nivaro::testing::SampleBoardPage whole = nivaro::testing::sampleBoardPage(Sites, kind, 10);
        // Cut in the middle of the listing, inside a tag, as a download stops
        // anywhere.
        const QString prefix = whole.markup.left(whole.markup.size() / 2 + 7);
        const std::optional<PreviewPage> page = PagePreview::rewritePrefix(
            { whole.address, prefix, true }, Sites, QStringLiteral("Доска"), CountAds, std::chrono::seconds(5));
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->quirks);
        const IntegrationOutcome final = rewriteWhole(whole.address, whole.markup);
        ASSERT_TRUE(final.body);
        EXPECT_EQ(CountAds(kind, final.body->markup), 10);
        // Some of the ads, not all, and laid out as the final page is.
        EXPECT_GT(page->ads, 0);
        EXPECT_LT(page->ads, 10);
        EXPECT_EQ(page->body.attributes, final.body->attributes);
        EXPECT_TRUE(page->body.markup.startsWith(final.heading)) << page->body.markup.left(200).toStdString();
        // Cut before the first ad has come, the page shows none: the notice stays.
        const sample::SampleAd& ad = whole.board.ads.first();
        qsizetype firstAd = whole.markup.size();
        for (const QString& field : { ad.name, ad.date, ad.city, ad.text })
            if (const qsizetype at = whole.markup.indexOf(field.toHtmlEscaped()); !field.isEmpty() && at > 0)
                firstAd = std::min(firstAd, at);
        ASSERT_LT(firstAd, whole.markup.size());
        const std::optional<PreviewPage> early
            = PagePreview::rewritePrefix({ whole.address, whole.markup.left(firstAd), true }, Sites,
                QStringLiteral("Доска"), CountAds, std::chrono::seconds(5));
        EXPECT_FALSE(early) << early->ads << " " << early->body.markup.toStdString();
    }
}

TEST(PagePreviewRewrite, NothingIsShownBeforeTheFirstAdOrForAPageOfNoKind)
{
    const nivaro::testing::SampleBoardPage zbook = nivaro::testing::sampleBoardPage(Sites, SiteKind::ZBookHost, 10);
    const struct
    {
        const char* what;
        QString address;
        QString markup;
    } cases[] = {
        { "the head only", zbook.address, zbook.markup.left(zbook.markup.indexOf(QStringLiteral("<body"))) },
        { "the listing not begun", zbook.address, zbook.markup.left(zbook.markup.indexOf(QStringLiteral("<table"))) },
        { "a page of no board", QStringLiteral("http://127.0.0.1:1/elsewhere"), zbook.markup },
        { "nothing read", zbook.address, QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(PagePreview::rewritePrefix(
            { c.address, c.markup, false }, Sites, QString(), CountAds, std::chrono::seconds(5)));
    }
}

TEST(PagePreviewRewrite, ThePagesStyleSheetsGoAlongAndItsScriptsDoNot)
{
    const nivaro::testing::SampleBoardPage trade = nivaro::testing::sampleBoardPage(Sites, SiteKind::TradeBoard, 10);
    QString markup = trade.markup;
    markup.insert(markup.indexOf(QStringLiteral("<head>")) + 6,
        QStringLiteral("<base href=\"http://board.example/x/\"><style>td { color: red }</style>"
                       "<link rel=\"stylesheet\" href=\"/s.css?a=1&amp;b=2\" media=\"screen\">"
                       "<link rel=\"icon\" href=\"/i.ico\"><script>document.title = 'x'</script>"
                       "<link rel=stylesheet href='\" onload=alert(1) x=\"'>"));
    const std::optional<PreviewPage> page = PagePreview::rewritePrefix(
        { trade.address, markup, false }, Sites, QString(), CountAds, std::chrono::seconds(5));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->head,
        QStringLiteral("<base href=\"http://board.example/x/\"><style>td { color: red }</style>"
                       "<link rel=\"stylesheet\" href=\"/s.css?a=1&amp;b=2\" media=\"screen\">"
                       "<link rel=\"stylesheet\" href=\"&quot; onload=alert(1) x=&quot;\">"));
}

// What a page whose navigation began now holds.
PagePreview::Prefix now(const QString& address, const QString& markup)
{
    return { address, markup, false, QDateTime::currentMSecsSinceEpoch() };
}

struct PagePreviewLooks : ::testing::Test
{
    nivaro::testing::QuietBrowser browser;
    nivaro::testing::QuietView view;
    BoardSelection boards { SiteTable::defaults() };
    PageLoader loader { browser, view, boards };
    int reads = 0;
    QList<qsizetype> limits;
    const nivaro::testing::SampleBoardPage zbook = nivaro::testing::sampleBoardPage(Sites, SiteKind::ZBookHost, 10);
    // A read answered later, when the test says.
    std::function<void(std::optional<PagePreview::Prefix>)> heldRead;
    bool holdReads = false;
    PagePreview preview { loader, boards, SiteTable::defaults(),
        [this](qsizetype limit, std::function<void(std::optional<PagePreview::Prefix>)> done) {
            ++reads;
            limits.append(limit);
            if (holdReads)
                heldRead = std::move(done);
            else
                done(now(zbook.address, zbook.markup));
        } };
    QList<PreviewPage> shown;
    // Reads are answered at once again, the one held first.
    void release()
    {
        holdReads = false;
        if (heldRead)
            std::exchange(heldRead, {})(now(zbook.address, zbook.markup));
    }
    // The first look of a load, which comes once it has been downloading
    // for a moment.
    bool firstLook()
    {
        return waitFor([&] { return reads == 1; }, 10000);
    }
    void SetUp() override
    {
        // The page is still downloading.
        browser.isBusy = true;
        QObject::connect(&preview, &PagePreview::preview, [this](const PreviewPage& page) { shown.append(page); });
    }
};

TEST_F(PagePreviewLooks, TicksWhileThePageDownloadsShowItsAdsUntilItArrives)
{
    loader.DownloadBegin();
    loader.RecheckPage();
    ASSERT_TRUE(waitFor([&] { return shown.count() == 1; }, 10000));
    const auto page = shown.at(0);
    EXPECT_EQ(page.generation, loader.generation());
    EXPECT_GT(page.ads, 0);
    // The first look reads the page's beginning only; once ads are up, more of it.
    EXPECT_EQ(limits.value(0), PagePreview::FirstLookCharacters);
    // One look at a time: a tick while one is under way takes none.
    holdReads = true;
    ASSERT_TRUE(waitFor(
        [&] {
            loader.RecheckPage();
            return reads == 2;
        },
        10000));
    loader.RecheckPage();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(limits.value(1), PagePreview::LaterLookCharacters);
    // The page arrives: the look under way is dropped, and no tick looks again.
    loader.ProgressChange(-1, 100);
    std::exchange(heldRead, {})(now(zbook.address, zbook.markup));
    loader.RecheckPage();
    settle();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(PagePreviewLooks, ALookOfAnEarlierLoadIsNeverShown)
{
    holdReads = true;
    loader.DownloadBegin();
    ASSERT_TRUE(firstLook());
    loader.DownloadBegin();
    std::exchange(heldRead, {})(now(zbook.address, zbook.markup));
    settle();
    EXPECT_EQ(shown.count(), 0);
    // The new load looks for itself.
    release();
    loader.RecheckPage();
    ASSERT_TRUE(waitFor([&] { return shown.count() == 1; }, 10000));
    EXPECT_EQ(shown.at(0).generation, loader.generation());
}

TEST_F(PagePreviewLooks, ThePageBeforeIsNeverShownForTheNewOne)
{
    holdReads = true;
    loader.DownloadBegin();
    ASSERT_TRUE(firstLook());
    // The new document is not in yet: the window still holds the page before.
    PagePreview::Prefix before = now(zbook.address, zbook.markup);
    before.startedMs -= 5000;
    std::exchange(heldRead, {})(before);
    settle();
    EXPECT_TRUE(shown.isEmpty());
    // Nor the window's blank start-up page, which may have begun just
    // before the first load did.
    loader.RecheckPage();
    ASSERT_TRUE(waitFor([&] { return bool(heldRead); }, 10000));
    std::exchange(heldRead, {})(
        now(QStringLiteral("about:blank"), QStringLiteral("<html><head></head><body></body></html>")));
    settle();
    EXPECT_TRUE(shown.isEmpty());
    // Once it is, its ads are shown.
    release();
    ASSERT_TRUE(waitFor(
        [&] {
            loader.RecheckPage();
            return shown.size() == 1;
        },
        10000));
}

TEST_F(PagePreviewLooks, APageOfNoBoardIsLookedAtOnce)
{
    loader.DownloadBegin();
    holdReads = true;
    ASSERT_TRUE(firstLook());
    std::exchange(heldRead, {})(now(QStringLiteral("http://127.0.0.1:1/elsewhere"), zbook.markup));
    for (int i = 0; i < 5; ++i) {
        settle();
        loader.RecheckPage();
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(shown.count(), 0);
}

} // namespace
