// A board page that arrives slowly, in the real window: its ads that have
// arrived are shown rewritten while the rest downloads, and the page ends as
// it would have without them. Each kind's board is served by a site of its
// own, its page held back half-way until the test lets the rest go.

#include "app/PagePreviewView.h"
#include "app/PageRoad.h"
#include "app/WebEngineBrowser.h"
#include "app/f_Show.h"
#include "catalogue/BoardSelection.h"
#include "catalogue/Catalogue.h"
#include "loading/PageLoader.h"
#include "loading/ShownPageIntegration.h"
#include "support/EventLoopWait.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/SampleBoardPage.h"
#include "support/WebViewSync.h"
#include "view/PageKindStatus.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <array>
#include <gtest/gtest.h>
#include <memory>

using namespace nivaro;

namespace {

// The answer of `script` in `view`'s page (in `world`), waited for awake.
QVariant evaluate(QWebEngineView& view, const QString& script, quint32 world = 0)
{
    return evaluateJavaScriptWith(
        view, script, nullptr, [](const auto& done) { (void)waitAwake(done, 20000); }, world);
}

// The body as the user reads it, and its ads, the new-ad marks left out
// (a page seen before has none).
const QString ReadBodyScript = QStringLiteral(
    "(function () { var b = document.body; if (!b) return '';"
    " var c = b.cloneNode(true); c.querySelectorAll('.nivaro-new').forEach(function (e) { e.remove(); });"
    " c.querySelectorAll('style').forEach(function (e) { e.remove(); });"
    " return b.getAttribute('bgcolor') + '|' + c.innerHTML; })()");

class PagePreviews : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SiteTable sites = SiteTable::defaults();
        for (const SiteKind kind : AllSiteKinds) {
            auto& server = s_servers[static_cast<int>(kind)];
            server = std::make_unique<LoopbackServer>();
            if (!server->listening() || !sites.setBaseAddress(kind, server->base()))
                return;
        }
        s_sites = std::make_unique<SiteTable>(sites);
        s_window = std::make_unique<f_Show>(sites);
        s_window->show();
        if (!QTest::qWaitForWindowExposed(s_window.get())
            || !waitAwake([] { return !s_window->pageRoad().loader().Starting(); }, 20000))
            s_window.reset();
    }
    static void TearDownTestSuite()
    {
        s_window.reset();
        for (auto& server : s_servers)
            server.reset();
    }
    void SetUp() override { ASSERT_TRUE(s_window) << "the window did not start"; }

    f_Show& window() { return *s_window; }
    PagePreviewView& preview() { return *window().findChild<PagePreviewView*>(); }
    LoopbackServer& server(SiteKind kind) { return *s_servers[static_cast<int>(kind)]; }

    // Opens the catalogue's first board of `kind`, or its address where the
    // catalogue has none of the kind (a forum is reached by its topics).
    void open(SiteKind kind, const nivaro::testing::SampleBoardPage& page)
    {
        for (int section = 0; section < SectionCount; ++section) {
            window().boards().clickSection(section);
            for (int i = 0; i < BoardSelection::slotCount(); ++i) {
                window().boards().clickBoard(i);
                if (s_sites->matches(kind, window().boards().SelectedBoardURL())) {
                    widget<QToolButton>(window(), "cmdOpen").click();
                    return;
                }
            }
        }
        window().pageRoad().loader().OpenAddress(page.address);
    }

    // Serves `page` for the board, its first half at once and the rest when
    // the gate opens; none: whole at once.
    void serve(SiteKind kind, const nivaro::testing::SampleBoardPage& page, std::shared_ptr<std::atomic_bool> gate)
    {
        LoopbackServer::Answer answer = LoopbackServer::utf8Page(page.markup.toUtf8());
        if (gate) {
            answer.gate = gate;
            answer.gateAt = answer.body.size() / 2;
        }
        server(kind).route(page.target(), answer);
    }

    // Waits until the rewrite of the current load is in the page whole,
    // then reads the page.
    QString shownBody(QSignalSpy& finished)
    {
        const auto done = [&] {
            for (const QList<QVariant>& signal : finished)
                if (signal.at(0).toULongLong() == window().pageRoad().loader().generation())
                    return true;
            return false;
        };
        if (!waitAwake(done, 30000))
            return QStringLiteral("(not rewritten)");
        return evaluate(widget<QWebEngineView>(window(), "Web"), ReadBodyScript).toString();
    }

    ShownPageIntegration& integration() { return *window().findChild<ShownPageIntegration*>(); }

    QString previewBody()
    {
        return evaluate(preview().view(), ReadBodyScript, QWebEngineScript::ApplicationWorld).toString();
    }

    static inline std::unique_ptr<SiteTable> s_sites;
    static inline std::unique_ptr<f_Show> s_window;
    static inline std::array<std::unique_ptr<LoopbackServer>, SiteKindCount> s_servers;
};

