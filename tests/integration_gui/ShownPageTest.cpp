// A board page served over HTTP, opened in the real window: the page shown
// in the embedded browser is the rewritten one, and the toolbar switches it
// back to the page as the board sent it.

#include "app/PageRoad.h"
#include "app/WebEngineBrowser.h"
#include "app/f_Show.h"
#include "catalogue/BoardSelection.h"
#include "integration/BodyWriteScript.h"
#include "integration/PageDecoding.h"
#include "integration/PageVersions.h"
#include "loading/PageLoader.h"
#include "loading/ShownPageIntegration.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/WebViewSync.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <functional>
#include <gtest/gtest.h>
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
    (void)QTest::qWaitFor(
        [&] {
            shown = evaluate(view, ShownBodyScript).toString();
            return condition(shown);
        },
        20000);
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
        || !QTest::qWaitFor([&] { return !window->pageRoad().loader().Starting(); }, 20000))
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

    ASSERT_TRUE(QTest::qWaitFor([&] { return window->pageRoad().loader().PageIntegrated(); }, 30000));
    const QString script
        = QStringLiteral("document.body.getAttribute('bgcolor') + '|' + document.body.getAttribute('text') + '|' +"
                         "document.body.innerHTML");
    QString shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shown = evaluate(&widget<QWebEngineView>(*window, "Web"), script).toString();
            return shown.startsWith(QStringLiteral("#669999|#000000|"));
        },
        20000))
        << shown.left(400).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>") + caption + QStringLiteral("</b>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Иван Петров")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Бесплатные гостевые книги")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Сайт владельца")));
    // Uncovered once written, and the loading state over.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(&widget<QWebEngineView>(*window, "Web"),
                       QStringLiteral("getComputedStyle(document.documentElement).display"))
                       .toString()
                == QStringLiteral("block");
        },
        10000));
    EXPECT_FALSE(window->pageRoad().loader().Loading());
    EXPECT_FALSE(widget<QPlainTextEdit>(*window, "txtSplash").isVisible());
    EXPECT_EQ(window->pageRoad().browser().renderersEnded(), 0);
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
    const QString rewrittenStart
        = QStringLiteral("bgcolor=#669999 text=#000000 background= vlink=#003333 alink=#003333|");
    QString shown = waitForBody(
        &widget<QWebEngineView>(*window, "Web"), [&](const QString& body) { return body.startsWith(rewrittenStart); });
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
    shown = waitForBody(
        &widget<QWebEngineView>(*window, "Web"), [&](const QString& body) { return body.startsWith(originalStart); });
    EXPECT_TRUE(shown.startsWith(originalStart)) << shown.left(300).toStdString();
    for (const char* text : { "Бесплатные гостевые книги", "Сайт владельца", "Регистрация", "© ZBook, 2003" })
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(shown.contains(QStringLiteral("<b>") + caption + QStringLiteral("</b>")));
    // Still the same load: the page was not fetched again.
    EXPECT_TRUE(window->pageRoad().loader().PageIntegrated());
    // The status bar and the button's tip say what is shown and how to go back.
    EXPECT_EQ(window->statusText(), originalShownNotice());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Показать переписанную страницу"));

    // 3. Pressed again: the rewritten page, exactly as it was, and the
    //    page's own line in the status bar.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    shown
        = waitForBody(&widget<QWebEngineView>(*window, "Web"), [&](const QString& body) { return body == rewritten; });
    EXPECT_EQ(shown, rewritten);
    EXPECT_TRUE(window->statusText().startsWith(QStringLiteral("Доска: "))) << window->statusText().toStdString();
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Показать исходную страницу"));

    // 4. A new load, left showing the original: the switch starts over,
    //    unpressed and off until the new page has been rewritten.
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(toggle->isChecked());
    server.setAnswer(LoopbackServer::utf8Page(QByteArray::fromStdString(fixture("zbookhost-fewtables.html"))));
    const quint64 before = window->pageRoad().loader().generation();
    widget<QToolButton>(*window, "cmdOpen").click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->pageRoad().loader().generation() > before; }, 20000));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(toggle->isEnabled());

    // 5. A ZBook page with too few tables: the rule kept only the caption;
    //    the status bar says so and the switch is offered, lit up.
    const QString onlyCaption
        = QStringLiteral("bgcolor=#669999 text=#000000 link=#003399 background= vlink=#003333 alink=#003333|");
    shown = waitForBody(
        &widget<QWebEngineView>(*window, "Web"), [&](const QString& body) { return body.startsWith(onlyCaption); });
    ASSERT_TRUE(shown.startsWith(onlyCaption)) << shown.left(300).toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("В этой книге пока нет")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggle->isEnabled(); }, 20000));
    EXPECT_TRUE(toggle->property("keptNothing").toBool());
    EXPECT_EQ(window->statusText(),
        QStringLiteral("На странице не найден список объявлений — можно показать исходную страницу."));
    QTest::mouseClick(toggle, Qt::LeftButton);
    const QString fewOriginal = QStringLiteral("bgcolor=#FFFFF0 text=#222222 link=#003399 background=/img/fon.gif|");
    shown = waitForBody(
        &widget<QWebEngineView>(*window, "Web"), [&](const QString& body) { return body.startsWith(fewOriginal); });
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
    ASSERT_TRUE(loadHtmlSync(view,
        QStringLiteral("<html><body><p id=p>Доска</p>"
                       "<script>window.ran = document.getElementById('p').textContent;</script>"
                       "</body></html>")));
    const QString state = QStringLiteral("getComputedStyle(document.documentElement).display + '|' + window.ran");
    EXPECT_EQ(evaluate(&view, state).toString(), QStringLiteral("none|Доска"));
    browser.revealPage();
    QString shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shown = evaluate(&view, state).toString();
            return shown == QStringLiteral("block|Доска");
        },
        10000))
        << shown.toStdString();
    // Revealed for good: a second reveal changes nothing.
    browser.revealPage();
    EXPECT_EQ(evaluate(&view, state).toString(), QStringLiteral("block|Доска"));
    EXPECT_EQ(browser.renderersEnded(), 0);
}

