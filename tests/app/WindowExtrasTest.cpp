#include "app/ElidedLabel.h"
#include "app/ExternalLinks.h"
#include "app/PageContextMenu.h"
#include "app/PageRoad.h"
#include "app/PrintHandler.h"
#include "app/WindowPage.h"
#include "app/composer/InputForm.h"
#include "app/f_Show.h"
#include "loading/PageLoader.h"
#include "loading/ShownPageIntegration.h"
#include "platform/Settings.h"
#include "support/AnsweredPrintDialogs.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/RecordingMessages.h"
#include "support/WebViewSync.h"
#include "view/LoadFailure.h"
#include "view/PageZoom.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace nivaro;

namespace {

// Events are processed during the wait, so page loads and queued signals can make the condition
// true; false means the timeout passed first.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Until the page has painted, the renderer has nothing to hit-test a click
// against and drops it: a click sent before that would test nothing.
bool waitPainted(QWebEngineView& view)
{
    evaluateJavaScriptSync(view,
        QStringLiteral("requestAnimationFrame(function () { requestAnimationFrame(function () { window.nivaroPainted = "
                       "1; }); }); 0"));
    return waitFor([&] { return evaluateJavaScriptSync(view, QStringLiteral("window.nivaroPainted === 1")).toBool(); });
}

const QByteArray BoardPage = "<html><body><p>Объявления</p></body></html>";

struct WindowExtras : ::testing::Test
{
    LoopbackServer server { LoopbackServer::utf8Page(BoardPage) };
    RecordingMessages messages;
    AnsweredDialogs dialogs;

    void SetUp() override
    {
        // A factor remembered by an earlier test would otherwise replace the 1.0 with which a
        // board is expected to open.
        programSettings()->remove(QStringLiteral("Zoom"));
        ASSERT_TRUE(server.listening());
    }
    void TearDown() override { programSettings()->remove(QStringLiteral("Zoom")); }

    std::unique_ptr<f_Show> startWindow() { return startWindow(server); }
    std::unique_ptr<f_Show> startWindow(const LoopbackServer& boards)
    {
        SiteTable sites = SiteTable::defaults();
        EXPECT_TRUE(sites.setBaseAddress(SiteKind::GuestbookHost, boards.base()));
        auto window = std::make_unique<f_Show>(std::move(sites));
        window->setUserMessages(&messages);
        window->setPrintDialogs(&dialogs);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_TRUE(waitFor([&] { return !window->pageRoad().loader().Starting(); }));
        return window;
    }
    // Opens board `slot` of the first section and waits until it is shown.
    static void openBoard(f_Show& window, int slot)
    {
        window.boards().clickBoard(slot);
        const QUrl wanted(window.boards().slot(slot).viewAddress);
        widget<QToolButton>(window, "cmdOpen").click();
        ASSERT_TRUE(waitFor([&] {
            return widget<QWebEngineView>(window, "Web").url() == wanted && !window.pageRoad().loader().Loading();
        }));
    }
    // A key as the user types it into the page (through the browser's
    // shortcut filter), or elsewhere in the window.
    static void press(f_Show& window, QWidget* target, Qt::Key key)
    {
        QTest::keyClick(target ? target : &widget<QWebEngineView>(window, "Web"), key, Qt::ControlModifier);
    }
};

} // namespace

