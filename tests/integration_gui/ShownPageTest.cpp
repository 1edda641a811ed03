// A board page served over HTTP, opened in the real window: the page shown
// in the embedded browser is the rewritten one, and the toolbar switches it
// back to the page as the board sent it.

#include "loading/PageLoader.h"
#include "app/WebEngineBrowser.h"
#include "app/f_Show.h"
#include "catalogue/BoardSelection.h"
#include "integration/PageVersions.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "support/LoopbackServer.h"
#include "support/WebViewSync.h"
#include "support/FindWidget.h"

#include <functional>
#include <memory>

using namespace nivaro;

namespace {

QVariant evaluate(QWebEngineView* view, const QString& script)
{
    return evaluateJavaScriptSync(*view, script);
}

std::string fixture(const char* name)
{
    QFile file(QStringLiteral(NIVARO_FIXTURES "/pages/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The shown body: its attributes as "name=value" in order, then its markup.
const QString ShownBodyScript = QStringLiteral(
    "(function () { var b = document.body; var a = [];"
    " for (var i = 0; i < b.attributes.length; ++i) a.push(b.attributes[i].name + '=' + b.attributes[i].value);"
    " return a.join(' ') + '|' + b.innerHTML; })()");

// Waits until the shown body satisfies `condition`; returns what it last was.
QString waitForBody(QWebEngineView* view, const std::function<bool(const QString&)>& condition)
{
    QString shown;
    (void)QTest::qWaitFor([&] {
        shown = evaluate(view, ShownBodyScript).toString();
        return condition(shown);
    }, 20000);
    return shown;
}

// Selects the first board of the first section whose site is a ZBook host.
bool selectZBookBoard(f_Show& window, const SiteTable& sites)
{
    for (int i = 0; i < BoardSelection::slotCount(); ++i) {
        window.boards().clickBoard(i);
        if (sites.matches(SiteKind::ZBookHost, window.boards().SelectedBoardURL()))
            return true;
    }
    return false;
}

// The main window on `sites`, shown and past its start-up; null when it did
// not get there.
std::unique_ptr<f_Show> startedWindow(const SiteTable& sites)
{
    auto window = std::make_unique<f_Show>(sites);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())
        || !QTest::qWaitFor([&] { return !window->loader().Starting(); }, 20000))
        return nullptr;
    return window;
}

} // namespace

TEST(ShownPage, ZBookBoardIsShownRewritten)
{
    const std::string page = fixture("zbookhost.html");
    ASSERT_FALSE(page.empty());
    LoopbackServer server { LoopbackServer::utf8Page(QByteArray::fromStdString(page)) };
    ASSERT_TRUE(server.listening());

    SiteTable sites = SiteTable::defaults();
    ASSERT_TRUE(sites.setBaseAddress(SiteKind::ZBookHost, server.base()));
    auto window = startedWindow(sites);
    ASSERT_TRUE(window) << "the window did not start";
    ASSERT_TRUE(selectZBookBoard(*window, sites)) << "no ZBook board in the first section";
    const QString caption = window->boards().SelectedBoardCaption();
    widget<QToolButton>(*window, "cmdOpen").click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return window->loader().PageIntegrated(); }, 30000));
    const QString script = QStringLiteral(
        "document.body.getAttribute('bgcolor') + '|' + document.body.getAttribute('text') + '|' +"
        "document.body.innerHTML");
    QString shown;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        shown = evaluate(&widget<QWebEngineView>(*window, "Web"), script).toString();
        return shown.startsWith(QStringLiteral("#669999|#000000|"));
    }, 20000)) << shown.left(400).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>") + caption + QStringLiteral("</b>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Иван Петров")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Бесплатные гостевые книги")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Сайт владельца")));
    // Uncovered once written, and the loading state over.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return evaluate(&widget<QWebEngineView>(*window, "Web"), QStringLiteral("getComputedStyle(document.documentElement).display"))
                   .toString()
            == QStringLiteral("block");
    }, 10000));
    EXPECT_FALSE(window->loader().Loading());
    EXPECT_FALSE(widget<QPlainTextEdit>(*window, "txtSplash").isVisible());
    EXPECT_EQ(window->browser().renderersEnded(), 0);
}