namespace {

// Runs one of the program's scripts (its own world) in the view's page and
// waits for the answer.
QVariant runProgramScript(QWebEngineView& view, const QString& script)
{
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    view.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& value) {
        answer->value = value;
        answer->done = true;
    });
    (void)QTest::qWaitFor([&] { return answer->done; }, 20000);
    return answer->value;
}

const QString BodyMarkup = QStringLiteral("document.body.innerHTML");

QString repeated(const QString& text, int count)
{
    return text.repeated(count);
}

} // namespace

TEST(ShownPage, ABodyWrittenInPiecesIsTheBodyWrittenWhole)
{
    // Chromium's own parse decides: each markup written whole, then in
    // pieces, must leave the same body.
    QWebEngineView view;
    view.resize(600, 400);
    view.show();
    const QString row
        = QStringLiteral("<tr bgcolor=#E1F2FD><td><b>ООО «Лесторг»</b>, г. Вологда &amp; обл.</td><td>Доска 50х150 "
                         "<a href=\"/ad?id=1\">подробнее</a><br></td></tr>\n");
    const struct
    {
        const char* what;
        QString markup;
    } cases[] = {
        { "a listing table",
            QStringLiteral("<center><h2><font color=white><b>Доска</b></font></h2></center>"
                           "<table width='85%' border=0><tbody>")
                + repeated(row, 200) + QStringLiteral("</tbody></TABLE><br><p>подвал</p>") },
        { "entries in a cell of a layout table",
            QStringLiteral("<table><tbody><tr><td>меню</td><td>")
                + repeated(QStringLiteral("<p><b>Андрей</b> (Челябинск): арматура А500С.</p><hr size=1>\n"), 300)
                + QStringLiteral("</td></tr></tbody></table><a name=write></a>") },
        { "nested divs and lists",
            QStringLiteral("<div id=page><ul><li>меню<ul><li>а</li></ul></li></ul><div id=ads>")
                + repeated(QStringLiteral("<div class=ad><script>var x = '</div>';</script><!-- </div> -->"
                                          "<p>Продам <i>трубу</i></p><form><input name=q></form></div>\n"),
                    200)
                + QStringLiteral("</div><ol>") + repeated(QStringLiteral("<li>пункт</li>"), 300)
                + QStringLiteral("</ol></div><hr>") },
        { "centered tables between rules",
            repeated(QStringLiteral("<center><table width=\"98%\"><tbody><tr><td>Продам швеллер 16П</td></tr>"
                                    "</tbody></table></center>\n<hr>\n"),
                300) },
        { "markup written whole (rows without a table body)",
            QStringLiteral("<table>") + repeated(row, 200) + QStringLiteral("</table>") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadHtmlSync(view, QStringLiteral("<html><body bgcolor=white><p>до</p></body></html>")));
        const PageBody body { c.markup, { { QStringLiteral("text"), QStringLiteral("#000000") } } };
        ASSERT_TRUE(runProgramScript(view, bodyWriteScript(body, BodyAttributeWrite::Set, false)).toBool());
        const QString whole = evaluate(&view, BodyMarkup).toString();
        ASSERT_FALSE(whole.isEmpty());

        ASSERT_TRUE(loadHtmlSync(view, QStringLiteral("<html><body bgcolor=white><p>до</p></body></html>")));
        const BodyWriteScripts scripts = bodyWriteScripts(body, BodyAttributeWrite::Set, false, 7, 2048, 2048);
        const bool cut = !QString::fromLatin1(c.what).contains(QStringLiteral("whole"));
        EXPECT_EQ(!scripts.rest.isEmpty(), cut);
        ASSERT_TRUE(runProgramScript(view, scripts.first).toBool());
        if (cut) {
            // The first piece alone: a part of the body, the page uncovered.
            const QString first = evaluate(&view, BodyMarkup).toString();
            EXPECT_LT(first.size(), whole.size() / 2);
        }
        for (const QString& piece : scripts.rest)
            EXPECT_EQ(runProgramScript(view, piece), QVariant(true));
        EXPECT_EQ(evaluate(&view, BodyMarkup).toString(), whole);
        EXPECT_EQ(evaluate(&view,
                      QStringLiteral("document.body.getAttribute('text') + "
                                     "getComputedStyle(document.documentElement).display"))
                      .toString(),
            QStringLiteral("#000000block"));
    }
}

