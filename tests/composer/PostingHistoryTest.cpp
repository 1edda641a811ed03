#include "composer/PostingHistory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

const QDateTime Noon(QDate(2024, 3, 12), QTime(12, 0, 0), Qt::UTC);
// The quotes, the dash and the Cyrillic letters matter: the text is copied into the request
// member, so writing a record must escape or encode them correctly.
const QString AdText = QStringLiteral("Продаю лес, доска обрезная \"50\" — недорого");
const QString Board = QStringLiteral("http://gb.example/cgi-bin/gb?id=10208");

PostingRecord record(const QString& key, const QString& text, const QDateTime& time,
    PostingRecord::Outcome outcome = PostingRecord::Outcome::Sent, const QString& board = Board)
{
    PostingRecord r;
    r.archiveKey = key;
    r.textDigest = PostingHistory::digestOf(text);
    r.board = QStringLiteral("Гостевая книга «Лес»");
    r.boardAddress = board;
    r.request = QStringLiteral("http://gb.example/cgi-bin/gb_add?action=add&id=10208&message=") + text;
    r.time = time;
    r.outcome = outcome;
    r.httpStatus = outcome == PostingRecord::Outcome::Sent ? 200 : 0;
    r.answer = QStringLiteral("Отправлено (ответ сервера 200)");
    return r;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A fatal assertion leaves only this helper; the calling test runs on. The file is closed when
    // f goes out of scope, so the bytes are on disk before the caller reads them.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives an empty array both for an empty file and for one that cannot be opened.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(PostingHistory, LivesBesideTheArchive)
{
    EXPECT_EQ(PostingHistory::pathBeside(QStringLiteral("/data/ads/Messages.ini")),
        QStringLiteral("/data/ads/PostingHistory.jsonl"));
}

TEST(PostingHistory, RecordsWrittenReadBackWhole)
{
    QTemporaryDir dir;
    PostingHistory history(dir.filePath(QStringLiteral("PostingHistory.jsonl")));
    PostingRecord first = record(QStringLiteral("05.03.2024 9:07:05"), AdText, Noon);
    // A line break or quote inside a value must not split or end the line.
    first.answer = QStringLiteral("Сервер ответил:\n\"нет\"");
    const PostingRecord second = record(QString(), AdText, Noon.addSecs(60), PostingRecord::Outcome::HttpError);
    ASSERT_TRUE(history.append(first));
    ASSERT_TRUE(history.append(second));

    const QList<PostingRecord> back = history.read();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0], first);
    EXPECT_EQ(back[1], second);
    EXPECT_EQ(bytesOf(history.filePath()).count('\n'), 2);
}

TEST(PostingHistory, DamagedLinesAreSkippedAndTheNextRecordStartsOnItsOwnLine)
{
    QTemporaryDir dir;
    PostingHistory history(dir.filePath(QStringLiteral("PostingHistory.jsonl")));
    const PostingRecord good = record(QStringLiteral("k"), AdText, Noon);
    const QByteArray goodLine = PostingHistory::encode(good);
    struct Bad
    {
        const char* name;
        QByteArray line;
    };
    const Bad bad[] = {
        { "not json", "garbage" },
        { "json but no object", "[1,2,3]" },
        { "a required member missing",
            R"({"key":"k","text":"t","board":"b","time":"2024-03-12T12:00:00Z","outcome":"sent"})" },
        { "a member of the wrong type",
            R"({"key":1,"text":"t","board":"b","boardAddress":"a","time":"2024-03-12T12:00:00Z","outcome":"sent"})" },
        { "a time that is no time",
            R"({"key":"k","text":"t","board":"b","boardAddress":"a","time":"gestern","outcome":"sent"})" },
        { "an unknown outcome",
            R"({"key":"k","text":"t","board":"b","boardAddress":"a","time":"2024-03-12T12:00:00Z","outcome":"maybe"})" },
        { "invalid UTF-8 bytes", "{\"key\":\"\xff\xfe\"" },
        { "an overlong line", QByteArray(PostingHistory::MaxLineBytes + 10, 'x') },
    };
    QByteArray file = goodLine + "\n";
    for (const Bad& b : bad)
        file += b.line + "\n";
    file += goodLine + "\n\n\r\n";
    // A record cut short by a crash, with no line end.
    file += goodLine.left(goodLine.size() / 2);
    writeBytes(history.filePath(), file);

    const QList<PostingRecord> back = history.read();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0], good);
    EXPECT_EQ(back[1], good);

    // The cut line stays cut; the new record does not join it.
    ASSERT_TRUE(history.append(good));
    EXPECT_EQ(history.read().size(), 3);
}

