// The page commands as the user reaches them: the toolbar of the main window.
#include "app/FindBar.h"
#include "app/PageCommands.h"
#include "app/PageRoad.h"
#include "app/PrintHandler.h"
#include "app/about/frmAbout.h"
#include "app/f_Show.h"
#include "loading/PageLoader.h"
#include "platform/Settings.h"
#include "platform/WordProcessorHandOff.h"
#include "support/AnsweredPrintDialogs.h"
#include "support/FindWidget.h"
#include "support/RecordingMessages.h"
#include "support/StandInWordProcessor.h"
#include "support/WebViewSync.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

// "трубы" occurs once in this text, which is why the find bar later reports "1 из 1". The
// paragraph is what the copy and word processor tests look for.
const QString Page = QStringLiteral("<html><body><h1>Доска Металл</h1><p>Прокат, трубы, лист.</p></body></html>");

// Gives each test a fresh main window with Page loaded. The window is handed the addresses of
// messages and dialogs, so they have to outlive it: window is declared last and TearDown drops it
// first.
class WindowCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.isValid());
        // The window's word processor is the one of the settings.
        auto settings = programSettings();
        settings->setValue(
            WordProcessorHandOff::settingKey(), QStringLiteral("\"%1\" --writer").arg(standIn.program()));
        settings->sync();

        window = std::make_unique<f_Show>(SiteTable::defaults());
        window->setUserMessages(&messages);
        window->setPrintDialogs(&dialogs);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The loader's own start has to be over before Page is loaded, so that the two do not
        // overlap. The timeouts are upper limits: the macros poll and go on as soon as the
        // condition holds.
        QTRY_VERIFY_WITH_TIMEOUT(!window->pageRoad().loader().Starting(), 30000);
        ASSERT_TRUE(loadHtmlSync(widget<QWebEngineView>(*window, "Web"), Page));
        QTRY_VERIFY_WITH_TIMEOUT(!window->pageRoad().loader().Loading(), 10000);
        // A known text replaces whatever an earlier test copied, so that a test can tell when
        // nothing was copied.
        QApplication::clipboard()->setText(QStringLiteral("earlier clipboard"));
    }
    void TearDown() override
    {
        window.reset();
        programSettings()->remove(WordProcessorHandOff::settingKey());
    }

    void hideOptions()
    {
        // A click toggles the button, so it is clicked only while checked; calling this with the
        // panel already hidden changes nothing.
        if (widget<QToolButton>(*window, "chkOptions").isChecked())
            widget<QToolButton>(*window, "chkOptions").click();
        ASSERT_FALSE(widget<QWidget>(*window, "picOptions").isVisible());
    }
    QString clipboard() const { return QApplication::clipboard()->text(); }

    StandInWordProcessor standIn;
    RecordingMessages messages;
    AnsweredDialogs dialogs;
    std::unique_ptr<f_Show> window;
};

