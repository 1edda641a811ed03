/*
 * These tests cover printing, page setup and preview at two levels. A fake target and scripted
 * dialogs check which dialog opens and which message follows each state; a real browser view then
 * prints into a PDF file whose text, paper size and layout are inspected with poppler tools. A
 * command asks the target for its status, opens a dialog, starts the print and reports when
 * printFinished arrives, and until then further commands only give a notice. The page setup is
 * kept in the program settings between handlers, so tests that store one clear it.
 */
#include "app/PrintHandler.h"

#include "app/PageLayoutSettings.h"
#include "platform/Settings.h"
#include "support/AnsweredPrintDialogs.h"
#include "support/RecordingMessages.h"
#include "support/WebViewSync.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

// A browser that answers the status question and the print as told.
struct FakePrintTarget final : PrintTarget
{
    PrintStatus answer;
    PrintError printAnswer;
    // Counts paint calls as well, since paint goes through print.
    int printed = 0;
    PrintStatus status() const override { return answer; }
    // Starts nothing and emits nothing. After an accepted print the handler stays in its printing
    // state until the test emits printFinished itself.
    PrintError print(QPrinter&) override
    {
        ++printed;
        return printAnswer;
    }
    PrintError paint(QPrinter& printer) override { return print(printer); }
};

using Code = PrintError::Code;
using Kind = RecordingMessages::Shown::Kind;

// One row of the print command table: the two answers the target gives, then the dialogs, prints
// and messages that must result.
struct PrintCase
{
    const char* name;
    PrintStatus status;
    PrintError printAnswer;
    int expectDialogs;
    int expectPrinted;
    QList<RecordingMessages::Shown> expectShown;
};

class PrintCommand : public ::testing::TestWithParam<PrintCase>
{
};

TEST_P(PrintCommand, ShowsTheRightMessages)
{
    const PrintCase& c = GetParam();
    FakePrintTarget target;
    target.answer = c.status;
    target.printAnswer = c.printAnswer;
    AnsweredDialogs dialogs;
    RecordingMessages messages;
    PrintHandler handler(target, dialogs, messages, nullptr);

    handler.cmdPrint();

    EXPECT_EQ(dialogs.prints, c.expectDialogs);
    EXPECT_EQ(target.printed, c.expectPrinted);
    // Stops on a wrong count, because the loop below indexes the recorded messages by the expected
    // list.
    ASSERT_EQ(messages.shown.size(), c.expectShown.size());
    for (qsizetype i = 0; i < c.expectShown.size(); ++i) {
        EXPECT_EQ(messages.shown[i].kind, c.expectShown[i].kind);
        EXPECT_EQ(messages.shown[i].text, c.expectShown[i].text);
    }
}

const QString Denied = QStringLiteral("Доступ запрещён.");

// A status holds an error first and the enabled flag second, and the error is looked at first:
// "QueryFailed" warns and opens no dialog although its flag is true. NotSupported stays silent
// whether it comes from the question or from the print. In "PrintFailed" the dialog was accepted
// and the print tried, so both counts are 1 before the warning.
INSTANTIATE_TEST_SUITE_P(Status, PrintCommand,
    ::testing::Values(PrintCase { "Enabled", { {}, true }, {}, 1, 1, {} },
        PrintCase { "Disabled", { {}, false }, {}, 0, 0,
            { { Kind::Information, QStringLiteral("Печать сейчас недоступна.") } } },
        PrintCase {
            "QueryNotSupported", { { Code::NotSupported, QStringLiteral("нет документа") }, false }, {}, 0, 0, {} },
        PrintCase { "QueryFailed", { { Code::Failed, Denied }, true }, {}, 0, 0,
            { { Kind::Warning, QStringLiteral("Ошибка печати: Доступ запрещён.") } } },
        PrintCase { "PrintNotSupported", { {}, true }, { Code::NotSupported, QStringLiteral("нет") }, 1, 1, {} },
        PrintCase { "PrintFailed", { {}, true }, { Code::Failed, Denied }, 1, 1,
            { { Kind::Warning, QStringLiteral("Ошибка печати: Доступ запрещён.") } } }),
    [](const auto& info) { return std::string(info.param.name); });

