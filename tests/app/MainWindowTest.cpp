/*
 * Drives a real f_Show window the way a user would and checks what its widgets, loader and page
 * then hold. A test usually starts the window through startWindow with the board addresses pointed
 * at a local port, finds child widgets by object name, clicks or types, and lets waitFor run the
 * event loop until the asynchronous browser has caught up. Results are read from the widgets, from
 * the page by script, or from a RecordingSink, which has to be set before the board is opened and
 * withdrawn before it is destroyed. The key filter is also tested alone, on plain widgets that
 * record their key presses.
 */
#include "app/BrowserShortcutFilter.h"
#include "app/ElidedLabel.h"
#include "app/PageRoad.h"
#include "app/WebEngineBrowser.h"
#include "app/f_Show.h"
#include "loading/PageLoader.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/RecordingSink.h"
#include "support/WebViewSync.h"

#include <QApplication>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace nivaro;

namespace {

// Keeps processing events while it polls the condition, so loads, timers and paints go on during
// the wait. Returns false if the condition still does not hold after timeoutMs. The condition may
// run many times, so it must bear repetition.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Blocks until the page has answered the script. The view is dereferenced at once, so it must not
// be null.
QVariant evaluate(QWebEngineView* view, const QString& script)
{
    return evaluateJavaScriptSync(*view, script);
}

// The window with the "Лес" guest-book boards pointing at `base`.
std::unique_ptr<f_Show> startWindow(const QString& base)
{
    // The address is changed before the table is moved into the window; after the move this local
    // table no longer has any say in what the window opens.
    SiteTable sites = SiteTable::defaults();
    // EXPECT rather than ASSERT throughout this helper: a fatal assertion returns without a value,
    // which googletest allows only in functions returning void.
    EXPECT_TRUE(sites.setBaseAddress(SiteKind::GuestbookHost, base));
    auto window = std::make_unique<f_Show>(std::move(sites));
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Being exposed is not enough: the loader still reports Starting() for a while. Returning
    // earlier would let a test click Open in the middle of the start-up.
    EXPECT_TRUE(waitFor([&] { return !window->pageRoad().loader().Starting(); }));
    return window;
}

} // namespace