TEST(ShownPage, PiecesOfAWriteThatWasReplacedLandNowhere)
{
    QWebEngineView view;
    view.resize(600, 400);
    view.show();
    const QString markup = QStringLiteral("<div id=ads>")
        + repeated(QStringLiteral("<div class=ad>Продам трубу 57х3,5</div>\n"), 400) + QStringLiteral("</div>");
    const BodyWriteScripts scripts
        = bodyWriteScripts(PageBody { markup, {} }, BodyAttributeWrite::Set, false, 3, 1024, 1024);
    ASSERT_GE(scripts.rest.size(), 2);

    // 1. Another write (the original/rewritten switch) after the first piece.
    ASSERT_TRUE(loadHtmlSync(view, QStringLiteral("<html><body></body></html>")));
    ASSERT_TRUE(runProgramScript(view, scripts.first).toBool());
    EXPECT_EQ(runProgramScript(view, scripts.rest[0]), QVariant(true));
    ASSERT_TRUE(runProgramScript(
        view, bodyWriteScript(PageBody { QStringLiteral("<p>исходная</p>"), {} }, BodyAttributeWrite::Replace, false))
                    .toBool());
    for (const QString& piece : scripts.rest.mid(1))
        EXPECT_EQ(runProgramScript(view, piece), QVariant(false));
    EXPECT_EQ(evaluate(&view, BodyMarkup).toString(), QStringLiteral("<p>исходная</p>"));

    // 2. Another document after the first piece.
    ASSERT_TRUE(runProgramScript(view, scripts.first).toBool());
    ASSERT_TRUE(loadHtmlSync(view, QStringLiteral("<html><body><p>следующая</p></body></html>")));
    for (const QString& piece : scripts.rest)
        EXPECT_EQ(runProgramScript(view, piece), QVariant(false));
    EXPECT_EQ(evaluate(&view, BodyMarkup).toString(), QStringLiteral("<p>следующая</p>"));
    EXPECT_EQ(runProgramScript(view, firstPiecePaintedScript(3)), QVariant());
}

namespace {

// A ZBook guestbook page whose listing (the fifth table) holds `rows` entries
// that carry `word`: big enough that its rewritten body goes to the page in
// several pieces.
QByteArray bigZBookPage(const QString& word, int rows)
{
    const QString row = QStringLiteral("<tr><td><b>ООО «%1»</b>, г. Вологда</td><td>Доска обрезная 50х150, сосна. "
                                       "Тел. (8172) 55-12-34 <a href=\"/ad?id=1\">подробнее</a></td></tr>\n")
                            .arg(word);
    QString page = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Доска</title></head>"
                                  "<body bgcolor=#FFFFFF text=#333333>");
    page += QStringLiteral("<table width=\"100%\"><tr><td>шапка</td></tr></table>\n").repeated(4);
    page += QStringLiteral("<table border=\"1\"><tr><td><b>a</b><a>b</a><b>c</b><a>d</a><b>e</b></td></tr>");
    page += row.repeated(rows);
    page += QStringLiteral("</table></body></html>");
    return page.toUtf8();
}

