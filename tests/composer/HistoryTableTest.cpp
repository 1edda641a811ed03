#include "composer/HistoryTable.h"

#include <gtest/gtest.h>

using namespace nivaro;
using O = PostingRecord::Outcome;

namespace {

PostingRecord record(
    const char* sending, const char16_t* board, O outcome, int minute, const char16_t* firm = u"ООО «Лес»")
{
    PostingRecord r;
    r.sending = QString::fromLatin1(sending);
    r.board = QString::fromUtf16(board);
    r.boardAddress = QStringLiteral("http://b/") + r.board;
    r.outcome = outcome;
    r.time = QDateTime(QDate(2026, 12, 30), QTime(10, minute), Qt::UTC);
    r.firm = QString::fromUtf16(firm);
    r.adStart = QStringLiteral("Продаю доску; сорт \"1\"");
    r.answer = outcome == O::Sent ? QStringLiteral("Отправлено (ответ сервера 200)")
                                  : QStringLiteral("=Сервер ответил ошибкой 500");
    return r;
}

} // namespace

TEST(HistoryTable, OneRowABoardOfASendingNewestFirstWithItsLatestCheck)
{
    QList<PostingRecord> records {
        record("a", u"Доска 1", O::HttpError, 0), record("a", u"Доска 2", O::Sent, 0),
        record("b", u"Доска 1", O::Sent, 5, u"ИП Петров"),
        record("a", u"Доска 1", O::Sent, 6), // the retry of sending a
        record("a", u"Доска 1", O::NotFound, 7), record("a", u"Доска 1", O::OnBoard, 8),
        record("", u"Доска 3", O::Sent, 1), // an older program's record, no sending
    };
    const QList<HistoryRow> rows = historyRows(records);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].send.sending, QStringLiteral("b"));
    EXPECT_EQ(rows[1].send.board, QStringLiteral("Доска 3"));
    EXPECT_EQ(rows[2].send.board, QStringLiteral("Доска 1"));
    EXPECT_EQ(rows[2].send.outcome, O::Sent);
    EXPECT_EQ(rows[2].attempts, 2);
    ASSERT_TRUE(rows[2].check.has_value());
    EXPECT_EQ(rows[2].check->outcome, O::OnBoard);
    EXPECT_EQ(rows[3].send.board, QStringLiteral("Доска 2"));
    EXPECT_FALSE(rows[3].check.has_value());

    // Filters: by the ad's words and by board.
    EXPECT_EQ(filterHistory(rows, u"петров", QString()).size(), 1);
    EXPECT_EQ(filterHistory(rows, u"лес ПРОДАЮ", QString()).size(), 3);
    EXPECT_EQ(filterHistory(rows, u"", QStringLiteral("http://b/Доска 1")).size(), 2);
    EXPECT_EQ(filterHistory(rows, u"петров", QStringLiteral("http://b/Доска 2")).size(), 0);

    // CSV for a spreadsheet: BOM, ";" apart, quotes doubled, CR LF, no cell read as a formula.
    const QByteArray csv = historyCsv(filterHistory(rows, u"", QStringLiteral("http://b/Доска 2")));
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Дата;Фирма;Объявление;Доска;Адрес доски;Результат;На доске"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(";ООО «Лес»;\"Продаю доску; сорт \"\"1\"\"\";Доска 2;http://b/Доска 2;"
                                                 "Отправлено (ответ сервера 200);")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].isEmpty());
    const QByteArray failed = historyCsv({ HistoryRow { record("c", u"Доска 4", O::HttpError, 1), std::nullopt, 1 } });
    EXPECT_TRUE(failed.contains(";'=Сервер ответил ошибкой 500;"));
}