TEST_F(PagePreviews, EachKindsAdsAppearBeforeThePageEndsAndTheFinalPageIsTheSame)
{
    for (const SiteKind kind : AllSiteKinds) {
        SCOPED_TRACE(siteKindName(kind).toStdString());
        const auto page = nivaro::testing::sampleBoardPage(*s_sites, kind, 10);
        // Today's road: the page whole at once.
        serve(kind, page, nullptr);
        QSignalSpy firstFinished(&integration(), &ShownPageIntegration::finished);
        open(kind, page);
        const QString whole = shownBody(firstFinished);
        ASSERT_TRUE(whole.contains(page.board.ads.first().name.toHtmlEscaped()))
            << whole.left(300).toStdString() << " " << page.target().toStdString() << " "
            << server(kind).requestLines().join(' ').toStdString()
            << window().boards().SelectedBoardURL().toStdString();

        auto gate = std::make_shared<std::atomic_bool>(false);
        serve(kind, page, gate);
        QSignalSpy painted(&preview(), &PagePreviewView::painted);
        QSignalSpy finished(&integration(), &ShownPageIntegration::finished);
        open(kind, page);
        ASSERT_TRUE(waitAwake([&] { return !painted.isEmpty(); }, 20000)) << "no preview while the page downloads";
        // Up over the waiting notice, with some of the ads, while the page
        // still loads.
        EXPECT_TRUE(window().pageRoad().loader().Loading());
        EXPECT_TRUE(preview().showing());
        EXPECT_GT(painted.first().at(1).value<qsizetype>(), 0);
        const QString shown = previewBody();
        EXPECT_TRUE(shown.contains(page.board.ads.first().name.toHtmlEscaped())) << shown.left(300).toStdString();
        EXPECT_FALSE(shown.contains(page.board.ads.last().name.toHtmlEscaped()));
        EXPECT_EQ(preview().noticeText(), previewNotice(painted.first().at(1).value<qsizetype>()));

        *gate = true;
        ASSERT_TRUE(waitAwake([&] { return !window().pageRoad().loader().Loading(); }, 30000));
        EXPECT_FALSE(preview().showing());
        EXPECT_EQ(shownBody(finished), whole);
        EXPECT_TRUE(preview().noticeText().isEmpty());
    }
    EXPECT_EQ(window().pageRoad().browser().renderersEnded(), 0);
}

TEST_F(PagePreviews, ThePageEndsWhereTheUserScrolledItsPreview)
{
    const SiteKind kind = SiteKind::ZBookHost;
    const auto page = nivaro::testing::sampleBoardPage(*s_sites, kind, 10);
    auto gate = std::make_shared<std::atomic_bool>(false);
    serve(kind, page, gate);
    QSignalSpy painted(&preview(), &PagePreviewView::painted);
    QSignalSpy finished(&integration(), &ShownPageIntegration::finished);
    open(kind, page);
    ASSERT_TRUE(waitAwake([&] { return !painted.isEmpty(); }, 20000));
    (void)evaluate(
        preview().view(), QStringLiteral("window.scrollTo(0, 120); true"), QWebEngineScript::ApplicationWorld);
    ASSERT_TRUE(waitAwake([&] { return preview().view().page()->scrollPosition().y() >= 119; }, 10000));
    *gate = true;
    (void)shownBody(finished);
    QWebEngineView& web = widget<QWebEngineView>(window(), "Web");
    EXPECT_TRUE(waitAwake([&] { return web.page()->scrollPosition().y() >= 119; }, 10000))
        << web.page()->scrollPosition().y();
}