TEST_F(WindowCommands, WithTheOptionsPanelShownPageCommandsOnlyMoveTheFocus)
{
    ASSERT_TRUE(widget<QToolButton>(*window, "chkOptions").isChecked());
    QSignalSpy word(&window->pageCommands(), &PageCommands::wordProcessorDone);
    for (QToolButton* button :
        { &widget<QToolButton>(*window, "cmdSelectAll"), &widget<QToolButton>(*window, "cmdCopy"),
            &widget<QToolButton>(*window, "cmdFind"), &widget<QToolButton>(*window, "cmdWord") }) {
        SCOPED_TRACE(button->toolTip().toStdString());
        // The focus goes back to the page before each click. Otherwise the toolbar would still
        // hold it from the previous round and the check would prove nothing.
        widget<QWebEngineView>(*window, "Web").setFocus();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(widget<QWidget>(*window, "picToolbar").hasFocus());
    }
    // Nothing is to happen, so there is no signal to wait for. Half a second lets a late copy,
    // search or program start show itself before the checks.
    QTest::qWait(500);
    EXPECT_EQ(clipboard(), QStringLiteral("earlier clipboard"));
    EXPECT_FALSE(window->pageCommands().findBar()->isVisible());
    EXPECT_TRUE(word.isEmpty());
    EXPECT_FALSE(standIn.hasRun());

    // Page setup and print work whether the panel is shown or not.
    dialogs.accept = false;
    QTest::mouseClick(&widget<QToolButton>(*window, "cmdPage"), Qt::LeftButton);
    QTest::mouseClick(&widget<QToolButton>(*window, "cmdPrint"), Qt::LeftButton);
    EXPECT_EQ(dialogs.pageSetups, 1);
    EXPECT_EQ(dialogs.prints, 1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(WindowCommands, SelectAllCopyAndFindWorkOnTheShownPage)
{
    hideOptions();
    QTest::mouseClick(&widget<QToolButton>(*window, "cmdSelectAll"), Qt::LeftButton);
    QTest::mouseClick(&widget<QToolButton>(*window, "cmdCopy"), Qt::LeftButton);
    // The web engine copies asynchronously, so the clipboard is polled rather than read once.
    QTRY_VERIFY_WITH_TIMEOUT(clipboard().contains(QStringLiteral("Прокат, трубы, лист.")), 10000);

    FindBar* bar = window->pageCommands().findBar();
    auto& view = widget<QWebEngineView>(*window, "Web");
    const QRect pageArea = view.geometry();
    QTest::mouseClick(&widget<QToolButton>(*window, "cmdFind"), Qt::LeftButton);
    ASSERT_TRUE(bar->isVisible());
    // The bar takes a strip above the page, which moves down under it: it
    // covers none of the page's heading. The overlays still cover both.
    EXPECT_EQ(bar->geometry().top(), pageArea.top());
    EXPECT_EQ(bar->geometry().width(), pageArea.width());
    EXPECT_GT(bar->height(), 0);
    // adjusted adds the bar's height to the top edge alone, so the page gets shorter and its
    // bottom edge stays where it was.
    EXPECT_EQ(view.geometry(), pageArea.adjusted(0, bar->height(), 0, 0));
    EXPECT_EQ(widget<QWidget>(*window, "picOptions").geometry(), pageArea);
    // It keeps its strip when the window is resized.
    window->resize(window->width() + 40, window->height() + 30);
    // bottom() of a QRect is its last row, top + height - 1. A bar at 50 with height 30 ends at
    // 79, and the page begins at 80.
    QTRY_COMPARE_WITH_TIMEOUT(view.geometry().top(), bar->geometry().bottom() + 1, 5000);
    EXPECT_EQ(bar->geometry().width(), view.width());
    bar->textField()->setText(QStringLiteral("трубы"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("1 из 1"), 10000);
    // Esc reaches the bar, not the window's own Esc shortcut (stop loading),
    // and closes it: the page has the whole area again.
    QTest::keyClick(bar->textField(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(view.geometry().top(), pageArea.top());
    EXPECT_EQ(view.geometry().width(), window->width());

    // Control+F in the browser opens it again.
    widget<QWebEngineView>(*window, "Web").setFocus();
    // A QWebEngineView takes keyboard input through its focus proxy, so the key is sent there; the
    // view itself serves when it has none.
    QWidget* page = widget<QWebEngineView>(*window, "Web").focusProxy()
        ? widget<QWebEngineView>(*window, "Web").focusProxy()
        : &widget<QWebEngineView>(*window, "Web");
    QTest::keyClick(page, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 5000);
}

TEST_F(WindowCommands, WordCommandHandsThePageToTheWordProcessorOfTheSettings)
{
    hideOptions();
    QSignalSpy done(&window->pageCommands(), &PageCommands::wordProcessorDone);
    QTest::mouseClick(&widget<QToolButton>(*window, "cmdWord"), Qt::LeftButton);
    ASSERT_TRUE(done.wait(10000));
    ASSERT_TRUE(standIn.waitForRun());
    const QStringList args = standIn.arguments();
    // The setting supplies the first argument and the hand-off adds one more. What the program was
    // given to read is checked through receivedFile.
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0], QStringLiteral("--writer"));
    EXPECT_TRUE(QString::fromUtf8(standIn.receivedFile()).contains(QStringLiteral("Прокат, трубы, лист.")));
    QTRY_VERIFY_WITH_TIMEOUT(clipboard().contains(QStringLiteral("Прокат, трубы, лист.")), 10000);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(WindowCommands, PrintButtonPrintsThePageAndTellsTheUser)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    // PDF output to a file needs no printer and leaves something the test can inspect.
    window->printHandler().printer().setOutputFormat(QPrinter::PdfFormat);
    window->printHandler().printer().setOutputFileName(pdf);
    QSignalSpy done(&window->printHandler(), &PrintHandler::printDone);
    const QString before = window->statusText();
    QTest::mouseClick(&widget<QToolButton>(*window, "cmdPrint"), Qt::LeftButton);
    // Under way: the status bar and the pointer say so.
    EXPECT_EQ(window->statusText(), QStringLiteral("Идёт печать страницы…"));
    // These checks rely on the click returning while the print still runs; done.wait below turns
    // the event loop until it has finished.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(messages.last(), QStringLiteral("Информация послана на принтер!"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->statusText(), before);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(4) == "%PDF");
}

TEST_F(WindowCommands, HelpShowsTheAboutBoxModallyAndQuitClosesTheWindow)
{
    QString version;
    bool ownedByWindow = false;
    // The click on cmdHelp blocks until the box closes, so this is queued beforehand and runs
    // inside the box's own event loop. If the active modal widget is not a frmAbout, version stays
    // empty and the checks below fail.
    QTimer::singleShot(0, window.get(), [&] {
        auto* box = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
        if (!box)
            return;
        version = box->lblVersion->text();
        ownedByWindow = box->parentWidget() == window.get();
        box->cmdOK->click();
    });
    QTest::mouseClick(&widget<QToolButton>(*window, "cmdHelp"), Qt::LeftButton); // returns when the box is closed
    EXPECT_EQ(version, QStringLiteral("Version 1.0.3"));
    EXPECT_TRUE(ownedByWindow);

    QTest::mouseClick(&widget<QToolButton>(*window, "cmdQuit"), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
}

} // namespace