// Page setup differs from printing in one case: a failed status question is silent here, whereas
// the print command warns about it.
TEST(PageSetupCommand, DialogWhenAvailableNoticeWhenDisabledSilenceWhenTheQueryFails)
{
    struct Row
    {
        const char* name;
        PrintStatus status;
        int expectDialogs;
        QStringList expectInformation;
    };
    const QList<Row> rows = {
        { "enabled", { {}, true }, 1, {} },
        { "disabled", { {}, false }, 0, { QStringLiteral("Настройки страницы сейчас недоступны.") } },
        { "query failed", { { Code::Failed, Denied }, true }, 0, {} },
        { "nothing to set up", { { Code::NotSupported, QString() }, false }, 0, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakePrintTarget target;
        target.answer = row.status;
        AnsweredDialogs dialogs;
        RecordingMessages messages;
        PrintHandler handler(target, dialogs, messages, nullptr);
        handler.cmdPage();
        EXPECT_EQ(dialogs.pageSetups, row.expectDialogs);
        QStringList shown;
        for (const auto& m : messages.shown) {
            // Checked for each message because the list compared below holds the texts without
            // their kinds.
            EXPECT_EQ(m.kind, Kind::Information);
            shown.append(m.text);
        }
        EXPECT_EQ(shown, row.expectInformation);
    }
}

TEST(PrintHandler, CancelledDialogPrintsNothingAndSaysNothing)
{
    FakePrintTarget target;
    target.answer = { {}, true };
    AnsweredDialogs dialogs;
    // The dialog is opened and then refused, so it counts as shown while the target is not asked
    // to print.
    dialogs.accept = false;
    RecordingMessages messages;
    PrintHandler handler(target, dialogs, messages, nullptr);
    handler.cmdPrint();
    EXPECT_EQ(dialogs.prints, 1);
    EXPECT_EQ(target.printed, 0);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(PrintHandler, EveryFinishedPrintIsFollowedByItsMessage)
{
    FakePrintTarget target;
    AnsweredDialogs dialogs;
    RecordingMessages messages;
    PrintHandler handler(target, dialogs, messages, nullptr);
    // No command ran before this. The handler listens to the target from its construction, so a
    // finish is reported however the print began.
    emit target.printFinished(true);
    emit target.printFinished(false);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].kind, Kind::Information);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Информация послана на принтер!"));
    EXPECT_EQ(messages.shown[1].kind, Kind::Warning);
    // The signal carries a bool and no reason, so the failure gets a general text.
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("Ошибка печати: Страница не напечатана."));
}

// The real browser, printing into a PDF file.
class PrintToPdf : public ::testing::Test
{
protected:
    // Loads a short page and points the handler's printer at a file, so the prints in these tests
    // need no real device.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        view.resize(640, 480);
        view.show();
        ASSERT_TRUE(loadHtmlSync(
            view, QStringLiteral("<html><body><h1>Доска Металл</h1><p>Прокат, трубы, лист.</p></body></html>")));
        handler.printer().setOutputFormat(QPrinter::PdfFormat);
        handler.printer().setOutputFileName(pdf());
    }
    QString pdf() const { return dir.filePath(QStringLiteral("page.pdf")); }
    // A file that cannot be opened gives an empty array, which then fails the check for the PDF
    // mark.
    QByteArray pdfBytes() const
    {
        QFile f(pdf());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    // The target points to the view and the handler uses the target, the dialogs and the messages.
    // Members are destroyed in reverse order, so this declaration order keeps each alive for as
    // long as it is used.
    QWebEngineView view;
    WebViewPrintTarget target { &view };
    AnsweredDialogs dialogs;
    RecordingMessages messages;
    PrintHandler handler { target, dialogs, messages, &view };
};