TEST_F(PagePreviews, APageThatNeverEndsKeepsItsAdsShownAndStopStillHandsItOff)
{
    const SiteKind kind = SiteKind::ZBookHost;
    const auto page = nivaro::testing::sampleBoardPage(*s_sites, kind, 10);
    serve(kind, page, std::make_shared<std::atomic_bool>(false));
    QSignalSpy painted(&preview(), &PagePreviewView::painted);
    QSignalSpy finished(&integration(), &ShownPageIntegration::finished);
    open(kind, page);
    ASSERT_TRUE(waitAwake([&] { return !painted.isEmpty(); }, 20000));
    // Later looks find the same ads; the preview stays up.
    (void)waitAwake([] { return false; }, 1000);
    EXPECT_TRUE(window().pageRoad().loader().Loading());
    EXPECT_TRUE(preview().showing());

    widget<QToolButton>(window(), "cmdStop").click();
    EXPECT_FALSE(window().pageRoad().loader().Loading());
    EXPECT_FALSE(preview().showing());
    // The page as far as it came is rewritten, as Stop always does.
    const QString shown = shownBody(finished);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("#669999|"))) << shown.left(300).toStdString();
    EXPECT_TRUE(shown.contains(page.board.ads.first().name.toHtmlEscaped()));
    EXPECT_FALSE(widget<QPlainTextEdit>(window(), "txtSplash").isVisible());
}

TEST_F(PagePreviews, ALinkFollowedInThePreviewOpensInTheWindow)
{
    const SiteKind kind = SiteKind::ZBookHost;
    const auto page = nivaro::testing::sampleBoardPage(*s_sites, kind, 10);
    serve(kind, page, std::make_shared<std::atomic_bool>(false));
    server(kind).route("/elsewhere.html", LoopbackServer::utf8Page("<html><body><p>в другом месте</p></body></html>"));
    QSignalSpy painted(&preview(), &PagePreviewView::painted);
    open(kind, page);
    ASSERT_TRUE(waitAwake([&] { return !painted.isEmpty(); }, 20000));
    const QString target = server(kind).base() + QStringLiteral("elsewhere.html");
    (void)evaluate(preview().view(),
        QStringLiteral("var a = document.createElement('a'); a.href = '%1'; a.textContent = 'x';"
                       " document.body.appendChild(a); a.click(); true")
            .arg(target),
        QWebEngineScript::ApplicationWorld);
    QWebEngineView& web = widget<QWebEngineView>(window(), "Web");
    EXPECT_TRUE(waitAwake([&] { return web.url() == QUrl(target) && !window().pageRoad().loader().Loading(); }, 20000))
        << web.url().toString().toStdString();
    EXPECT_FALSE(preview().showing());
    // The preview's own view went nowhere.
    EXPECT_NE(preview().view().url(), QUrl(target));
}

// The beginning of a big page, as the looks read it: the page's own markup,
// cut at the limit.
TEST(PagePreviewRead, TheBeginningOfABigPageIsReadAsItStands)
{
    QWebEngineView view;
    WebEngineBrowser browser(&view);
    QString rows;
    for (int i = 0; i < 2000; ++i)
        rows += QStringLiteral("<tr><td>ряд %1 &amp; &lt;b&gt;&nbsp;x</td><td><b>ООО</b> <!--c--></td></tr>").arg(i);
    ASSERT_TRUE(loadHtmlSync(view,
        QStringLiteral("<html><head><style>td { color: red }</style></head><body bgcolor=\"#fff\"><p>шапка</p>"
                       "<table border=\"1\"><tbody>")
            + rows + QStringLiteral("</tbody></table><p>подвал</p></body></html>")));
    const auto read = [&](qsizetype limit) {
        std::optional<PagePreview::Prefix> prefix;
        bool done = false;
        browser.readPrefix(limit, [&](std::optional<PagePreview::Prefix> p) {
            prefix = std::move(p);
            done = true;
        });
        (void)waitAwake([&] { return done; }, 20000);
        return prefix.value_or(PagePreview::Prefix {});
    };
    const QString whole = evaluate(view, QStringLiteral("document.documentElement.outerHTML")).toString();
    EXPECT_EQ(read(0).markup, whole);
    const PagePreview::Prefix begun = read(4096);
    EXPECT_EQ(begun.markup, whole.left(4096));
    EXPECT_TRUE(begun.markup.contains(QStringLiteral("ряд 0 &amp; &lt;b&gt;&nbsp;x")));
    // The facts of the page: no doctype, so quirks; its navigation began now.
    EXPECT_TRUE(begun.quirks);
    EXPECT_NEAR(double(begun.startedMs), double(QDateTime::currentMSecsSinceEpoch()), 60000.0);
}

} // namespace
