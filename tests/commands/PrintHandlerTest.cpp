#include "app/PrintHandler.h"

#include "support/AnsweredPrintDialogs.h"
#include "support/RecordingMessages.h"
#include "support/WebViewSync.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace nivaro;

namespace {

// A browser that answers the status question and the print as told.
struct FakePrintTarget final : PrintTarget {
    PrintStatus answer;
    PrintError printAnswer;
    int printed = 0;
    PrintStatus status() const override { return answer; }
    PrintError print(QPrinter&) override
    {
        ++printed;
        return printAnswer;
    }
};

using Code = PrintError::Code;
using Kind = RecordingMessages::Shown::Kind;

struct PrintCase {
    const char* name;
    PrintStatus status;
    PrintError printAnswer;
    int expectDialogs;
    int expectPrinted;
    QList<RecordingMessages::Shown> expectShown;
};

class PrintCommand : public ::testing::TestWithParam<PrintCase> { };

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
    ASSERT_EQ(messages.shown.size(), c.expectShown.size());
    for (qsizetype i = 0; i < c.expectShown.size(); ++i) {
        EXPECT_EQ(messages.shown[i].kind, c.expectShown[i].kind);
        EXPECT_EQ(messages.shown[i].text, c.expectShown[i].text);
    }
}

const QString Denied = QStringLiteral("Доступ запрещён.");

INSTANTIATE_TEST_SUITE_P(
    Status, PrintCommand,
    ::testing::Values(
        PrintCase { "Enabled", { {}, true }, {}, 1, 1, {} },
        PrintCase { "Disabled", { {}, false }, {}, 0, 0,
                    { { Kind::Information, QStringLiteral("Печать сейчас недоступна.") } } },
        PrintCase { "QueryNotSupported", { { Code::NotSupported, QStringLiteral("нет документа") }, false },
                    {}, 0, 0, {} },
        PrintCase { "QueryFailed", { { Code::Failed, Denied }, true }, {}, 0, 0,
                    { { Kind::Plain, QStringLiteral("Ошибка печати: Доступ запрещён.") } } },
        PrintCase { "PrintNotSupported", { {}, true }, { Code::NotSupported, QStringLiteral("нет") }, 1, 1,
                    {} },
        PrintCase { "PrintFailed", { {}, true }, { Code::Failed, Denied }, 1, 1,
                    { { Kind::Plain, QStringLiteral("Ошибка печати: Доступ запрещён.") } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageSetupCommand, DialogWhenAvailableNoticeWhenDisabledSilenceWhenTheQueryFails)
{
    struct Row {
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
    emit target.printFinished(true);
    emit target.printFinished(false);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].kind, Kind::Information);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Информация послана на принтер!"));
    EXPECT_EQ(messages.shown[1].kind, Kind::Plain);
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("Ошибка печати: Страница не напечатана."));
}

// The real browser, printing into a PDF file.
class PrintToPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        view.resize(640, 480);
        view.show();
        ASSERT_TRUE(loadHtmlSync(view, QStringLiteral(
            "<html><body><h1>Доска Металл</h1><p>Прокат, трубы, лист.</p></body></html>")));
        handler.printer().setOutputFormat(QPrinter::PdfFormat);
        handler.printer().setOutputFileName(pdf());
    }
    QString pdf() const { return dir.filePath(QStringLiteral("page.pdf")); }
    QByteArray pdfBytes() const
    {
        QFile f(pdf());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QWebEngineView view;
    WebViewPrintTarget target { &view };
    AnsweredDialogs dialogs;
    RecordingMessages messages;
    PrintHandler handler { target, dialogs, messages, &view };
};

TEST_F(PrintToPdf, PrintCommandWritesThePageAndThenTheNotice)
{
    QSignalSpy done(&handler, &PrintHandler::printDone);
    handler.cmdPrint();
    // A second print while the first runs is not available.
    handler.cmdPrint();
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(done.first().first().toBool());
    EXPECT_EQ(dialogs.prints, 1);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Печать сейчас недоступна."));
    EXPECT_EQ(messages.shown[1].kind, Kind::Information);
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("Информация послана на принтер!"));
    const QByteArray bytes = pdfBytes();
    EXPECT_GT(bytes.size(), 500);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
}

TEST_F(PrintToPdf, PrintThePageAsksForIsFollowedByTheNotice)
{
    QSignalSpy done(&handler, &PrintHandler::printDone);
    view.page()->runJavaScript(QStringLiteral("window.print();"));
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(done.first().first().toBool());
    EXPECT_EQ(dialogs.prints, 1);
    EXPECT_EQ(messages.last(), QStringLiteral("Информация послана на принтер!"));
    EXPECT_TRUE(pdfBytes().startsWith("%PDF"));
}

TEST(WebViewPrintTarget, NothingToPrintBeforeTheFirstPage)
{
    QWebEngineView view;
    WebViewPrintTarget target(&view);
    EXPECT_EQ(target.status().error.code, Code::NotSupported);
    ASSERT_TRUE(loadHtmlSync(view, QStringLiteral("<p>x</p>")));
    EXPECT_FALSE(target.status().error.pending());
    EXPECT_TRUE(target.status().enabled);
}

} // namespace
