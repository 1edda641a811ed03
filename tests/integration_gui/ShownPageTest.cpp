// A board page served over HTTP, opened in the real window: the page shown
// in the embedded browser is the rewritten one.

#include "app/PageLoader.h"
#include "app/f_Show.h"
#include "catalogue/BoardSelection.h"

#include <QFile>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <httplib.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace nivaro;

namespace {

QVariant evaluate(QWebEngineView* view, const QString& script)
{
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant& r) {
        result = r;
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, 20000);
    return result;
}

// Answers every request with one saved page.
class PageServer {
public:
    explicit PageServer(std::string page)
        : m_page(std::move(page))
    {
        m_server.Get(".*", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(m_page, "text/html; charset=utf-8");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~PageServer()
    {
        m_server.stop();
        m_thread.join();
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    bool listening() const { return m_port > 0; }

private:
    std::string m_page;
    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
};

} // namespace

TEST(ShownPage, ZBookBoardIsShownRewritten)
{
    QFile fixture(QStringLiteral(NIVARO_FIXTURES "/pages/zbookhost.html"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    PageServer server(fixture.readAll().toStdString());
    ASSERT_TRUE(server.listening());

    SiteTable sites = SiteTable::defaults();
    ASSERT_TRUE(sites.setBaseAddress(SiteKind::ZBookHost, server.base()));
    auto window = std::make_unique<f_Show>(sites);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->loader().Starting(); }, 20000));

    // The first board of the section whose site is a ZBook host.
    int slot = -1;
    for (int i = 0; i < BoardSelection::slotCount() && slot < 0; ++i) {
        window->boards().clickBoard(i);
        if (sites.matches(SiteKind::ZBookHost, window->boards().SelectedBoardURL()))
            slot = i;
    }
    ASSERT_GE(slot, 0) << "no ZBook board in the first section";
    const QString caption = window->boards().SelectedBoardCaption();
    window->cmdOpen->click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return window->loader().PageIntegrated(); }, 30000));
    const QString script = QStringLiteral(
        "document.body.getAttribute('bgcolor') + '|' + document.body.getAttribute('text') + '|' +"
        "document.body.innerHTML");
    QString shown;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        shown = evaluate(window->Web, script).toString();
        return shown.startsWith(QStringLiteral("#669999|#000000|"));
    }, 20000)) << shown.left(400).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>") + caption + QStringLiteral("</b>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Иван Петров")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Бесплатные гостевые книги")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Сайт владельца")));
}