int occurrences(const QString& text, const QString& word)
{
    return int(text.count(word));
}

// The window on a ZBook board of `server`, with the rewrites' outcomes recorded.
struct AppendingStage
{
    LoopbackServer server;
    SiteTable sites = SiteTable::defaults();
    std::unique_ptr<f_Show> window;
    QList<std::pair<quint64, bool>> finished; // generation, with a body
    bool ready = false;

    explicit AppendingStage(int rows = 9000)
        : server(LoopbackServer::utf8Page(bigZBookPage(QStringLiteral("Первая"), rows)))
    {
        if (!server.listening() || !sites.setBaseAddress(SiteKind::ZBookHost, server.base()))
            return;
        window = startedWindow(sites);
        if (!window || !selectZBookBoard(*window, sites))
            return;
        auto* integration = window->findChild<ShownPageIntegration*>();
        if (!integration)
            return;
        // The rest of the page in several pieces, as a page of many
        // megabytes comes.
        integration->setLaterPieceSize(256 * 1024);
        QObject::connect(integration, &ShownPageIntegration::finished, window.get(),
            [this](quint64 generation, const IntegrationOutcome& outcome) {
                finished.append({ generation, outcome.body.has_value() });
            });
        ready = true;
    }
    QWebEngineView* web() { return &widget<QWebEngineView>(*window, "Web"); }
    // Runs `then` as the load of the next Open ends: the first screen is in
    // the page, the rest still to come.
    void openAndAtFirstScreen(std::function<void()> then)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&window->pageRoad().loader(), &PageLoader::loadingChanged, window.get(),
            [connection, then = std::move(then)](bool loading) {
                if (loading)
                    return;
                QObject::disconnect(*connection);
                then();
            });
        widget<QToolButton>(*window, "cmdOpen").click();
    }
    bool finishedWithBody(quint64 generation) const
    {
        for (const auto& [g, body] : finished)
            if (g == generation && body)
                return true;
        return false;
    }
};

} // namespace

TEST(ShownPage, AnOpenDuringTheAppendingShowsOnlyTheNextPage)
{
    AppendingStage stage;
    ASSERT_TRUE(stage.ready);
    quint64 first = 0;
    bool stillAppending = false;
    stage.openAndAtFirstScreen([&] {
        first = stage.window->pageRoad().loader().generation();
        stillAppending = stage.finished.isEmpty();
        stage.server.setAnswer(LoopbackServer::utf8Page(bigZBookPage(QStringLiteral("Вторая"), 300)));
        widget<QToolButton>(*stage.window, "cmdOpen").click();
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return first != 0 && stage.finishedWithBody(stage.window->pageRoad().loader().generation())
                && stage.window->pageRoad().loader().generation() > first;
        },
        30000));
    EXPECT_TRUE(stillAppending) << "the first page was whole before its load ended";
    // Whatever was still to come for the first page lands nowhere, however late.
    QTest::qWait(500);
    const QString shown = evaluate(stage.web(), BodyMarkup).toString();
    EXPECT_EQ(occurrences(shown, QStringLiteral("Первая")), 0);
    EXPECT_EQ(occurrences(shown, QStringLiteral("Вторая")), 300);
    EXPECT_FALSE(stage.finishedWithBody(first)) << "the cut-short rewrite was finished as written";
    EXPECT_EQ(stage.window->pageRoad().browser().renderersEnded(), 0);
}