// The state before any user action. No board is opened here, so the address given to the window is
// only a placeholder in its site table.
TEST(MainWindow, StartsWithTheOptionsPanelOnTheFirstSectionOverABlankPage)
{
    const auto window = startWindow(QStringLiteral("http://127.0.0.1:9/"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Нивара"));
    EXPECT_TRUE(widget<QToolButton>(*window, "chkOptions").isChecked());
    EXPECT_TRUE(widget<QWidget>(*window, "picOptions").isVisible());
    EXPECT_TRUE(widget<QPushButton>(*window, "optSection", 0).isChecked());
    EXPECT_TRUE(widget<QRadioButton>(*window, "optBoard", 0).isChecked());
    EXPECT_EQ(widget<QRadioButton>(*window, "optBoard", 0).text(), QStringLiteral("Лесоматериалы - Покупка"));
    EXPECT_EQ(widget<QGroupBox>(*window, "fr_URL").title(), QStringLiteral("Лес и деревообработка"));
    // Counts the shown slots instead of checking them one by one. The first section fills slots 0
    // to 10, which makes 11; the remaining slots exist but are hidden.
    int visible = 0;
    for (QRadioButton* b : widgetRow<QRadioButton>(*window, "optBoard", nivaro::BoardSlotCount))
        visible += b->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 11);
    EXPECT_EQ(widget<QWebEngineView>(*window, "Web").url(), QUrl(QStringLiteral("about:blank")));
    EXPECT_FALSE(widget<QPlainTextEdit>(*window, "txtSplash").isVisible());
    EXPECT_FALSE(widget<QLabel>(*window, "lblProgress").isVisible());
    EXPECT_FALSE(widget<InputForm>(*window, "InputForm1").isVisible());
    EXPECT_FALSE(window->pageRoad().loader().Loading());
    EXPECT_FALSE(widget<QTimer>(*window, "TMR").isActive());

    // The overlays cover exactly the browser; the caption sits on the board frame.
    EXPECT_EQ(widget<QWidget>(*window, "picOptions").geometry(), widget<QWebEngineView>(*window, "Web").geometry());
    // The splash and the input form are hidden at this point, yet their geometry must already
    // match, so that they cover the browser from the moment they are shown.
    EXPECT_EQ(
        widget<QPlainTextEdit>(*window, "txtSplash").geometry(), widget<QWebEngineView>(*window, "Web").geometry());
    EXPECT_EQ(widget<InputForm>(*window, "InputForm1").geometry(), widget<QWebEngineView>(*window, "Web").geometry());
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, hence the + 1. A
    // caption with top 10 and height 20 has bottom 29, and the frame must then start at 30, with
    // neither gap nor overlap.
    EXPECT_EQ(widget<QLabel>(*window, "lblCaption").geometry().bottom() + 1,
        widget<QGroupBox>(*window, "fr_URL").geometry().top());
    EXPECT_EQ(widget<QWidget>(*window, "picToolbar").geometry().bottom() + 1,
        widget<QWebEngineView>(*window, "Web").geometry().top());
    EXPECT_EQ(widget<QWebEngineView>(*window, "Web").geometry().bottom() + 1,
        widget<QWidget>(*window, "picStatus").geometry().top());

    // The rows are in the order the buttons must have on the toolbar from left to right, because
    // the loop below compares neighbouring positions. A new button has to be entered at its place
    // on screen, not at the end.
    const struct
    {
        QToolButton* button;
        const char16_t* tip;
        bool checkable;
    } tools[] = {
        { &widget<QToolButton>(*window, "chkOptions"), u"Настройки", true },
        { &widget<QToolButton>(*window, "cmdOpen"), u"Открыть объявления", false },
        { &widget<QToolButton>(*window, "cmdBack"), u"Назад", false },
        { &widget<QToolButton>(*window, "cmdStop"), u"Остановить загрузку", false },
        { &widget<QToolButton>(*window, "cmdFind"), u"Искать на странице", false },
        { &widget<QToolButton>(*window, "cmdSelectAll"), u"Выделить все", false },
        { &widget<QToolButton>(*window, "cmdCopy"), u"Копировать выделенное в буфер", false },
        { &widget<QToolButton>(*window, "cmdWord"), u"Открыть в текстовом процессоре (LibreOffice Writer)", false },
        { &widget<QToolButton>(*window, "chkSubmit"), u"Отправить новое объявление", true },
        { &widget<QToolButton>(*window, "cmdPrint"), u"Печатать", false },
        { &widget<QToolButton>(*window, "cmdPage"), u"Настройки страницы", false },
        { &widget<QToolButton>(*window, "cmdHelp"), u"Помощь", false },
        { &widget<QToolButton>(*window, "cmdQuit"), u"Выход", false },
    };
    // Starts below zero so that a first button at x = 0 still passes the strict comparison.
    int lastLeft = -1;
    for (const auto& t : tools) {
        SCOPED_TRACE(t.button->objectName().toStdString());
        EXPECT_EQ(t.button->toolTip(), QString::fromUtf16(t.tip));
        EXPECT_EQ(t.button->isCheckable(), t.checkable);
        EXPECT_FALSE(t.button->icon().isNull());
        EXPECT_TRUE(t.button->text().isEmpty() || t.button->toolButtonStyle() == Qt::ToolButtonIconOnly);
        // Strictly increasing positions also catch two buttons laid on top of each other. Buttons
        // not listed in the table may stand in between without failing this.
        EXPECT_GT(t.button->x(), lastLeft);
        lastLeft = t.button->x();
    }
}

// Switching sections changes captions and visibility of a fixed row of option buttons, while the
// selection stays with the slot number. The selection can therefore rest on a slot that the new
// section does not show, and Open has to cope with that.
TEST(MainWindow, SectionsRefillTheSlotsAndKeepTheSelectedNumber)
{
    const auto window = startWindow(QStringLiteral("http://127.0.0.1:9/"));
    // Slot 3 stays selected in the next section, under that section's caption.
    widget<QRadioButton>(*window, "optBoard", 3).click();
    widget<QPushButton>(*window, "optSection", 1).click();
    EXPECT_TRUE(widget<QPushButton>(*window, "optSection", 1).isChecked());
    EXPECT_FALSE(widget<QPushButton>(*window, "optSection", 0).isChecked());
    EXPECT_EQ(widget<QGroupBox>(*window, "fr_URL").title(), QStringLiteral("Металлы"));
    EXPECT_TRUE(widget<QRadioButton>(*window, "optBoard", 3).isChecked());
    EXPECT_FALSE(widget<QRadioButton>(*window, "optBoard", 0).isChecked());
    EXPECT_EQ(widget<QRadioButton>(*window, "optBoard", 3).text(), QStringLiteral("Металл - Альфа-Интек"));
    EXPECT_FALSE(widget<QRadioButton>(*window, "optBoard", 8).isVisible());

    // A slot that the section hides stays selected, and Open then does nothing.
    widget<QPushButton>(*window, "optSection", 0).click();
    widget<QRadioButton>(*window, "optBoard", 10).click();
    widget<QPushButton>(*window, "optSection", 1).click();
    EXPECT_FALSE(widget<QRadioButton>(*window, "optBoard", 10).isVisible());
    EXPECT_TRUE(widget<QRadioButton>(*window, "optBoard", 10).isChecked());
    // Taken before the click. A load that began and ended quickly would also leave Loading()
    // false, so the unchanged generation is needed as a second proof that nothing was started.
    const quint64 generation = window->pageRoad().loader().generation();
    widget<QToolButton>(*window, "cmdOpen").click();
    // Opening a board normally unchecks this button and hides the panel at once; both must stay as
    // they were when there is no board to open.
    EXPECT_TRUE(widget<QToolButton>(*window, "chkOptions").isChecked());
    EXPECT_TRUE(widget<QWidget>(*window, "picOptions").isVisible());
    // A load begun would have been heard of by the time the page answers a
    // script sent after the click.
    QCoreApplication::processEvents();
    (void)evaluate(&widget<QWebEngineView>(*window, "Web"), QStringLiteral("1"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->pageRoad().loader().Loading());
    EXPECT_EQ(window->pageRoad().loader().generation(), generation);

    // The last section uses every slot; going back restores the first exactly.
    widget<QPushButton>(*window, "optSection", 4).click();
    for (QRadioButton* b : widgetRow<QRadioButton>(*window, "optBoard", nivaro::BoardSlotCount))
        EXPECT_TRUE(b->isVisible());
    widget<QPushButton>(*window, "optSection", 0).click();
    EXPECT_EQ(widget<QRadioButton>(*window, "optBoard", 10).text(), QStringLiteral("Древесина сырье"));
    EXPECT_FALSE(widget<QRadioButton>(*window, "optBoard", 11).isVisible());
    // Slot 11 had a caption in the last section. Hiding it is not enough; its text must be cleared
    // as well, or the old caption would linger in a slot the first section does not use.
    EXPECT_TRUE(widget<QRadioButton>(*window, "optBoard", 11).text().isEmpty());
}

// Every board's caption is read whole: on the panel the frame gives it the
// room, in the composer's checklist a caption too long for the box is cut
// with "…" and whole in its tooltip.
TEST(MainWindow, EveryBoardCaptionCanBeReadWhole)
{
    const auto window = startWindow(QStringLiteral("http://127.0.0.1:9/"));
    QToolButton& composer = widget<QToolButton>(*window, "chkSubmit");
    const QGroupBox& frame = widget<QGroupBox>(*window, "fr_URL");
    // Counts the shortened captions. Without the final check on it, the branch for elided boxes
    // could go untested unnoticed if every caption happened to fit.
    int cut = 0;
    for (int section = 0; section < nivaro::SectionCount; ++section) {
        // The section is chosen while the composer is closed, since the checklist is filled for
        // the section current when the composer opens. The second click at the end of the loop
        // closes it again; without that, the next round's click would close the composer instead
        // of opening it.
        widget<QPushButton>(*window, "optSection", section).click();
        // The checklist is the section's once the composer opens.
        composer.click();
        for (int slot = 0; slot < nivaro::BoardSlotCount; ++slot) {
            const QRadioButton& option = widget<QRadioButton>(*window, "optBoard", slot);
            // isVisibleTo asks whether the option would show if the frame did, so the answer
            // depends on the section's use of the slot and not on what else is hidden further up.
            if (!option.isVisibleTo(&frame))
                continue;
            SCOPED_TRACE(option.text().toStdString());
            EXPECT_LE(option.sizeHint().width(), option.width());
            // Both rectangles are in the frame's coordinates, the option being laid out inside it.
            // A caption may fit its button and still be clipped by the frame, which the width
            // check alone would miss.
            EXPECT_TRUE(frame.contentsRect().contains(option.geometry()));

            // The checklist is paired with the panel by number: chkURL3 must carry the caption of
            // optBoard 3.
            const auto& box = widget<nivaro::ElidedCheckBox>(*window, QStringLiteral("chkURL%1").arg(slot));
            EXPECT_EQ(box.text(), option.text());
            // The tooltip as the user would ask for it, with the pointer on the box.
            QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), box.mapToGlobal(QPoint(5, 5)));
            // sendEvent delivers the event before it returns, so a box that sets its tooltip only
            // on request has done so by the time toolTip() is read below. The same event goes to
            // boxes that are not cut, to prove that their tooltip stays empty.
            QApplication::sendEvent(const_cast<nivaro::ElidedCheckBox*>(&box), &tip);
            if (box.isElided()) {
                ++cut;
                EXPECT_TRUE(box.shownText().endsWith(QChar(0x2026)));
                // Only an upper bound: the box's width also includes the check mark, so the text
                // has to be narrower than the whole box.
                EXPECT_LT(box.fontMetrics().horizontalAdvance(box.shownText()), box.width());
                EXPECT_EQ(box.toolTip(), box.text());
            } else {
                EXPECT_TRUE(box.toolTip().isEmpty());
            }
        }
        composer.click();
    }
    // The catalogue has captions longer than the checklist's boxes.
    EXPECT_GT(cut, 0);
}