TEST_F(WindowExtras, ZoomKeysStepThePageAndEachBoardKeepsItsZoom)
{
    auto window = startWindow();
    openBoard(*window, 0);
    EXPECT_DOUBLE_EQ(widget<QWebEngineView>(*window, "Web").zoomFactor(), 1.0);
    EXPECT_EQ(window->statusText(), QStringLiteral("Доска: Гостевая книга"));

    // In the page itself: the keys pass the browser's shortcut filter and
    // zoom one step each, not two.
    widget<QWebEngineView>(*window, "Web").setFocus();
    QWidget* page = widget<QWebEngineView>(*window, "Web").focusProxy();
    press(*window, page, Qt::Key_Plus);
    EXPECT_TRUE(waitFor([&] { return qFuzzyCompare(widget<QWebEngineView>(*window, "Web").zoomFactor(), 1.1); }))
        << widget<QWebEngineView>(*window, "Web").zoomFactor();
    press(*window, page, Qt::Key_Equal);
    EXPECT_TRUE(waitFor([&] { return qFuzzyCompare(widget<QWebEngineView>(*window, "Web").zoomFactor(), 1.25); }))
        << widget<QWebEngineView>(*window, "Web").zoomFactor();
    // With the focus on the toolbar, after a toolbar command.
    widget<QWidget>(*window, "picToolbar").setFocus();
    press(*window, &widget<QWidget>(*window, "picToolbar"), Qt::Key_Minus);
    press(*window, &widget<QWidget>(*window, "picToolbar"), Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(widget<QWebEngineView>(*window, "Web").zoomFactor(), 1.25);

    // Another board of the same site opens at its own zoom.
    openBoard(*window, 1);
    EXPECT_TRUE(waitFor([&] { return qFuzzyCompare(widget<QWebEngineView>(*window, "Web").zoomFactor(), 1.0); }));
    press(*window, &widget<QWidget>(*window, "picToolbar"), Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(widget<QWebEngineView>(*window, "Web").zoomFactor(), 0.9);

    openBoard(*window, 0);
    EXPECT_TRUE(waitFor([&] { return qFuzzyCompare(widget<QWebEngineView>(*window, "Web").zoomFactor(), 1.25); }));

    // The next run remembers both, with the boards on another port (as the
    // sample boards are in every run).
    window.reset();
    LoopbackServer moved { LoopbackServer::utf8Page(BoardPage) };
    ASSERT_TRUE(moved.listening());
    auto next = startWindow(moved);
    openBoard(*next, 1);
    EXPECT_TRUE(waitFor([&] { return qFuzzyCompare(widget<QWebEngineView>(*next, "Web").zoomFactor(), 0.9); }));
    openBoard(*next, 0);
    EXPECT_TRUE(waitFor([&] { return qFuzzyCompare(widget<QWebEngineView>(*next, "Web").zoomFactor(), 1.25); }));
    // Control+0: back to normal, and forgotten.
    press(*next, &widget<QWidget>(*next, "picToolbar"), Qt::Key_0);
    EXPECT_DOUBLE_EQ(widget<QWebEngineView>(*next, "Web").zoomFactor(), 1.0);
    EXPECT_DOUBLE_EQ(PageZoom::rememberedFor(BoardPlace { 0, 0 }), 1.0);
    EXPECT_DOUBLE_EQ(PageZoom::rememberedFor(BoardPlace { 0, 1 }), 0.9);
}

TEST_F(WindowExtras, ThePreviewCommandStandsInAFreePlaceOfTheToolbar)
{
    auto window = startWindow();
    QToolButton* preview = &widget<QToolButton>(*window, "cmdPreview");
    EXPECT_EQ(preview->toolTip(), QStringLiteral("Предварительный просмотр"));
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(preview->icon().isNull());
    EXPECT_EQ(preview->size(), widget<QToolButton>(*window, "cmdPrint").size());
    EXPECT_EQ(preview->y(), widget<QToolButton>(*window, "cmdPrint").y());
    EXPECT_TRUE(widget<QWidget>(*window, "picToolbar").rect().contains(preview->geometry()));
    for (QToolButton* other : widget<QWidget>(*window, "picToolbar").findChildren<QToolButton*>()) {
        if (other != preview) {
            EXPECT_FALSE(other->geometry().intersects(preview->geometry())) << other->objectName().toStdString();
        }
    }
    // It stays there after a resize.
    const QRect before = preview->geometry();
    window->resize(window->width() + 200, window->height());
    EXPECT_TRUE(waitFor([&] { return widget<QToolButton>(*window, "cmdPreview").geometry() == before; }));

    openBoard(*window, 0);
    dialogs.accept = false;
    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_EQ(dialogs.previews, 1);
    EXPECT_TRUE(widget<QWidget>(*window, "picToolbar").hasFocus());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(WindowExtras, TheComposersNoticesAppearInTheStatusBar)
{
    auto window = startWindow();
    Q_EMIT widget<InputForm>(*window, "InputForm1")
        .statusMessage(QStringLiteral("Это объявление ещё не отправлялось."), QStringLiteral("подробно"));
    EXPECT_EQ(window->statusText(), QStringLiteral("Это объявление ещё не отправлялось."));
    EXPECT_EQ(widget<ElidedLabel>(*window, "lblStatus").toolTip(), QStringLiteral("подробно"));
    EXPECT_TRUE(widget<ElidedLabel>(*window, "lblStatus").isVisible());
    EXPECT_TRUE(
        widget<QWidget>(*window, "picStatus").rect().contains(widget<ElidedLabel>(*window, "lblStatus").geometry()));
}

TEST_F(WindowExtras, TheStatusBarSpeaksOfWhatIsInFront)
{
    auto window = startWindow();
    openBoard(*window, 0);
    const QString pageLine = QStringLiteral("Доска: Гостевая книга");
    ASSERT_EQ(window->statusText(), pageLine);

    // The composer opens on a clean line, and its last notice does not
    // outlive it: the line about the page comes back.
    QToolButton& submit = widget<QToolButton>(*window, "chkSubmit");
    QTest::mouseClick(&submit, Qt::LeftButton);
    ASSERT_TRUE(widget<InputForm>(*window, "InputForm1").isVisible());
    EXPECT_TRUE(window->statusText().isEmpty()) << window->statusText().toStdString();
    Q_EMIT widget<InputForm>(*window, "InputForm1").statusMessage(QStringLiteral("Объявление сохранено."), QString());
    QTest::mouseClick(&submit, Qt::LeftButton);
    ASSERT_FALSE(widget<InputForm>(*window, "InputForm1").isVisible());
    EXPECT_EQ(window->statusText(), pageLine);
}

TEST_F(WindowExtras, TheStatusBarShowsOneTextAtATimeCutToFitWithTheWholeTextAsTooltip)
{
    auto window = startWindow();
    ElidedLabel* status = &widget<ElidedLabel>(*window, "lblStatus");
    // Texts, visible ones, in the status bar: the progress bar or one notice.
    const auto shownTexts = [&] {
        QStringList texts;
        for (QLabel* label : widget<QWidget>(*window, "picStatus").findChildren<QLabel*>()) {
            if (label->isVisible() && label != &widget<QLabel>(*window, "lblProgress"))
                texts.append(label->text());
        }
        return texts;
    };

    // 1. A long notice is cut with "…" to its place; the tooltip has it whole.
    const QString longText = QStringLiteral("Объявление отправлено на доски: ")
        + QStringList(40, QStringLiteral("Покупка: Отправлено")).join(QStringLiteral(", "));
    Q_EMIT widget<InputForm>(*window, "InputForm1").statusMessage(longText, QString());
    EXPECT_EQ(window->statusText(), longText);
    EXPECT_TRUE(status->isElided());
    EXPECT_TRUE(status->text().endsWith(QChar(0x2026))) << status->text().toStdString();
    EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()), status->contentsRect().width());
    EXPECT_EQ(status->toolTip(), longText);
    // Wider, more of it shows; a short text is shown whole.
    const int cutAt = status->text().size();
    window->resize(window->width() + 300, window->height());
    EXPECT_TRUE(waitFor([&] { return status->text().size() > cutAt; }));
    Q_EMIT widget<InputForm>(*window, "InputForm1").statusMessage(QStringLiteral("Коротко."), QString());
    EXPECT_EQ(status->text(), QStringLiteral("Коротко."));
    EXPECT_FALSE(status->isElided());

    // 2. While a page loads, the progress bar stands alone in the status bar.
    server.setAnswer(LoopbackServer::utf8Page(BoardPage, 1500));
    window->boards().clickBoard(0);
    widget<QToolButton>(*window, "cmdOpen").click();
    ASSERT_TRUE(waitFor([&] { return widget<QLabel>(*window, "lblProgress").isVisible(); }));
    EXPECT_EQ(shownTexts(), QStringList());
    ASSERT_TRUE(waitFor([&] { return !window->pageRoad().loader().Loading(); }));
    EXPECT_EQ(shownTexts(), QStringList { QStringLiteral("Доска: Гостевая книга") });

    // 3. A notice of the page rewriting takes the board's line's place.
    auto* integration = window->findChild<ShownPageIntegration*>();
    ASSERT_NE(integration, nullptr);
    const QString slow = parseTooSlowNotice(std::chrono::milliseconds(5000));
    Q_EMIT integration->notice(slow);
    EXPECT_EQ(shownTexts().size(), 1);
    EXPECT_EQ(window->statusText(), slow);
}

// A link to no web page, clicked as the user clicks it: the desktop gets a
// mail address or a number, and when it has no program for it the status bar
// says so and the address waits in the clipboard; a scheme the program does
// not hand on is named. The page stays as it is, not loaded again.
TEST_F(WindowExtras, LinksToNoWebPageGoToTheDesktopOrTheStatusBarSaysWhy)
{
    const auto window = startWindow();
    if (widget<QToolButton>(*window, "chkOptions").isChecked())
        widget<QToolButton>(*window, "chkOptions").click();
    auto& view = widget<QWebEngineView>(*window, "Web");
    const QString link = QStringLiteral("<a href=\"%1\" style=\"display:block;height:80px\">%1</a>");
    const QString page
        = QStringLiteral("<html><body style=\"margin:0\">%1%2%3</body></html>")
              .arg(link.arg(QStringLiteral("mailto:sbyt@kedr.example.ru?subject=x")),
                  link.arg(QStringLiteral("tel:+79000005254")), link.arg(QStringLiteral("steam://run/1")));
    ASSERT_TRUE(loadHtmlSync(view, page));
    ASSERT_TRUE(waitFor([&] { return !window->pageRoad().loader().Loading(); }));
    evaluateJavaScriptSync(view, QStringLiteral("window.stillHere = 1"));
    ASSERT_TRUE(waitPainted(view));

    struct Case
    {
        const char* name;
        int y; // where the link is
        bool desktopTakes; // the opener's answer
        const char* opened; // what reached the desktop
        const char* status;
        const char* clipboard;
    };
    const Case cases[] = {
        { "mail, no mail program", 40, false, "mailto:sbyt@kedr.example.ru?subject=x",
            "Нет почтовой программы: адрес sbyt@kedr.example.ru скопирован в буфер обмена.", "sbyt@kedr.example.ru" },
        { "telephone, taken", 120, true, "tel:+79000005254", "unchanged", "unchanged" },
        { "a scheme refused", 200, true, "",
            "Ссылка «steam://run/1» ведёт не на веб-страницу; ссылки «steam:» программа не открывает.", "unchanged" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList opened;
        window->externalLinks().setOpener([&](const QUrl& url) {
            opened.append(url.toString());
            return c.desktopTakes;
        });
        window->showStatus(QStringLiteral("unchanged"));
        QGuiApplication::clipboard()->setText(QStringLiteral("unchanged"));
        const quint64 generation = window->pageRoad().loader().generation();
        QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(30, c.y));
        const QString expectedOpened = QString::fromUtf8(c.opened);
        if (!expectedOpened.isEmpty()) {
            EXPECT_TRUE(waitFor([&] { return !opened.isEmpty(); }, 10000));
        } else {
            EXPECT_TRUE(waitFor([&] { return window->statusText() != u"unchanged"; }, 10000));
        }
        EXPECT_EQ(opened, expectedOpened.isEmpty() ? QStringList() : QStringList { expectedOpened });
        EXPECT_EQ(window->statusText(), QString::fromUtf8(c.status));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(c.clipboard));
        // The page is the one shown before: no load began.
        QTest::qWait(300);
        EXPECT_EQ(window->pageRoad().loader().generation(), generation);
        EXPECT_FALSE(window->pageRoad().loader().Loading());
        EXPECT_EQ(evaluateJavaScriptSync(view, QStringLiteral("window.stillHere")).toInt(), 1);
    }
}