TEST(ShownPage, TheToolbarShowsTheBoardsOwnPageAndTheRewrittenOne)
{
    LoopbackServer server { LoopbackServer::utf8Page(QByteArray::fromStdString(fixture("zbookhost.html"))) };
    ASSERT_TRUE(server.listening());
    SiteTable sites = SiteTable::defaults();
    ASSERT_TRUE(sites.setBaseAddress(SiteKind::ZBookHost, server.base()));
    auto window = startedWindow(sites);
    ASSERT_TRUE(window) << "the window did not start";
    QToolButton* toggle = &widget<QToolButton>(*window, "chkOriginal");
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Показать исходную страницу"));
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_FALSE(toggle->icon().isNull());
    // Nothing to switch before a board page has been rewritten.
    EXPECT_FALSE(toggle->isEnabled());

    ASSERT_TRUE(selectZBookBoard(*window, sites));
    const QString caption = window->boards().SelectedBoardCaption();
    widget<QToolButton>(*window, "cmdOpen").click();

    // 1. Rewritten, and the switch offered.
    const QString rewrittenStart = QStringLiteral("bgcolor=#669999 text=#000000 background= vlink=#003333 alink=#003333|");
    QString shown = waitForBody(&widget<QWebEngineView>(*window, "Web"), [&](const QString& body) { return body.startsWith(rewrittenStart); });
    ASSERT_TRUE(shown.startsWith(rewrittenStart)) << shown.left(300).toStdString();
    const QString rewritten = shown;
    EXPECT_TRUE(rewritten.contains(QStringLiteral("<b>") + caption + QStringLiteral("</b>")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggle->isEnabled(); }, 20000));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(toggle->property("keptNothing").toBool());
    EXPECT_NE(window->statusText(), keptNothingNotice());

    // 2. Pressed: the page as the board sent it, its own colours and all.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    const QString originalStart = QStringLiteral("bgcolor=#FFFFFF text=#333333 background=/img/fon.gif|");
    shown = waitForBody(&widget<QWebEngineView>(*window, "Web"), [&](const QString& body) { return body.startsWith(originalStart); });
    EXPECT_TRUE(shown.startsWith(originalStart)) << shown.left(300).toStdString();
    for (const char* text : { "Бесплатные гостевые книги", "Сайт владельца", "Регистрация", "© ZBook, 2003" })
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(shown.contains(QStringLiteral("<b>") + caption + QStringLiteral("</b>")));
    // Still the same load: the page was not fetched again.
    EXPECT_TRUE(window->loader().PageIntegrated());
    // The status bar and the button's tip say what is shown and how to go back.
    EXPECT_EQ(window->statusText(), originalShownNotice());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Показать переписанную страницу"));

    // 3. Pressed again: the rewritten page, exactly as it was, and the
    //    page's own line in the status bar.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    shown = waitForBody(&widget<QWebEngineView>(*window, "Web"), [&](const QString& body) { return body == rewritten; });
    EXPECT_EQ(shown, rewritten);
    EXPECT_TRUE(window->statusText().startsWith(QStringLiteral("Доска: "))) << window->statusText().toStdString();
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Показать исходную страницу"));

    // 4. A new load, left showing the original: the switch starts over,
    //    unpressed and off until the new page has been rewritten.
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(toggle->isChecked());
    server.setAnswer(LoopbackServer::utf8Page(QByteArray::fromStdString(fixture("zbookhost-fewtables.html"))));
    const quint64 before = window->loader().generation();
    widget<QToolButton>(*window, "cmdOpen").click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->loader().generation() > before; }, 20000));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(toggle->isEnabled());

    // 5. A ZBook page with too few tables: the rule kept only the caption;
    //    the status bar says so and the switch is offered, lit up.
    const QString onlyCaption = QStringLiteral("bgcolor=#669999 text=#000000 link=#003399 background= vlink=#003333 alink=#003333|");
    shown = waitForBody(&widget<QWebEngineView>(*window, "Web"), [&](const QString& body) { return body.startsWith(onlyCaption); });
    ASSERT_TRUE(shown.startsWith(onlyCaption)) << shown.left(300).toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("В этой книге пока нет")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggle->isEnabled(); }, 20000));
    EXPECT_TRUE(toggle->property("keptNothing").toBool());
    EXPECT_EQ(window->statusText(),
              QStringLiteral("На странице не найден список объявлений — можно показать исходную страницу."));
    QTest::mouseClick(toggle, Qt::LeftButton);
    const QString fewOriginal = QStringLiteral("bgcolor=#FFFFF0 text=#222222 link=#003399 background=/img/fon.gif|");
    shown = waitForBody(&widget<QWebEngineView>(*window, "Web"), [&](const QString& body) { return body.startsWith(fewOriginal); });
    EXPECT_TRUE(shown.startsWith(fewOriginal)) << shown.left(300).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("В этой книге пока нет ни одной записи.")));
    EXPECT_EQ(window->statusText(), originalShownNotice());
    // Back on the rewritten page, the status bar says again that it kept nothing.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(window->statusText(), keptNothingNotice());
}

TEST(ShownPage, ADocumentStartsCoveredWithItsScriptsRunningUntilItIsRevealed)
{
    QWebEngineView view;
    view.resize(400, 300);
    view.show();
    WebEngineBrowser browser(&view);
    ASSERT_TRUE(loadHtmlSync(view, QStringLiteral("<html><body><p id=p>Доска</p>"
                                                  "<script>window.ran = document.getElementById('p').textContent;</script>"
                                                  "</body></html>")));
    const QString state = QStringLiteral("getComputedStyle(document.documentElement).display + '|' + window.ran");
    EXPECT_EQ(evaluate(&view, state).toString(), QStringLiteral("none|Доска"));
    browser.revealPage();
    QString shown;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        shown = evaluate(&view, state).toString();
        return shown == QStringLiteral("block|Доска");
    }, 10000)) << shown.toStdString();
    // Revealed for good: a second reveal changes nothing.
    browser.revealPage();
    EXPECT_EQ(evaluate(&view, state).toString(), QStringLiteral("block|Доска"));
    EXPECT_EQ(browser.renderersEnded(), 0);
}