// The two toggles are worked in an interleaved order, composer on, options off, composer off,
// options on, so that a handler which also touched the other overlay would show up.
TEST(MainWindow, CheckBoxesShowAndHideTheOverlaysIndependently)
{
    const auto window = startWindow(QStringLiteral("http://127.0.0.1:9/"));
    widget<QToolButton>(*window, "chkSubmit").click();
    EXPECT_TRUE(widget<InputForm>(*window, "InputForm1").isVisible());
    EXPECT_TRUE(widget<QWidget>(*window, "picOptions").isVisible());
    widget<QToolButton>(*window, "chkOptions").click();
    EXPECT_FALSE(widget<QWidget>(*window, "picOptions").isVisible());
    EXPECT_TRUE(widget<InputForm>(*window, "InputForm1").isVisible());
    widget<QToolButton>(*window, "chkSubmit").click();
    EXPECT_FALSE(widget<InputForm>(*window, "InputForm1").isVisible());
    widget<QToolButton>(*window, "chkOptions").click();
    EXPECT_TRUE(widget<QWidget>(*window, "picOptions").isVisible());

    // A resize keeps the overlays on the browser.
    window->resize(900, 700);
    // The resize may reach the child widgets only after some events have run, so the browser's new
    // width is awaited before the geometries are compared.
    EXPECT_TRUE(waitFor([&] { return widget<QWebEngineView>(*window, "Web").width() == 900; }));
    EXPECT_EQ(widget<QWidget>(*window, "picOptions").geometry(), widget<QWebEngineView>(*window, "Web").geometry());
    EXPECT_EQ(widget<InputForm>(*window, "InputForm1").geometry(), widget<QWebEngineView>(*window, "Web").geometry());
    EXPECT_EQ(widget<QLabel>(*window, "lblCaption").geometry().bottom() + 1,
        widget<QGroupBox>(*window, "fr_URL").geometry().top());
    // Too small for any browser height: laid out all the same.
    window->resize(200, 30);
    EXPECT_TRUE(waitFor([&] { return window->width() == 200; }));
    // At 30 pixels high the bars alone use up the room. The browser's height must stop at zero,
    // not go negative.
    EXPECT_EQ(widget<QWebEngineView>(*window, "Web").height(), 0);
}

