// nivaro-integrate as its users run it: a saved page in, the rewritten
// document out, clear refusals for what it cannot use.

#include "IntegrationTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nivaro;
using namespace nivaro::testing;

namespace {

struct ToolRun
{
    // Stays at -1 when the tool never started and is set to -1 when it crashed. That value
    // satisfies neither the checks for 0 nor the refusal checks for a positive code, so a crash
    // cannot pass for a refusal.
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun runTool(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess tool;
    tool.start(QStringLiteral(NIVARO_INTEGRATE_TOOL), arguments);
    if (!tool.waitForStarted())
        return {};
    tool.write(input);
    tool.closeWriteChannel();
    tool.waitForFinished(120000);
    return { tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
        QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError()) };
}

// The build supplies the fixtures directory as a string literal, which the compiler joins with the
// folder name.
const QString Pages = QStringLiteral(NIVARO_FIXTURES "/pages/");

} // namespace

TEST(IntegrateTool, RewritesASavedPageWithTheGivenCaption)
{
    const ToolRun run
        = runTool({ QStringLiteral("--address"), addressOf(SiteKind::ZBookHost, QStringLiteral("row1/z.html")),
            QStringLiteral("--caption"), QStringLiteral("Древесина сырье"), Pages + QStringLiteral("zbookhost.html") });
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The page's doctype with its ids: the printed page is laid out in the
    // same mode as the page.
    EXPECT_TRUE(
        run.out.startsWith(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html>")))
        << run.out.left(100).toStdString();
    EXPECT_TRUE(run.out.contains(
        QStringLiteral("<body bgcolor=#669999 text=#000000 background=\"\" vlink=#003333 alink=#003333>")
        + caption(QStringLiteral("Древесина сырье")) + WhiteOpen));
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("</table></body></html>")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("Иван Петров")));
    EXPECT_FALSE(run.out.contains(QStringLiteral("Бесплатные гостевые книги")));
}

TEST(IntegrateTool, ReadsStandardInputAndWindowsCodePage)
{
    QFile page(Pages + QStringLiteral("linkcatalogue.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const ToolRun run = runTool(
        { QStringLiteral("--address"), addressOf(SiteKind::LinkCatalogue, QStringLiteral("x")) }, page.readAll());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Пиломатериалы оптом")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("charset=utf-8")));
    EXPECT_FALSE(run.out.contains(QStringLiteral("windows-1251")));
}

TEST(IntegrateTool, KindFollowsTheSettingsFile)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("Nivaro.ini"));
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Sites]\nTradeBoard=http://board.example/\n");
    file.close();
    const struct
    {
        QStringList arguments;
        QString out;
    } rows[] = {
        { { QStringLiteral("--address"), QStringLiteral("HTTP://BOARD.EXAMPLE/CGI-BIN/BOARD.PL?x=1") },
            QStringLiteral("TradeBoard\n") },
        { { QStringLiteral("--address"), addressOf(SiteKind::TradeBoard) }, QString() },
        { { QStringLiteral("--address"), QStringLiteral("http://elsewhere.example/") }, QString() },
    };
    for (const auto& row : rows) {
        const ToolRun run
            = runTool(QStringList { QStringLiteral("--kind"), QStringLiteral("--settings"), settings } + row.arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, row.out) << row.arguments.join(u' ').toStdString();
    }
    // Without the file, the built-in addresses.
    EXPECT_EQ(runTool({ QStringLiteral("--kind"), QStringLiteral("--address"), addressOf(SiteKind::TradeBoard) }).out,
        QStringLiteral("TradeBoard\n"));
}

TEST(IntegrateTool, RefusesWhatItCannotUse)
{
    const struct
    {
        const char* name;
        QStringList arguments;
        const char* message;
    } rows[] = {
        { "unreadable page",
            { QStringLiteral("--address"), QStringLiteral("http://a/"), Pages + QStringLiteral("missing.html") },
            "cannot read" },
        { "malformed address",
            { QStringLiteral("--address"), QStringLiteral("not an address"),
                Pages + QStringLiteral("netguestbook.html") },
            "malformed address" },
        { "no address", { Pages + QStringLiteral("netguestbook.html") }, "--address" },
        { "unreadable settings",
            { QStringLiteral("--settings"), Pages + QStringLiteral("none.ini"), QStringLiteral("--address"),
                QStringLiteral("http://a/") },
            "settings" },
    };
    for (const auto& row : rows) {
        const ToolRun run = runTool(row.arguments);
        EXPECT_GT(run.exitCode, 0) << row.name;
        EXPECT_TRUE(run.out.isEmpty()) << row.name;
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(row.message))) << row.name << ": " << run.err.toStdString();
    }
}

TEST(IntegrateTool, ABodyCutInsideACommentEndsThePrintedDocument)
{
    // The forum's cut ends after the last bold-font closing, here inside a
    // comment that closes further on: the window's body ends in the open
    // comment, and so does the printed document, with no end of its own
    // for a parser to take into the comment.
    const QByteArray page = QStringLiteral("<html><head><meta charset=utf-8></head><body><hr>\n<p>Продам трубу</p>"
                                           "<!-- <font><b>x</b></font>\n\n--><p>Подвал сайта</p></body></html>")
                                .toUtf8();
    const ToolRun run
        = runTool({ QStringLiteral("--address"), addressOf(SiteKind::WebForum, QStringLiteral("x")) }, page);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("<p>Продам трубу</p><!-- <font><b>x</b></font>")))
        << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("Подвал сайта")));
    EXPECT_FALSE(run.out.contains(QStringLiteral("</body>"))) << run.out.toStdString();
}

TEST(IntegrateTool, PrintsEveryCharacterAsUtf8)
{
    // Runs of ASCII of every length between letters of two, three and four
    // bytes, over more than one of the pieces the document is printed in,
    // with characters outside the BMP before and after a piece's end.
    QString text;
    for (int i = 0; text.size() < 150000; ++i) {
        text += QString(i % 19, QChar(u'a'));
        text += i % 7 == 0 ? QStringLiteral("€ж") : QStringLiteral("ж");
        if (i % 1000 == 999)
            text += QString::fromUcs4(U"\U0001F600");
    }
    text.insert(65535, QString::fromUcs4(U"\U0001F600"));
    const QString document = QStringLiteral("<html><head></head><body>") + text + QStringLiteral("</body></html>");
    const ToolRun run
        = runTool({ QStringLiteral("--address"), QStringLiteral("http://unknown.example/x") }, document.toUtf8());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out == document) << run.out.size() << " characters against " << document.size();
}