// What a poppler tool says about `pdf`; empty when it cannot run.
QString popplerOutput(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    // waitForFinished also returns false when the tool could not be started, so a missing tool and
    // a failed run both end here.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(PrintToPdf, PrintingToAFileWritesTheBrowsersOwnPdfOnTheChosenPaper)
{
    // A5 across is unlike the usual default paper, so a layout that was ignored would show in the
    // page size.
    handler.printer().setPageLayout(QPageLayout(
        QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    QSignalSpy done(&handler, &PrintHandler::printDone);
    QSignalSpy busy(&handler, &PrintHandler::printingChanged);
    handler.cmdPrint();
    // cmdPrint returns while the browser is still writing the file, so the busy state is visible
    // here.
    EXPECT_TRUE(handler.printing());
    // A second print while the first runs says why it cannot start.
    handler.cmdPrint();
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(done.first().first().toBool());
    EXPECT_FALSE(handler.printing());
    // One change to busy and one back. The refused second print must not add a change of its own.
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy[0][0].toBool());
    EXPECT_FALSE(busy[1][0].toBool());
    EXPECT_EQ(dialogs.prints, 1);
    // The notice for the refused print comes first, because the running print finishes later.
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].kind, Kind::Information);
    EXPECT_EQ(messages.shown[0].text, PrintHandler::printingNotice());
    EXPECT_EQ(messages.shown[1].kind, Kind::Information);
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("Информация послана на принтер!"));

    // Text that stays text, in a file of a sane size for a short page (a
    // page painted as pictures is megabytes and has no text).
    const QByteArray bytes = pdfBytes();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 500);
    EXPECT_LT(bytes.size(), 200 * 1024);
    // The "-" makes pdftotext write to standard output, where the helper reads it.
    const QString text = popplerOutput(QStringLiteral("pdftotext"), { pdf(), QStringLiteral("-") });
    EXPECT_TRUE(text.contains(QStringLiteral("Доска Металл"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Прокат, трубы, лист."))) << text.toStdString();
    // On the paper of the page setup: A5 across, 595 x 420 points.
    const QString info = popplerOutput(QStringLiteral("pdfinfo"), { pdf() });
    const QRegularExpressionMatch size
        = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    // A5 across is 210 x 148 mm. At 72 points to 25.4 mm that is 595.3 x 419.5 points, with 2
    // points allowed for rounding.
    EXPECT_NEAR(size.captured(1).toDouble(), 595.3, 2.0);
    EXPECT_NEAR(size.captured(2).toDouble(), 419.5, 2.0);
}

TEST_F(PrintToPdf, PrintThePageAsksForIsFollowedByTheNotice)
{
    QSignalSpy done(&handler, &PrintHandler::printDone);
    // The page's own request must take the same way as the command: one dialog, then the print,
    // then the notice.
    view.page()->runJavaScript(QStringLiteral("window.print();"));
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(done.first().first().toBool());
    EXPECT_EQ(dialogs.prints, 1);
    EXPECT_EQ(messages.last(), QStringLiteral("Информация послана на принтер!"));
    EXPECT_TRUE(pdfBytes().startsWith("%PDF"));
}

// A print dialog that stays open a while, as the user's does, letting
// events run meanwhile; it counts how many were open at once.
struct LingeringDialogs final : PrintDialogs
{
    int openMs = 1500;
    int shown = 0;
    int open = 0;
    int mostOpen = 0;
    bool linger()
    {
        ++shown;
        // Counts this dialog in before comparing. A dialog opened from the event loop below, while
        // this one still waits, would raise the maximum to 2.
        mostOpen = std::max(mostOpen, ++open);
        // Runs the event loop, so requests from the page can arrive while the dialog counts as
        // open.
        QTest::qWait(openMs);
        --open;
        return false; // cancelled
    }
    bool pageSetup(QPrinter&, QWidget*) override { return linger(); }
    bool print(QPrinter&, QWidget*) override { return linger(); }
    bool printPreview(QPrinter&, QWidget*, const Paint&) override { return linger(); }
};

// Walks one handler through a series of documents and requests. The fake target never finishes by
// itself, so the print begun by the first request runs until the test emits printFinished.
TEST(PrintRequests, APageAsksOncePerDocumentAndNeverOverAnOpenDialogOrARunningPrint)
{
    FakePrintTarget target;
    target.answer = { {}, true };
    AnsweredDialogs dialogs;
    RecordingMessages messages;
    PrintHandler handler(target, dialogs, messages, nullptr);

    emit target.printRequested();
    // Dropped, since this document has had its one request and its print is still running.
    emit target.printRequested(); // the same document again
    EXPECT_EQ(dialogs.prints, 1);
    EXPECT_TRUE(handler.printing());
    // While that print runs, the next document's request is dropped too,
    // and the user's own print says why it waits.
    emit target.documentStarted();
    emit target.printRequested();
    EXPECT_EQ(dialogs.prints, 1);
    handler.cmdPrint();
    handler.cmdPage();
    handler.cmdPreview();
    EXPECT_EQ(dialogs.prints + dialogs.pageSetups + dialogs.previews, 1);
    // One notice for each of the three user commands. The page's dropped request added none.
    ASSERT_EQ(messages.shown.size(), 3);
    for (const auto& shown : messages.shown)
        EXPECT_EQ(shown.text, PrintHandler::printingNotice());

    emit target.printFinished(true);
    EXPECT_FALSE(handler.printing());
    EXPECT_EQ(messages.last(), QStringLiteral("Информация послана на принтер!"));
    // A new document may ask once again, though not while it cannot be
    // printed yet, and that says nothing.
    emit target.documentStarted();
    const int shownBefore = messages.shown.size();
    // A request refused because printing is disabled does not use up the document's turn: once
    // printing is enabled, the next request opens a dialog without a new documentStarted.
    target.answer = { {}, false };
    emit target.printRequested();
    EXPECT_EQ(dialogs.prints, 1);
    EXPECT_EQ(messages.shown.size(), shownBefore);
    target.answer = { {}, true };
    emit target.printRequested();
    emit target.printRequested();
    // The first of the two requests opened a dialog and the second was dropped, so the count goes
    // from 1 to 2.
    EXPECT_EQ(dialogs.prints, 2);
}

TEST_F(PrintToPdf, APageAskingToBePrintedEverySecondGetsOneDialog)
{
    LingeringDialogs lingering;
    handler.setDialogs(lingering);
    // Asks every 100 ms, which leaves room for about 15 requests while one dialog stays open for
    // 1500 ms.
    const QString flood
        = QStringLiteral("<html><body><p>Печать</p><script>setInterval(function () { window.print(); }, 100);"
                         "</script></body></html>");
    ASSERT_TRUE(loadHtmlSync(view, flood));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lingering.shown > 0; }, 10000));
    // The dialog stays open 1.5 s and the page goes on asking after it closed.
    QTest::qWait(2 * lingering.openMs);
    EXPECT_EQ(lingering.shown, 1);
    EXPECT_EQ(lingering.mostOpen, 1);

    // The user's own command still opens the dialog, and the page's requests
    // meanwhile add none.
    handler.cmdPrint();
    // The dialog runs inside cmdPrint, so the count can be read as soon as the call returns. The
    // limit of one per document applies to the page, not to the user.
    EXPECT_EQ(lingering.shown, 2);
    EXPECT_EQ(lingering.mostOpen, 1);
    // The next load of the page may ask once more.
    ASSERT_TRUE(loadHtmlSync(view, flood));
    QTest::qWait(2 * lingering.openMs);
    // One dialog from the first load, one from the user and one from the second load.
    EXPECT_EQ(lingering.shown, 3);
    EXPECT_EQ(lingering.mostOpen, 1);
    // Each dialog was cancelled, and neither a cancelled print nor a dropped request gives a
    // message.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(WebViewPrintTarget, NothingToPrintBeforeTheFirstPage)
{
    QWebEngineView view;
    WebViewPrintTarget target(&view);
    // A view without a document reports NotSupported, the answer the handler treats as silent.
    EXPECT_EQ(target.status().error.code, Code::NotSupported);
    ASSERT_TRUE(loadHtmlSync(view, QStringLiteral("<p>x</p>")));
    EXPECT_FALSE(target.status().error.pending());
    EXPECT_TRUE(target.status().enabled);
}