// Counts the paints one widget receives.
class PaintCount : public QObject
{
public:
    // Starts counting on construction and does not own the widget. Qt drops an event filter when
    // the filtering object is destroyed, so the counter may go before the widget, as it does in
    // the test below.
    explicit PaintCount(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on. Returning true would swallow the paint, and the widget under
        // test would never be drawn.
        return false;
    }
};

TEST(MainWindow, LettingPendingEventsRunHoldsTheRepaintUntilTheCallerIsDone)
{
    const auto window = startWindow(QStringLiteral("http://127.0.0.1:9/"));
    auto& status = widget<QLabel>(*window, "lblStatus");
    ASSERT_TRUE(status.isVisible());
    // Lets the paints that follow the window's first appearance finish, so that they are not
    // counted as repaints caused by the text change.
    QTest::qWait(50);
    PaintCount count(status);
    // The second round shows that holding back a repaint leaves nothing behind: the same has to
    // work again after the first held repaint was released. The text differs between rounds
    // because a QLabel given the text it already has does not repaint.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int before = count.paints;
        // A change waits for its repaint; an event posted meanwhile runs when
        // pending events are let run, the repaint does not.
        status.setText(QStringLiteral("round %1").arg(round));
        // Set by a queued call, which cannot run inside invokeMethod itself, so a true value
        // proves that processPendingEvents really ran the queue.
        bool ran = false;
        QMetaObject::invokeMethod(
            window.get(), [&] { ran = true; }, Qt::QueuedConnection);
        window->pageRoad().loader().processPendingEvents();
        EXPECT_TRUE(ran);
        // Compared before control returns to the event loop; the waitFor below would let the
        // repaint through.
        EXPECT_EQ(count.paints, before);
        // Once the caller is done, the held repaint comes.
        EXPECT_TRUE(waitFor([&] { return count.paints > before; }, 5000));
    }
}