// A link that asks for a new window, which the window does not have, opens
// in its page when the user clicks it; one to no web page goes the way of
// such links.
TEST_F(WindowExtras, ALinkForANewWindowOpensInThePage)
{
    const auto window = startWindow();
    if (widget<QToolButton>(*window, "chkOptions").isChecked())
        widget<QToolButton>(*window, "chkOptions").click();
    auto& view = widget<QWebEngineView>(*window, "Web");
    const QString target = server.base() + QStringLiteral("other/page.html");
    const QString link = QStringLiteral("<a href=\"%1\" target=\"_blank\" style=\"display:block;height:80px\">%1</a>");
    ASSERT_TRUE(loadHtmlSync(view,
        QStringLiteral("<html><body style=\"margin:0\">%1%2</body></html>")
            .arg(link.arg(target), link.arg(QStringLiteral("mailto:a@kedr.example.ru")))));
    ASSERT_TRUE(waitFor([&] { return !window->pageRoad().loader().Loading(); }));
    ASSERT_TRUE(waitPainted(view));
    QStringList opened;
    window->externalLinks().setOpener([&](const QUrl& url) {
        opened.append(url.toString());
        return true;
    });
    QWidget* clickTarget = view.focusProxy() ? view.focusProxy() : &view;
    QTest::mouseClick(clickTarget, Qt::LeftButton, {}, QPoint(30, 120));
    EXPECT_TRUE(waitFor([&] { return !opened.isEmpty(); }, 10000));
    EXPECT_EQ(opened, QStringList { QStringLiteral("mailto:a@kedr.example.ru") });
    QTest::mouseClick(clickTarget, Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_TRUE(waitFor([&] { return view.url() == QUrl(target) && !window->pageRoad().loader().Loading(); }))
        << view.url().toString().toStdString();
}

// A renderer that ends under a shown page (here: killed from outside) leaves
// the error page with its reason in words, in the page and the status bar.
TEST_F(WindowExtras, ARendererThatEndedLeavesTheErrorPageWithItsReasonInWords)
{
    const auto window = startWindow();
    openBoard(*window, 0);
    auto& view = widget<QWebEngineView>(*window, "Web");
    const qint64 pid = view.page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    const QString status = loadFailureStatus(RendererEndedReason.toString());
    EXPECT_TRUE(waitFor([&] { return window->statusText() == status && !window->pageRoad().loader().Loading(); }))
        << window->statusText().toStdString();
    EXPECT_EQ(
        status, QStringLiteral("Страницу не удалось показать: процесс браузера, показывавший страницу, завершился."));
    QString text;
    EXPECT_TRUE(waitFor([&] {
        text = evaluateJavaScriptSync(view, QStringLiteral("document.body ? document.body.innerText : ''"), 2000)
                   .toString();
        return text.contains(QStringLiteral("Страница не может быть отображена"));
    })) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("renderer: ended"))) << text.toStdString();
}