TEST(PostingHistory, AMissingOrUnreadableFileReadsAsEmpty)
{
    QTemporaryDir dir;
    EXPECT_TRUE(PostingHistory(dir.filePath(QStringLiteral("none.jsonl"))).read().isEmpty());
    // A folder where the file should be: nothing read, nothing written.
    const QString folder = dir.filePath(QStringLiteral("PostingHistory.jsonl"));
    // A directory of that name makes opening the file fail even for a user who may write anywhere.
    // append must report this as false; a default-constructed history, which was given no path,
    // does the same.
    ASSERT_TRUE(QDir().mkpath(folder));
    PostingHistory history(folder);
    EXPECT_TRUE(history.read().isEmpty());
    EXPECT_FALSE(history.append(record(QStringLiteral("k"), AdText, Noon)));
    EXPECT_FALSE(PostingHistory().append(record(QStringLiteral("k"), AdText, Noon)));
}

TEST(PostingHistory, TheSevenDayQuestion)
{
    const QDateTime now = Noon;
    struct Case
    {
        const char* name;
        PostingRecord sent;
        bool asks;
    };
    const Case cases[] = {
        { "same text, same board, an hour ago", record(QStringLiteral("k"), AdText, now.addSecs(-3600)), true },
        { "sent without a key (never saved)", record(QString(), AdText, now.addSecs(-3600)), true },
        { "just inside seven days", record(QStringLiteral("k"), AdText, now.addSecs(-7 * 86400 + 60)), true },
        { "just over seven days", record(QStringLiteral("k"), AdText, now.addSecs(-7 * 86400 - 60)), false },
        { "a clock set back: the send lies ahead", record(QStringLiteral("k"), AdText, now.addSecs(3600)), true },
        { "another text", record(QStringLiteral("k"), AdText + u'!', now.addSecs(-3600)), false },
        { "another board",
            record(QStringLiteral("k"), AdText, now.addSecs(-3600), PostingRecord::Outcome::Sent,
                QStringLiteral("http://gb.example/cgi-bin/gb?id=9999")),
            false },
        { "same board in capitals",
            record(QStringLiteral("k"), AdText, now.addSecs(-3600), PostingRecord::Outcome::Sent, Board.toUpper()),
            true },
        { "the board refused it",
            record(QStringLiteral("k"), AdText, now.addSecs(-3600), PostingRecord::Outcome::HttpError), false },
        { "it never arrived",
            record(QStringLiteral("k"), AdText, now.addSecs(-3600), PostingRecord::Outcome::NetworkError), false },
        { "cancelled", record(QStringLiteral("k"), AdText, now.addSecs(-3600), PostingRecord::Outcome::Cancelled),
            false },
    };
    for (const Case& c : cases) {
        const auto found = PostingHistory::recentSend({ c.sent }, AdText, Board, now);
        EXPECT_EQ(found.has_value(), c.asks) << c.name;
    }
    // Of several, the latest is named.
    const auto latest = PostingHistory::recentSend({ record(QStringLiteral("a"), AdText, now.addSecs(-7200)),
                                                       record(QStringLiteral("b"), AdText, now.addSecs(-60)),
                                                       record(QStringLiteral("c"), AdText, now.addSecs(-3600)) },
        AdText, Board, now);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->archiveKey, QStringLiteral("b"));
}

TEST(PostingHistory, WhichSendsBelongToAnAd)
{
    const QList<PostingRecord> records {
        record(QStringLiteral("k1"), AdText, Noon), // this ad, saved
        record(QString(), AdText, Noon.addSecs(1)), // this text before it was saved
        record(QStringLiteral("k2"), AdText, Noon.addSecs(2)), // the same text saved as another ad
        record(QStringLiteral("k1"), QStringLiteral("изменено"), Noon.addSecs(3)), // this ad, text changed since
        record(QString(), QStringLiteral("другое"), Noon.addSecs(4)), // another unsaved ad
    };
    const QList<PostingRecord> mine = PostingHistory::sendsOf(records, QStringLiteral("k1"), AdText);
    ASSERT_EQ(mine.size(), 3);
    EXPECT_EQ(mine[0].time, Noon);
    EXPECT_EQ(mine[1].time, Noon.addSecs(1));
    EXPECT_EQ(mine[2].time, Noon.addSecs(3));
    // An ad without a key: by its text alone.
    EXPECT_EQ(PostingHistory::sendsOf(records, QString(), AdText).size(), 1);
}