// Follows one load through its stages: the panel closes at once, the notice and progress appear
// while the page is on its way, and both go when loading ends. After that a new body is written
// into the page.
TEST(MainWindow, OpensABoardWithTheWaitingNoticeAndProgressThenIntegratesIt)
{
    LoopbackServer server { LoopbackServer::utf8Page(
        "<html><head><title>Board</title></head><body><p id=\"ad\">" + QByteArray(4000, 'x') + "</p></body></html>",
        800) };
    ASSERT_TRUE(server.listening());
    const auto window = startWindow(server.base());

    widget<QToolButton>(*window, "cmdOpen").click();
    // Checked without waiting, because the panel has to close within the click itself. The notice
    // below is awaited, as it comes only once the load is under way.
    EXPECT_FALSE(widget<QToolButton>(*window, "chkOptions").isChecked());
    EXPECT_FALSE(widget<QWidget>(*window, "picOptions").isVisible());
    EXPECT_TRUE(waitFor([&] { return widget<QPlainTextEdit>(*window, "txtSplash").isVisible(); }));
    EXPECT_TRUE(widget<QLabel>(*window, "lblProgress").isVisible());
    EXPECT_TRUE(window->pageRoad().loader().Loading());
    EXPECT_EQ(widget<QPlainTextEdit>(*window, "txtSplash").toPlainText(),
        QStringLiteral("Подождите пожалуйста. Идет загрузка ..."));

    EXPECT_TRUE(waitFor([&] { return !window->pageRoad().loader().Loading(); }));
    EXPECT_FALSE(widget<QPlainTextEdit>(*window, "txtSplash").isVisible());
    EXPECT_FALSE(widget<QLabel>(*window, "lblProgress").isVisible());
    EXPECT_FALSE(widget<QTimer>(*window, "TMR").isActive());
    // Awaited separately from the end of loading: a page that has stopped loading is not
    // necessarily integrated yet.
    EXPECT_TRUE(waitFor([&] { return window->pageRoad().loader().PageIntegrated(); }));
    EXPECT_NE(window->pageRoad().loader().WIN(), 0u);
    // Neither the notice nor the integration may fetch the page a second time.
    EXPECT_EQ(server.pageRequests(), 1);

    // The rewritten body goes back to the page with its colours.
    window->pageRoad().writeBody(window->pageRoad().loader().generation(),
        { QStringLiteral("<p id=\"new\">Новое</p>"), { { QStringLiteral("bgcolor"), QStringLiteral("#ffffcc") } } });
    // writeBody does not wait for the page, so the body is polled until it changes. Text and
    // colour are joined with a bar into one string, so that a single answer proves both arrived.
    EXPECT_TRUE(waitFor([&] {
        return evaluate(&widget<QWebEngineView>(*window, "Web"),
                   QStringLiteral("document.body.innerHTML + '|' + "
                                  "document.body.getAttribute('bgcolor')"))
                   .toString()
            == QStringLiteral("<p id=\"new\">Новое</p>|#ffffcc");
    }));
    // For a load that is no longer current it is dropped.
    window->pageRoad().writeBody(window->pageRoad().loader().generation() + 1, { QStringLiteral("stale"), {} });
    // Whatever the window still had to do goes first, then the page answers
    // the scripts in the order they came: a write sent at all is in by the
    // time the next script is answered.
    QCoreApplication::processEvents();
    EXPECT_EQ(evaluate(&widget<QWebEngineView>(*window, "Web"), QStringLiteral("document.body.innerText")).toString(),
        QStringLiteral("Новое"));
}

// A big page comes from the browser in pieces: the pieces join up to the
// whole document, and a character of two UTF-16 code units that a piece's
// end would split goes whole (two runs of them, one code unit apart, put one
// piece boundary or another inside a character, wherever the runs start).
TEST(MainWindow, HandsABigDocumentOverWholeCharacterByCharacter)
{
    // This character takes four bytes in UTF-8 and two code units in UTF-16, so each run is
    // 800,000 bytes on the wire and 400,000 code units in a QString.
    const QByteArray faces = QString::fromUtf16(u"\U0001F600").toUtf8().repeated(200000);
    // Between the runs stands the seven-unit text </p><p>. With 400,000 units in the first run,
    // the second starts 400,007 units after it: if one run's characters begin at even offsets, the
    // other's begin at odd ones. A cut at any given offset parity is thus inside a character in
    // one of the two runs.
    LoopbackServer server { LoopbackServer::utf8Page(
        "<html><head><meta charset=\"utf-8\"></head><body><p>a" + faces + "</p><p>" + faces + "</p></body></html>") };
    ASSERT_TRUE(server.listening());
    const auto window = startWindow(server.base());
    RecordingSink sink;
    // Set after the start-up and before the click, so the sink hears of the board's page from the
    // beginning.
    window->pageRoad().setIntegrationSink(&sink);
    widget<QToolButton>(*window, "cmdOpen").click();
    EXPECT_TRUE(waitFor([&] { return !sink.calls.isEmpty() && !window->pageRoad().loader().Loading(); }, 20000));
    ASSERT_FALSE(sink.calls.isEmpty());
    const QString markup = sink.calls.last().markup;
    const QString run = QString::fromUtf16(u"\U0001F600").repeated(200000);
    EXPECT_TRUE(
        markup.contains(QStringLiteral("<p>a") + run + QStringLiteral("</p><p>") + run + QStringLiteral("</p>")));
    // U+FFFD is the usual replacement for half of a surrogate pair, so finding it would mean that
    // a character was split at a piece boundary.
    EXPECT_FALSE(markup.contains(QChar(0xfffd)));
    // The sink is declared after the window and so is destroyed first; it is withdrawn here so
    // that the window does not keep a pointer to it.
    window->pageRoad().setIntegrationSink(nullptr);
}