// The page's own menu speaks Russian and offers only what works here; its
// Back is the window's.
TEST_F(WindowExtras, ThePagesContextMenuIsRussianAndOffersOnlyWhatWorks)
{
    auto window = startWindow();
    openBoard(*window, 0);
    QWebEngineView& web = widget<QWebEngineView>(*window, "Web");
    ASSERT_TRUE(waitPainted(web));
    // A second page, so that there is somewhere to go back to.
    openBoard(*window, 1);
    ASSERT_TRUE(waitPainted(web));
    const QUrl second = web.url();

    QWidget* page = web.focusProxy();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page, Qt::RightButton, {}, QPoint(40, 40));
    ASSERT_TRUE(waitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());

    QStringList texts;
    QAction* back = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        texts << action->text();
        if (action->text() == u"Назад")
            back = action;
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Обновить"))) << texts.join(u'|').toStdString();
    ASSERT_NE(back, nullptr) << texts.join(u'|').toStdString();
    EXPECT_TRUE(back->isEnabled());
    for (const QString& text : texts) {
        // Cyrillic words only, none of the engine's English ones.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^[А-Яа-яЁё ]+$")))) << text.toStdString();
    }
    for (auto dropped : { QWebEnginePage::ViewSource, QWebEnginePage::SavePage, QWebEnginePage::InspectElement }) {
        EXPECT_TRUE(PageContextMenu::actionText(dropped).isEmpty());
        EXPECT_FALSE(menu->actions().contains(web.pageAction(dropped)));
    }
    EXPECT_FALSE(menu->actions().first()->isSeparator());
    EXPECT_FALSE(menu->actions().last()->isSeparator());

    // The window's own Back: it goes back a page, as the toolbar's does, and
    // leaves the keyboard with the toolbar.
    back->trigger();
    menu->close();
    EXPECT_TRUE(waitFor([&] { return web.url() != second && !window->pageRoad().loader().Loading(); }));
    EXPECT_TRUE(widget<QWidget>(*window, "picToolbar").hasFocus());
}

