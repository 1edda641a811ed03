#include "app/PageCommands.h"

#include "app/FindBar.h"
#include "support/RecordingMessages.h"
#include "support/StandInWordProcessor.h"
#include "support/WebViewSync.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

// The find test depends on this text. "лес" occurs three times if case is ignored: in the heading,
// in the first paragraph and at the start of the second.
const QString Page = QStringLiteral("<html><body><h1>Доска Лес</h1><p>Продаём лес и пиломатериалы.</p>"
                                    "<p>Лес круглый, доска обрезная.</p></body></html>");

// A window with a toolbar that can hold the focus and a browser under it.
class PageCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        toolbar = new QWidget(&window);
        // Without a focus policy that accepts focus, the toolbar could not be given it as the
        // blocked commands require.
        toolbar->setFocusPolicy(Qt::StrongFocus);
        toolbar->setFixedHeight(28);
        view = new QWebEngineView(&window);
        layout->addWidget(toolbar);
        layout->addWidget(view);
        window.resize(640, 480);
        window.show();
        window.activateWindow();
        // Focus and browser work need a window that is really on screen, so the test stops here if
        // it never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(loadHtmlSync(*view, Page));
        // Built once the view and toolbar exist. The callback reads the flag whenever it is
        // called, so a test can switch the options panel on after this point.
        commands = std::make_unique<PageCommands>(
            view, toolbar, [this] { return optionsShown; }, handOff);
        // A known text on the clipboard makes it possible to tell that nothing was copied.
        QApplication::clipboard()->setText(QStringLiteral("earlier clipboard"));
    }

    QString clipboard() const { return QApplication::clipboard()->text(); }

    // Declared first and so destroyed last. It owns the toolbar and the view, which the commands
    // object, declared at the end, works with until it is gone.
    QWidget window;
    QWidget* toolbar = nullptr;
    QWebEngineView* view = nullptr;
    bool optionsShown = false;
    StandInWordProcessor standIn;
    DetachedProgramLauncher launcher;
    RecordingMessages messages;
    // The first entry of the list is the program and the rest are its leading arguments. The page
    // file is passed after them.
    WordProcessorHandOff handOff { { standIn.program(), QStringLiteral("--writer") }, launcher, messages };
    std::unique_ptr<PageCommands> commands;
};