// A page setup the user chose: A5 landscape, wide margins.
QPageLayout chosenLayout()
{
    // The margins are left 25, top 15, right 20 and bottom 30 mm. All four differ, so swapped
    // sides would be noticed.
    return QPageLayout(
        QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(25, 15, 20, 30), QPageLayout::Millimeter);
}

bool sameLayout(const QPageLayout& a, const QPageLayout& b)
{
    // Margins are compared in millimetres whatever unit each layout uses. isNull accepts
    // differences very close to zero, so rounding in a unit conversion does not count as a change.
    return a.pageSize().id() == b.pageSize().id() && a.orientation() == b.orientation()
        && (a.margins(QPageLayout::Millimeter) - b.margins(QPageLayout::Millimeter)).isNull();
}

// The stored setup outlives a handler, so it is removed before each of these tests, to start from
// none, and after, so that others do not inherit it.
struct PageSetupMemory : ::testing::Test
{
    void SetUp() override { programSettings()->remove(QStringLiteral("PageSetup")); }
    void TearDown() override { programSettings()->remove(QStringLiteral("PageSetup")); }
};

TEST_F(PageSetupMemory, TheChosenSetupHoldsForThePreviewAndTheNextRun)
{
    FakePrintTarget target;
    target.answer = { {}, true };
    RecordingMessages messages;
    {
        // The user's page setup dialog changes the printer and is accepted.
        struct ChoosingDialogs final : PrintDialogs
        {
            bool pageSetup(QPrinter& printer, QWidget*) override
            {
                printer.setPageLayout(chosenLayout());
                return true;
            }
            bool print(QPrinter&, QWidget*) override { return false; }
            bool printPreview(QPrinter&, QWidget*, const Paint&) override { return false; }
        } choosing;
        // Lives inside the block, so it is gone before the next handler is built. That stands for
        // a program that was closed and started again.
        PrintHandler handler(target, choosing, messages, nullptr);
        handler.cmdPage();
    }
    // The next run opens its preview on that setup.
    AnsweredDialogs dialogs;
    // The preview is closed without printing, so no message is expected.
    dialogs.accept = false;
    PrintHandler next(target, dialogs, messages, nullptr);
    next.cmdPreview();
    EXPECT_EQ(dialogs.previews, 1);
    // The layout the preview was opened with can come only from the settings, as the second
    // handler was given nothing else.
    EXPECT_TRUE(sameLayout(dialogs.previewLayout, chosenLayout()))
        << dialogs.previewLayout.pageSize().name().toStdString();
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(PageSetupMemory, ACancelledPageSetupIsNotKept)
{
    FakePrintTarget target;
    target.answer = { {}, true };
    RecordingMessages messages;
    struct CancellingDialogs final : PrintDialogs
    {
        bool pageSetup(QPrinter& printer, QWidget*) override
        {
            // The dialog alters the printer before it is cancelled, so the test shows that storing
            // depends on the answer and not on a changed printer.
            printer.setPageLayout(chosenLayout());
            return false;
        }
        bool print(QPrinter&, QWidget*) override { return false; }
        bool printPreview(QPrinter&, QWidget*, const Paint&) override { return false; }
    } cancelling;
    PrintHandler handler(target, cancelling, messages, nullptr);
    handler.cmdPage();
    auto settings = programSettings();
    EXPECT_FALSE(readPageLayout(*settings).has_value());
}

TEST_F(PageSetupMemory, StoredValuesAreCheckedBeforeUse)
{
    auto settings = programSettings();
    // A sound setup must come back unchanged first. The refusals below are then due to the one
    // value altered each time.
    writePageLayout(*settings, chosenLayout());
    const auto back = readPageLayout(*settings);
    ASSERT_TRUE(back);
    EXPECT_TRUE(sameLayout(*back, chosenLayout()));

    struct Bad
    {
        const char* name;
        const char* key;
        QVariant value;
    };
    // Each row spoils one stored value. "nan" can be read as a number, but comparisons with it are
    // false, so a plain test for a negative margin would let it through. A margin of 1000 exceeds
    // the width of A5 across, which is 210 mm or 595 points.
    const Bad bad[] = {
        { "an unknown page size", "PageSize", 9999 },
        { "a custom page size without its measures", "PageSize", int(QPageSize::Custom) },
        { "size not a number", "PageSize", QStringLiteral("A4") },
        { "an orientation that is neither", "Orientation", 7 },
        { "a negative margin", "MarginLeft", -5.0 },
        { "a margin that is no number", "MarginTop", QStringLiteral("nan") },
        { "margins wider than the page", "MarginRight", 1000.0 },
    };
    for (const Bad& b : bad) {
        // Writes the whole setup again, so the bad value of the previous row is gone and each row
        // has a single fault.
        writePageLayout(*settings, chosenLayout());
        settings->setValue(QStringLiteral("PageSetup/") + QString::fromLatin1(b.key), b.value);
        EXPECT_FALSE(readPageLayout(*settings).has_value()) << b.name;
    }
    // A refused setup leaves the printer at its own defaults.
    FakePrintTarget target;
    AnsweredDialogs dialogs;
    RecordingMessages messages;
    // The last bad row is still stored when this handler is built, so it meets a setup that must
    // be refused.
    PrintHandler handler(target, dialogs, messages, nullptr);
    // The stored orientation is landscape and valid in itself. Portrait here shows that one bad
    // margin rejects the whole setup, not just that margin.
    EXPECT_EQ(handler.printer().pageLayout().orientation(), QPageLayout::Portrait);
}

TEST(PrintPreview, UnavailableOrFailingLikeThePrint)
{
    struct Case
    {
        const char* name;
        PrintStatus status;
        QString expect;
    };
    // As with printing, a failed question gives a warning text and a missing document gives
    // nothing. The error is looked at before the flag: the third row is disabled too, yet shows
    // the error text and not the notice.
    const Case cases[] = {
        { "disabled", { {}, false }, QStringLiteral("Предварительный просмотр сейчас недоступен.") },
        { "nothing loaded", { { Code::NotSupported, QStringLiteral("Документ не загружен.") }, false }, QString() },
        { "the question failed", { { Code::Failed, QStringLiteral("Нет связи.") }, false },
            QStringLiteral("Ошибка печати: Нет связи.") },
    };
    for (const Case& c : cases) {
        FakePrintTarget target;
        target.answer = c.status;
        AnsweredDialogs dialogs;
        RecordingMessages messages;
        PrintHandler handler(target, dialogs, messages, nullptr);
        handler.cmdPreview();
        EXPECT_EQ(dialogs.previews, 0) << c.name;
        EXPECT_EQ(messages.last(), c.expect) << c.name;
        // Allows for the silent row as well as the rows with one message, and rules out a second
        // message hidden behind the last.
        EXPECT_LE(messages.shown.size(), 1) << c.name;
    }
}

// Where on the first page of `pdf` something is painted, across: the
// leftmost and the rightmost pixel darker than white, as shares of the
// page's width; {-1, -1} when the page cannot be read.
std::pair<double, double> paintedAcross(const QString& pdf, const QString& folder)
{
    const QString stem = folder + QStringLiteral("/look");
    // Renders page 1 at 40 dots per inch; -singlefile names the picture exactly stem.png, without
    // a page number. pdftoppm prints nothing when it succeeds, so empty output alone does not mean
    // failure, and the file is looked for too.
    if (popplerOutput(QStringLiteral("pdftoppm"),
            { QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"), QStringLiteral("1"),
                QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                stem })
            .isNull()
        && !QFile::exists(stem + QStringLiteral(".png")))
        return { -1, -1 };
    const QImage page(stem + QStringLiteral(".png"));
    // Removed at once, so that a later call whose tool fails cannot read this picture as its own.
    QFile::remove(stem + QStringLiteral(".png"));
    if (page.isNull())
        return { -1, -1 };
    // Starts with an empty range, left beyond right. If no pixel is darker than mid-grey, it stays
    // that way and the result is {0, 0}.
    int left = page.width(), right = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (right < left)
        return { 0, 0 };
    // The right edge is the far side of the last dark pixel, hence the + 1. On a picture 331
    // pixels wide with dark columns 16 to 314, the result is 16/331 = 0.048 and 315/331 = 0.952.
    return { double(left) / page.width(), double(right + 1) / page.width() };
}

// The preview (and a printer) paint the browser's pages; on paper across
// they fill it as the browser's own PDF of the same page does.
TEST_F(PrintToPdf, ThePaintedPagesAreLaidOutAsTheBrowsersOwnOnEitherPaper)
{
    // With no body margin the black bar spans the full printable width, so its ends show where the
    // content was laid out.
    ASSERT_TRUE(loadHtmlSync(view,
        QStringLiteral("<html><body style='margin:0'><div style='background:#000;height:80px'></div></body></html>")));
    for (const auto orientation : { QPageLayout::Portrait, QPageLayout::Landscape }) {
        SCOPED_TRACE(orientation == QPageLayout::Portrait ? "portrait" : "landscape");
        const QPageLayout layout(
            QPageSize(QPageSize::A4), orientation, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        // The browser's own PDF, as a print to a file makes it.
        QPrinter own;
        own.setOutputFormat(QPrinter::PdfFormat);
        own.setOutputFileName(dir.filePath(QStringLiteral("own.pdf")));
        own.setPageLayout(layout);
        // Calls the target directly, without the handler, so no dialog takes part and the target's
        // own signal marks the end.
        QSignalSpy ownDone(&target, &PrintTarget::printFinished);
        ASSERT_FALSE(target.print(own).pending());
        ASSERT_TRUE(ownDone.wait(30000));
        // The same page painted, as the preview and a printer get it.
        QPrinter painted;
        painted.setOutputFormat(QPrinter::PdfFormat);
        painted.setOutputFileName(dir.filePath(QStringLiteral("painted.pdf")));
        // The two files may differ in resolution. The edges are compared as shares of the page
        // width, so that does not matter.
        painted.setResolution(150);
        painted.setPageLayout(layout);
        // Created after the first print has finished, so it can catch only the end of the
        // painting.
        QSignalSpy paintDone(&target, &PrintTarget::printFinished);
        ASSERT_FALSE(target.paint(painted).pending());
        ASSERT_TRUE(paintDone.wait(30000));

        const auto [ownLeft, ownRight] = paintedAcross(dir.filePath(QStringLiteral("own.pdf")), dir.path());
        const auto [left, right] = paintedAcross(dir.filePath(QStringLiteral("painted.pdf")), dir.path());
        // With 10 mm margins the bar covers 190/210 = 0.90 of the width upright and 277/297 = 0.93
        // across. The check also stops the test when the picture could not be read: two results of
        // {-1, -1} would agree with each other below.
        ASSERT_GT(ownRight - ownLeft, 0.8); // the bar runs from margin to margin
        // On the upright page 0.01 of the width is about 2 mm, or three pixels of the rendered
        // picture.
        EXPECT_NEAR(left, ownLeft, 0.01);
        EXPECT_NEAR(right, ownRight, 0.01);
    }
}

TEST_F(PrintToPdf, PreviewRendersThePageAndAPrintFromItEndsWithTheNotice)
{
    // Makes the scripted dialog paint the page onto the printer, as a real preview does when it
    // opens.
    dialogs.renderInPreview = true;
    dialogs.accept = false; // looked at, closed
    handler.cmdPreview();
    EXPECT_EQ(dialogs.previews, 1);
    EXPECT_TRUE(pdfBytes().startsWith("%PDF")); // the page was rendered onto the printer
    EXPECT_TRUE(messages.shown.isEmpty()); // no notice for a look

    // The first preview already wrote this file. Without the removal the last check would pass on
    // the old one.
    QFile::remove(pdf());
    dialogs.accept = true; // printed from the preview
    QSignalSpy done(&handler, &PrintHandler::printDone);
    handler.cmdPreview();
    // Nothing is waited for: a print from the preview has ended by the time cmdPreview returns.
    ASSERT_EQ(done.size(), 1);
    EXPECT_TRUE(done.first().first().toBool());
    EXPECT_EQ(messages.last(), QStringLiteral("Информация послана на принтер!"));
    EXPECT_TRUE(pdfBytes().startsWith("%PDF"));
}

TEST_F(PrintToPdf, TheRealPreviewWindowOpensOnTheRunsPrinter)
{
    // Set before the preview so that the window can be checked against a layout unlike the
    // default.
    handler.printer().setPageLayout(chosenLayout());
    QtPrintDialogs real;
    handler.setDialogs(real);
    struct Seen
    {
        bool opened = false;
        bool sameLayout = false;
        int pages = 0;
    } seen;
    // Looks at the window once it is up, then closes it.
    std::function<void()> look = [&] {
        // The window may not be up when the timer first fires, so the function schedules itself
        // again every 50 ms until it finds a preview dialog.
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(50, look);
            return;
        }
        seen.opened = true;
        seen.sameLayout = sameLayout(dialog->printer()->pageLayout(), chosenLayout());
        auto* widget = dialog->findChild<QPrintPreviewWidget*>();
        // A missing preview widget counts as 0 pages, which fails the check below instead of
        // crashing here.
        seen.pages = widget ? widget->pageCount() : 0;
        // Ends the modal dialog as a cancel. cmdPreview cannot return until the window is closed.
        dialog->reject();
    };
    // Must be scheduled before cmdPreview, which blocks while the window is open. The timer then
    // fires in the dialog's own event loop.
    QTimer::singleShot(0, look);
    handler.cmdPreview();
    EXPECT_TRUE(seen.opened);
    EXPECT_TRUE(seen.sameLayout);
    EXPECT_GE(seen.pages, 1);
    EXPECT_TRUE(messages.shown.isEmpty());
    // This fixture does not clear the stored setup, so the test does it itself. A layout left
    // behind would be the starting layout of handlers built later.
    programSettings()->remove(QStringLiteral("PageSetup"));
}

} // namespace