namespace {

// The page's dialogs as a test answers them. The page waits for its answer
// in an event loop of the program's: whatever the test does about an open
// dialog it plans beforehand, to run from that loop.
struct PlannedPageDialogs final : PageDialogBoxes
{
    QList<PageDialogRequest> requests;
    // What to do once a dialog has opened: answer it, or act on the window.
    std::function<void(PlannedPageDialogs&)> onOpen;
    std::function<void(const PageDialogAnswer&)> pending;
    int closedByProgram = 0;
    void open(const PageDialogRequest& request, std::function<void(const PageDialogAnswer&)> done) override
    {
        requests.append(request);
        pending = std::move(done);
        QTimer::singleShot(0, [this] {
            if (pending && onOpen)
                onOpen(*this);
        });
    }
    void close() override
    {
        if (!pending)
            return;
        ++closedByProgram;
        std::exchange(pending, nullptr)(PageDialogAnswer {});
    }
    void answer(PageDialogAnswer given)
    {
        if (pending)
            std::exchange(pending, nullptr)(given);
    }
};

const QByteArray NaggingPage
    = "<html><body><p>Доска</p><script>setInterval(function () { alert('Купите!'); }, 150);</script></body></html>";

} // namespace

// A page whose script raises a dialog again and again never holds the
// window: one dialog at a time, in the program's words; from the second on
// the rest can be refused; Stop and Open end it, and a page left shows none.
TEST_F(WindowExtras, APagesDialogsAreTheProgramsAndNeverLockTheWindow)
{
    server.setAnswer(LoopbackServer::utf8Page(NaggingPage));
    auto window = startWindow();
    PlannedPageDialogs boxes;
    window->setPageDialogBoxes(&boxes);
    // No dialog comes for a while (the page's timer asks every 150 ms).
    const auto quiet = [&](int ms) {
        const qsizetype before = boxes.requests.size();
        QTest::qWait(ms);
        return boxes.requests.size() == before && !boxes.pending;
    };

    // 1. The first dialog offers no refusal, the second does; taken, the
    //    page shows no more.
    boxes.onOpen = [](PlannedPageDialogs& b) { b.answer({ true, {}, b.requests.size() >= 2 }); };
    openBoard(*window, 0);
    ASSERT_TRUE(waitFor([&] { return boxes.requests.size() >= 2 && !boxes.pending; }));
    EXPECT_TRUE(quiet(800));
    ASSERT_EQ(boxes.requests.size(), 2);
    EXPECT_EQ(boxes.requests[0].kind, PageDialogRequest::Kind::Alert);
    EXPECT_EQ(boxes.requests[0].text, QStringLiteral("Купите!"));
    EXPECT_FALSE(boxes.requests[0].offerRefusal);
    EXPECT_TRUE(boxes.requests[1].offerRefusal);

    // 2. Stop, clicked while a dialog is open, ends it; the stopped page
    //    raises no more.
    boxes.requests.clear();
    boxes.onOpen = [&window](PlannedPageDialogs&) {
        QTest::mouseClick(&widget<QToolButton>(*window, "cmdStop"), Qt::LeftButton);
    };
    openBoard(*window, 0);
    ASSERT_TRUE(waitFor([&] { return boxes.closedByProgram == 1; }));
    EXPECT_TRUE(quiet(800));
    EXPECT_EQ(boxes.requests.size(), 1);

    // 3. Open wins over an open dialog: the next board is shown, and the
    //    page left behind asks for nothing.
    boxes.requests.clear();
    boxes.onOpen = [&](PlannedPageDialogs&) {
        server.setAnswer(LoopbackServer::utf8Page(BoardPage));
        window->boards().clickBoard(1);
        QTest::mouseClick(&widget<QToolButton>(*window, "cmdOpen"), Qt::LeftButton);
    };
    // (Not openBoard: the dialog may come, and the next board be opened,
    // before this load has ended.)
    window->boards().clickBoard(0);
    widget<QToolButton>(*window, "cmdOpen").click();
    ASSERT_TRUE(waitFor([&] { return boxes.closedByProgram == 2; }));
    const QUrl wanted(window->boards().slot(1).viewAddress);
    ASSERT_TRUE(waitFor([&] {
        return widget<QWebEngineView>(*window, "Web").url() == wanted && !window->pageRoad().loader().Loading();
    }));
    EXPECT_TRUE(quiet(800));
    EXPECT_EQ(boxes.requests.size(), 1);
}