TEST_F(PageCommandsTest, WhileTheOptionsPanelIsShownEveryCommandOnlyMovesTheFocus)
{
    optionsShown = true;
    QSignalSpy word(commands.get(), &PageCommands::wordProcessorDone);
    // Puts the focus elsewhere first, so that finding it on the toolbar proves the commands moved
    // it.
    view->setFocus();
    commands->cmdSelectAll();
    commands->cmdCopy();
    commands->cmdFind();
    commands->cmdWord();
    EXPECT_TRUE(toolbar->hasFocus());
    // Copying and the hand-off finish after the call returns. The pause gives an unwanted result
    // time to appear before its absence is checked.
    QTest::qWait(500);
    EXPECT_EQ(clipboard(), QStringLiteral("earlier clipboard"));
    EXPECT_FALSE(commands->findBar()->isVisible());
    EXPECT_TRUE(word.isEmpty());
    EXPECT_FALSE(standIn.hasRun());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(PageCommandsTest, SelectAllAndCopyPutThePageTextOnTheClipboard)
{
    commands->cmdSelectAll();
    commands->cmdCopy();
    // The copied text arrives from the browser some time after cmdCopy, so the clipboard is polled
    // for up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(clipboard().contains(QStringLiteral("Продаём лес и пиломатериалы.")), 10000);
    EXPECT_TRUE(clipboard().contains(QStringLiteral("Доска Лес")));
    EXPECT_TRUE(clipboard().contains(QStringLiteral("доска обрезная")));
}

TEST_F(PageCommandsTest, FindBarCountsMatchesAndSaysWhenThereAreNone)
{
    FindBar* bar = commands->findBar();
    commands->cmdFind();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->textField()->hasFocus());

    struct Row
    {
        QString text;
        QString expected;
    };
    for (const Row& row : { Row { QStringLiteral("лес"), QStringLiteral("1 из 3") },
             Row { QStringLiteral("пиломатериалы"), QStringLiteral("1 из 1") },
             Row { QStringLiteral("металлопрокат"), QStringLiteral("Не найдено") } }) {
        SCOPED_TRACE(row.text.toStdString());
        // Changing the text starts the search by itself; no key press is needed.
        bar->textField()->setText(row.text);
        QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), row.expected, 10000);
    }

    // Next and previous walk through the matches, round the end.
    bar->textField()->setText(QStringLiteral("лес"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("1 из 3"), 10000);
    QTest::keyClick(bar->textField(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("2 из 3"), 10000);
    bar->findPrevious();
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("1 из 3"), 10000);
    // Going back from the first match wraps to the last: 1, 2, 1, then 3 of 3.
    bar->findPrevious();
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("3 из 3"), 10000);

    // Esc closes the bar.
    QTest::keyClick(bar->textField(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(bar->resultText().isEmpty());
}

TEST_F(PageCommandsTest, AnswerToASupersededSearchIsDropped)
{
    FindBar* bar = commands->findBar();
    commands->cmdFind();
    QSignalSpy searched(bar, &FindBar::searched);
    // Two searches in a row: only the second one's answer may show.
    bar->textField()->setText(QStringLiteral("пиломатериалы"));
    // No events run between the two calls, so the first answer cannot be handled before the second
    // search has replaced it.
    bar->textField()->setText(QStringLiteral("металлопрокат"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("Не найдено"), 10000);
    // Gives a late answer to the first search time to arrive. It must neither change the text nor
    // raise the signal a second time.
    QTest::qWait(300);
    EXPECT_EQ(bar->resultText(), QStringLiteral("Не найдено"));
    ASSERT_EQ(searched.size(), 1);
    EXPECT_EQ(searched.first().first().toInt(), 0);
}

TEST_F(PageCommandsTest, WordProcessorGetsThePageAndTheClipboardHoldsIt)
{
    ASSERT_TRUE(standIn.isValid());
    // The spy is attached before the command so that the signal cannot be missed.
    QSignalSpy done(commands.get(), &PageCommands::wordProcessorDone);
    commands->cmdWord();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(done.first().first().toBool());
    ASSERT_TRUE(standIn.waitForRun());

    const QStringList args = standIn.arguments();
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0], QStringLiteral("--writer"));
    EXPECT_TRUE(args[1].endsWith(QStringLiteral(".html")));
    // Reads what the started program found in its file, which proves the page had been written by
    // the time it ran.
    const QString received = QString::fromUtf8(standIn.receivedFile());
    EXPECT_TRUE(received.contains(QStringLiteral("<h1>Доска Лес</h1>")));
    EXPECT_TRUE(received.contains(QStringLiteral("Продаём лес и пиломатериалы.")));
    QTRY_VERIFY_WITH_TIMEOUT(clipboard().contains(QStringLiteral("Продаём лес и пиломатериалы.")), 10000);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(PageCommandsTest, WordProcessorThatCannotStartIsReported)
{
    WordProcessorHandOff missing({ QStringLiteral("/nonexistent/soffice") }, launcher, messages);
    PageCommands withMissing(
        view, toolbar, [] { return false; }, missing);
    QSignalSpy done(&withMissing, &PageCommands::wordProcessorDone);
    withMissing.cmdWord();
    ASSERT_TRUE(done.wait(10000));
    // A failed start still raises the signal, with false, so whoever waits for it is not left
    // hanging.
    EXPECT_FALSE(done.first().first().toBool());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].kind, RecordingMessages::Shown::Warning);
    EXPECT_TRUE(
        messages.last().startsWith(QStringLiteral("Не удалось запустить текстовый процессор «/nonexistent/soffice». "
                                                  "Установите LibreOffice Writer или укажите команду")))
        << messages.last().toStdString();
}

} // namespace