// An HTML parser adds elements that the served text lacks, such as tbody, so the markup is checked
// by its start and by one cell rather than compared whole with what was sent. The Cyrillic cell
// also shows that the encoding survived.
TEST(MainWindow, HandsTheWholeDocumentAndAddressToIntegration)
{
    LoopbackServer server { LoopbackServer::utf8Page(
        "<html><body><table><tr><td>объявление</td></tr></table></body></html>") };
    ASSERT_TRUE(server.listening());
    const auto window = startWindow(server.base());
    RecordingSink sink;
    window->pageRoad().setIntegrationSink(&sink);
    widget<QToolButton>(*window, "cmdOpen").click();
    EXPECT_TRUE(waitFor([&] { return !sink.calls.isEmpty() && !window->pageRoad().loader().Loading(); }));
    ASSERT_FALSE(sink.calls.isEmpty());
    const RecordingSink::Call& call = sink.calls.last();
    EXPECT_EQ(call.address, window->boards().SelectedBoardURL());
    EXPECT_TRUE(call.markup.startsWith(QStringLiteral("<html>")));
    EXPECT_TRUE(call.markup.contains(QStringLiteral("<td>объявление</td>")));
    // The generation handed to the sink is what writeBody expects back, so it must be that of the
    // load still current.
    EXPECT_EQ(call.generation, window->pageRoad().loader().generation());
    window->pageRoad().setIntegrationSink(nullptr);
}

TEST(MainWindow, AFailedLoadShowsTheProgramsErrorPageWhichIntegrationSees)
{
    // A port that nothing listens on, and a server that answers with an
    // HTTP error: with an empty body (the browser would show its bare
    // template) and with a body of its own.
    struct Case
    {
        const char* name;
        int status; // 0: nothing listens
        QByteArray body;
        // Empty when the error page's wording is not checked for this case; the status line is
        // checked in each case.
        QString reason;
        QString statusLine;
    };
    const Case cases[] = {
        { "connection refused", 0, {}, QString(),
            QStringLiteral("Страницу не удалось показать: сайт отказал в соединении.") },
        { "500 without a body", 500, {}, QStringLiteral("HTTP 500"),
            QStringLiteral("Страницу не удалось показать: сайт ответил ошибкой 500.") },
        { "503 with a body", 503, "<html><body>busy</body></html>", QStringLiteral("HTTP 503"),
            QStringLiteral("Страницу не удалось показать: сайт ответил ошибкой 503.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built in each round, but with status 0 its address is not used and the window is pointed
        // at the closed port instead.
        LoopbackServer server { { c.status, c.body, "text/html; charset=utf-8" } };
        QString base;
        if (c.status == 0) {
            // Port 0 makes the system pick a free port. The probe closes at the end of this block,
            // before the window is opened, so connections to that port are then refused; declared
            // outside the block, it would still be listening.
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            base = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
        } else {
            ASSERT_TRUE(server.listening());
            base = server.base();
        }
        const auto window = startWindow(base);
        RecordingSink sink;
        window->pageRoad().setIntegrationSink(&sink);
        widget<QToolButton>(*window, "cmdOpen").click();
        QString errorPage;
        // Searches all the calls so far, since the error page need not be the first document
        // integrated, and keeps the markup found for the checks below. Inside the loop, c is a
        // recorded call and hides the outer case of the same name.
        const auto sawErrorPage = [&] {
            for (const RecordingSink::Call& c : sink.calls) {
                if (c.markup.contains(QStringLiteral("The page cannot be displayed")))
                    errorPage = c.markup;
            }
            return !errorPage.isEmpty();
        };
        // The search stands first in the condition, so the markup is captured even while the
        // loader is still busy.
        EXPECT_TRUE(waitFor([&] { return sawErrorPage() && !window->pageRoad().loader().Loading(); }));
        EXPECT_FALSE(widget<QPlainTextEdit>(*window, "txtSplash").isVisible());
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(errorPage.contains(c.reason)) << errorPage.toStdString();
        }
        EXPECT_FALSE(errorPage.contains(QStringLiteral("jscontent"))) << errorPage.toStdString();
        // The status bar says in words that the page could not be shown and
        // why, not what board it is.
        EXPECT_EQ(window->statusText(), c.statusLine);
        window->pageRoad().setIntegrationSink(nullptr);
    }
}

// A board that takes the request and sends nothing: Stop ends the load, and
// the status bar says it was stopped instead of staying blank.
TEST(MainWindow, StopOfABoardThatSendsNothingIsSaidInTheStatusBar)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // Holds plain pointers only. The sockets are children of the server, which deletes them;
    // nothing is ever read from or written to them, so the browser is kept waiting.
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        // One signal may stand for several waiting connections, so they are taken until none is
        // left.
        while (QTcpSocket* socket = silent.nextPendingConnection())
            held.append(socket);
    });
    const auto window = startWindow(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    widget<QToolButton>(*window, "cmdOpen").click();
    // A connection must have been accepted as well, so that Stop interrupts a request already
    // under way and not one that has yet to leave.
    ASSERT_TRUE(waitFor([&] { return window->pageRoad().loader().Loading() && !held.isEmpty(); }));

    widget<QToolButton>(*window, "cmdStop").click();
    EXPECT_TRUE(waitFor([&] { return !window->pageRoad().loader().Loading(); }));
    EXPECT_EQ(window->statusText(), QStringLiteral("Загрузка остановлена."));
    // Stop with nothing loading says nothing.
    window->showStatus(QString());
    widget<QToolButton>(*window, "cmdStop").click();
    EXPECT_TRUE(window->statusText().isEmpty()) << window->statusText().toStdString();
}