TEST(ShownPage, StopDuringTheAppendingLeavesTheWholePageAndBothLooks)
{
    AppendingStage stage;
    ASSERT_TRUE(stage.ready);
    quint64 generation = 0;
    bool stillAppending = false;
    stage.openAndAtFirstScreen([&] {
        generation = stage.window->pageRoad().loader().generation();
        stillAppending = stage.finished.isEmpty();
        // Only a part of the rows is in the page yet.
        stage.window->pageRoad().loader().Stop();
    });
    QToolButton* toggle = &widget<QToolButton>(*stage.window, "chkOriginal");
    ASSERT_TRUE(QTest::qWaitFor([&] { return generation != 0 && stage.finishedWithBody(generation); }, 30000));
    EXPECT_TRUE(stillAppending);
    // Whole, as the rule wrote it, and the switch offered once it is.
    QString shown = evaluate(stage.web(), BodyMarkup).toString();
    EXPECT_EQ(occurrences(shown, QStringLiteral("Первая")), 9000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggle->isEnabled(); }, 20000));
    ASSERT_TRUE(stage.window->pageRoad().versions().rewritten().has_value());
    EXPECT_EQ(occurrences(stage.window->pageRoad().versions().rewritten()->markup, QStringLiteral("Первая")), 9000);

    // The original, whole: its layout tables and every entry.
    QTest::mouseClick(toggle, Qt::LeftButton);
    shown = waitForBody(stage.web(), [](const QString& body) { return body.contains(QStringLiteral("шапка")); });
    EXPECT_EQ(occurrences(shown, QStringLiteral("шапка")), 4);
    EXPECT_EQ(occurrences(shown, QStringLiteral("Первая")), 9000);
    // And back: the rewritten body, whole.
    QTest::mouseClick(toggle, Qt::LeftButton);
    shown = waitForBody(stage.web(), [](const QString& body) { return !body.contains(QStringLiteral("шапка")); });
    EXPECT_EQ(occurrences(shown, QStringLiteral("Первая")), 9000);
    EXPECT_EQ(stage.window->pageRoad().browser().renderersEnded(), 0);
}

TEST(ShownPage, AWindowHiddenDuringTheAppendingStillTakesTheWholeBody)
{
    // A hidden page paints no frame: the rest of its body must not wait for one.
    AppendingStage stage(3000);
    ASSERT_TRUE(stage.ready);
    quint64 generation = 0;
    stage.openAndAtFirstScreen([&] {
        generation = stage.window->pageRoad().loader().generation();
        stage.window->hide();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return generation != 0 && stage.finishedWithBody(generation); }, 30000));
    EXPECT_EQ(occurrences(evaluate(stage.web(), BodyMarkup).toString(), QStringLiteral("Первая")), 3000);
}

// The program reads a page's bytes itself (a board's answer to a posted ad,
// the command-line tool) and the window shows what the engine read: where
// GB18030's editions and the decoders differ, the two must agree. The
// separators keep a fault in one character from hiding the next.
TEST(ShownPage, TheEngineAndTheProgramReadAPagesBytesAlike)
{
    struct Case
    {
        const char* label;
        QByteArray bytes;
    };
    // The eighteen GB18030 pairs that the standard's latest edition moved
    // out of the private-use area.
    QByteArray gbPairs;
    for (const char* pair : { "\xA6\xD9", "\xA6\xDA", "\xA6\xDB", "\xA6\xDC", "\xA6\xDD", "\xA6\xDE", "\xA6\xDF",
             "\xA6\xEC", "\xA6\xED", "\xA6\xF3", "\xFE\x59", "\xFE\x61", "\xFE\x66", "\xFE\x67", "\xFE\x6D", "\xFE\x7E",
             "\xFE\x90", "\xFE\xA0" })
        gbPairs += QByteArray(pair) + '|';
    const Case cases[] = {
        { "gb18030", gbPairs },
        { "gbk", gbPairs },
        // A lead byte and a digit that start no four-byte character, a
        // four-byte one, the last of the plane.
        { "gb18030", QByteArray("\x81\x30\x41|\x81\x30\x81\x30|\x84\x31\xA4\x39|\x81\x40") },
    };
    QWebEngineView view;
    view.resize(400, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.setContent(QByteArray("<!DOCTYPE html><body>") + c.bytes,
            QStringLiteral("text/html;charset=") + QLatin1String(c.label));
        ASSERT_TRUE(loaded.wait(20000));
        const QString shown = evaluate(&view, QStringLiteral("document.body.textContent")).toString();
        const QString read = decodeAs(c.bytes, encodingForLabel(c.label));
        const auto codes = [](const QString& text) {
            QStringList units;
            for (QChar unit : text)
                units << QString::number(unit.unicode(), 16);
            return units.join(u' ').toStdString();
        };
        EXPECT_EQ(codes(read), codes(shown));
    }
}