// Confirm and prompt give the page the user's answers.
TEST_F(WindowExtras, APagesQuestionsGetTheUsersAnswers)
{
    server.setAnswer(LoopbackServer::utf8Page(
        "<html><body><script>setTimeout(function () {"
        " document.title = confirm('Уверены?') + '|' + prompt('Имя?', 'x'); }, 0);</script></body></html>"));
    auto window = startWindow();
    PlannedPageDialogs boxes;
    window->setPageDialogBoxes(&boxes);
    boxes.onOpen = [](PlannedPageDialogs& b) {
        b.answer({ true, b.requests.last().kind == PageDialogRequest::Kind::Prompt ? QStringLiteral("Иван") : QString(),
            false });
    };
    openBoard(*window, 0);
    EXPECT_TRUE(waitFor([&] { return widget<QWebEngineView>(*window, "Web").title() == u"true|Иван"; }))
        << widget<QWebEngineView>(*window, "Web").title().toStdString();
    ASSERT_EQ(boxes.requests.size(), 2);
    EXPECT_EQ(boxes.requests[0].kind, PageDialogRequest::Kind::Confirm);
    EXPECT_EQ(boxes.requests[0].text, QStringLiteral("Уверены?"));
    EXPECT_EQ(boxes.requests[1].kind, PageDialogRequest::Kind::Prompt);
    EXPECT_EQ(boxes.requests[1].value, QStringLiteral("x"));
}