namespace {
// Stands in for the browser and notes the keys that reach it. The base class is not called, so the
// key event stays accepted and does not travel on to the parent widget.
struct KeyRecorder : QWidget
{
    QList<int> keys;
    void keyPressEvent(QKeyEvent* e) override
    {
        // QTest presses Control itself before a key with that modifier; left in, those presses
        // would clutter the list.
        if (e->key() != Qt::Key_Control)
            keys << e->key();
    }
};
} // namespace

TEST(BrowserShortcutFilter, DisabledKeysNeverReachTheBrowserEnabledOnesAreAnnounced)
{
    KeyRecorder view;
    auto* proxy = new KeyRecorder;
    // The parent owns the proxy and deletes it.
    proxy->setParent(&view);
    view.setFocusProxy(proxy);
    BrowserShortcutFilter filter;
    // Keys that have no entry pass through unless this is set, which is why Control+A and
    // Control+C are expected to arrive below.
    filter.setBlockUnlisted(false);
    using Shortcut = BrowserShortcutFilter::Shortcut;
    // 78, 79 and 70 are the values of Qt::Key_N, Qt::Key_O and Qt::Key_F.
    filter.setKey(78, BrowserShortcutFilter::ControlKeyCode, Shortcut::Disabled);
    filter.setKey(79, BrowserShortcutFilter::ControlKeyCode, Shortcut::Disabled);
    filter.setKey(70, BrowserShortcutFilter::ControlKeyCode, Shortcut::Enabled);
    filter.setActive(true);
    // The filter is attached to the view, but the keys below go to its focus proxy, so the filter
    // has to cover the proxy too. The proxy is already in place when attach is called.
    filter.attach(&view);
    QSignalSpy announced(&filter, &BrowserShortcutFilter::shortcutPressed);

    for (Qt::Key key : { Qt::Key_N, Qt::Key_O, Qt::Key_F, Qt::Key_A, Qt::Key_C })
        QTest::keyClick(proxy, key, Qt::ControlModifier);
    QTest::keyClick(proxy, Qt::Key_N); // without Control: an ordinary key
    // Of the six clicks, Control+N and Control+O are swallowed. F, A and C arrive, and so does the
    // plain N, because the entry for N applies only together with Control.
    EXPECT_EQ(proxy->keys, (QList<int> { Qt::Key_F, Qt::Key_A, Qt::Key_C, Qt::Key_N }));
    // Only the key listed as Enabled is announced; A and C pass silently. Fatal, since the next
    // line reads the first entry.
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced[0][0].value<QKeySequence>(), QKeySequence(Qt::CTRL | Qt::Key_F));

    // Switched off, the filter lets everything through.
    filter.setActive(false);
    QTest::keyClick(proxy, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(proxy->keys.last(), int(Qt::Key_O));
}

TEST(MainWindow, ControlFInTheBrowserAsksForFindAndControlASelectsThePage)
{
    LoopbackServer server { LoopbackServer::utf8Page("<html><body><p>Текст страницы</p></body></html>") };
    ASSERT_TRUE(server.listening());
    const auto window = startWindow(server.base());
    widget<QToolButton>(*window, "cmdOpen").click();
    ASSERT_TRUE(waitFor(
        [&] { return !window->pageRoad().loader().Loading() && window->pageRoad().loader().PageIntegrated(); }));
    QSignalSpy find(window.get(), &f_Show::findRequested);
    // A web view takes its keyboard input through an inner widget set as its focus proxy, so keys
    // have to be sent there and not to the view.
    QWidget* target = widget<QWebEngineView>(*window, "Web").focusProxy();
    ASSERT_NE(target, nullptr);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(find.count(), 1);
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    // The selection is made inside the page and cannot be read right after the key press, unlike
    // the signal above.
    EXPECT_TRUE(waitFor(
        [&] {
            return evaluate(&widget<QWebEngineView>(*window, "Web"), QStringLiteral("String(window.getSelection())"))
                .toString()
                .contains(QStringLiteral("Текст страницы"));
        },
        5000));
    // The find command gives the same hook.
    widget<QToolButton>(*window, "cmdFind").click();
    EXPECT_EQ(find.count(), 2);
}

TEST(MainWindow, KeyboardAndScreenReaderReachEveryToolbarControlAndTheBoards)
{
    LoopbackServer server { LoopbackServer::utf8Page("<html><body><p>Доска</p></body></html>") };
    ASSERT_TRUE(server.listening());
    const auto window = startWindow(server.base());
    // Keyboard focus exists only in the active window; without it focusWidget() could be null when
    // the Tab keys are sent.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // Every picture button tells assistive technology what its tip tells the eye.
    const QList<QToolButton*> tools
        = widget<QWidget>(*window, "picToolbar").findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(tools.size(), 16);
    for (const QToolButton* tool : tools) {
        EXPECT_FALSE(tool->toolTip().isEmpty()) << tool->objectName().toStdString();
        EXPECT_EQ(tool->accessibleName(), tool->toolTip()) << tool->objectName().toStdString();
    }

    // Tab from the toolbar panel (where every command leaves the focus): the
    // toolbar from left to right, the five sections, the shown boards, then on.
    widget<QWidget>(*window, "picToolbar").setFocus();
    ASSERT_TRUE(waitFor([&] { return widget<QWidget>(*window, "picToolbar").hasFocus(); }));
    QList<QWidget*> visited;
    // Each Tab goes to whichever widget holds the focus at that moment. Forty steps exceed the 32
    // expected stops, which leaves further entries to show where the focus goes after the panel.
    for (int step = 0; step < 40; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    QList<QWidget*> expected;
    for (QToolButton* tool : tools) {
        if (tool->isEnabled())
            expected.append(tool);
    }
    EXPECT_EQ(expected.size(), 15); // the original page is offered only once a page is rewritten
    // findChildren does not order by position, so the buttons are sorted here. This has to happen
    // before the sections and boards are added: x() is relative to the parent and means nothing
    // between widgets of different parents.
    std::sort(expected.begin(), expected.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    for (QPushButton* section : widgetRow<QPushButton>(*window, "optSection", nivaro::SectionCount))
        expected.append(section);
    expected.append(window->findChild<QPushButton*>(QStringLiteral("cmdDigest")));
    for (QRadioButton* board : widgetRow<QRadioButton>(*window, "optBoard", nivaro::BoardSlotCount)) {
        if (board->isVisible())
            expected.append(board);
    }
    // Fifteen enabled tools, five sections, the cmdDigest button and eleven shown boards make 32.
    // Each shown board is a stop of its own, not just the selected one.
    ASSERT_EQ(expected.size(), 15 + 5 + 1 + 11);
    EXPECT_EQ(visited.mid(0, expected.size()), expected);
    // Then out of the options panel (to the page), not round the panel again.
    ASSERT_GT(visited.size(), expected.size());
    EXPECT_FALSE(widget<QWidget>(*window, "picOptions").isAncestorOf(visited[expected.size()]))
        << visited[expected.size()]->objectName().toStdString();

    // Space on a board selects it; Enter opens it.
    widget<QRadioButton>(*window, "optBoard", 3).setFocus();
    ASSERT_TRUE(waitFor([&] { return widget<QRadioButton>(*window, "optBoard", 3).hasFocus(); }));
    QTest::keyClick(&widget<QRadioButton>(*window, "optBoard", 3), Qt::Key_Space);
    EXPECT_TRUE(window->boards().slot(3).selected);
    EXPECT_TRUE(widget<QWidget>(*window, "picOptions").isVisible());
    // Selecting alone must not contact the server.
    EXPECT_EQ(server.pageRequests(), 0);
    const struct
    {
        int slot;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } opens[] = { { 2, Qt::Key_Return, Qt::NoModifier }, { 4, Qt::Key_Enter, Qt::KeypadModifier } };
    int requests = 0;
    for (const auto& open : opens) {
        SCOPED_TRACE(open.slot);
        // Opening a board closes the panel, so from the second round on it has to be brought back
        // before a board can take the focus.
        if (!widget<QToolButton>(*window, "chkOptions").isChecked())
            widget<QToolButton>(*window, "chkOptions").click();
        ASSERT_TRUE(widget<QWidget>(*window, "picOptions").isVisible());
        const QUrl wanted(window->boards().slot(open.slot).viewAddress);
        widget<QRadioButton>(*window, "optBoard", open.slot).setFocus();
        ASSERT_TRUE(waitFor([&] { return widget<QRadioButton>(*window, "optBoard", open.slot).hasFocus(); }));
        QTest::keyClick(&widget<QRadioButton>(*window, "optBoard", open.slot), open.key, open.modifiers);
        EXPECT_TRUE(window->boards().slot(open.slot).selected);
        EXPECT_FALSE(window->boards().slot(3).selected);
        EXPECT_FALSE(widget<QWidget>(*window, "picOptions").isVisible());
        // Exactly one more request per key press: 0 to 1 in the first round, 1 to 2 in the second.
        // A key handled twice would overshoot and fail.
        EXPECT_TRUE(waitFor([&] { return server.pageRequests() == requests + 1; }));
        requests = server.pageRequests();
        // Waits for the page to settle, so that the next round does not start on top of a load
        // still running.
        EXPECT_TRUE(waitFor([&] {
            return widget<QWebEngineView>(*window, "Web").url() == wanted && !window->pageRoad().loader().Loading();
        }));
    }
}
