#include "digest/SeenAds.h"

#include "digest/BoardAds.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

class SeenAdsTest : public ::testing::Test
{
protected:
    QString path() const { return QDir(m_dir.path()).filePath(QString::fromLatin1(SeenAds::FileName)); }
    void write(const QByteArray& bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString board = QStringLiteral("http://127.0.0.1:1/cgi-bin/gb?id=10208");
    const QString a = adFingerprint(u"первое");
    const QString b = adFingerprint(u"второе");

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SeenAdsTest, RemembersWhatWasShownAcrossRuns)
{
    {
        SeenAds seen(path());
        EXPECT_FALSE(seen.wasDamaged());
        EXPECT_FALSE(seen.seen(board, a));
        seen.record(board, { a });
        ASSERT_TRUE(seen.save());
    }
    const SeenAds again(path());
    EXPECT_TRUE(again.seen(board, a));
    EXPECT_FALSE(again.seen(board, b));
    EXPECT_FALSE(again.seen(board + QStringLiteral("1"), a)); // per board
    EXPECT_EQ(again.printsOf(board), QSet<QString>({ a }));
}

// A board is the same board after its site moved to another host or port.
TEST_F(SeenAdsTest, BoardKeyIgnoresFragmentUserInfoAndTheSitesHost)
{
    const SiteTable sites = SiteTable::defaults();
    SiteTable moved = sites;
    ASSERT_TRUE(moved.setBaseAddress(SiteKind::GuestbookHost, QStringLiteral("http://127.0.0.1:40123/")));
    const QString path = QStringLiteral("cgi-bin/gb?id=10208");
    const QString key = SeenAds::boardKey(sites.baseAddress(SiteKind::GuestbookHost) + path, sites);
    EXPECT_EQ(key, QStringLiteral("GuestbookHost:cgi-bin/gb?id=10208"));
    EXPECT_EQ(SeenAds::boardKey(QStringLiteral("http://127.0.0.1:40123/") + path + QStringLiteral("#m5"), moved), key);
    EXPECT_NE(
        SeenAds::boardKey(sites.baseAddress(SiteKind::GuestbookHost) + QStringLiteral("cgi-bin/gb?id=10209"), sites),
        key);
    // An address of no known kind keeps its host.
    EXPECT_EQ(SeenAds::boardKey(QStringLiteral("http://u:p@h.ru/b?x=1#m5"), sites),
        SeenAds::boardKey(QStringLiteral("http://h.ru/b?x=1"), sites));
    EXPECT_NE(SeenAds::boardKey(QStringLiteral("http://h.ru/b?x=1"), sites),
        SeenAds::boardKey(QStringLiteral("http://h.ru/b?x=2"), sites));
}

// Whatever is wrong with the file, every ad reads as new and the next save
// writes a sound file; nothing fails.
TEST_F(SeenAdsTest, DamagedFileMeansEverythingIsNew)
{
    const QByteArray good = "NivaroSeenAds 1\n" + board.toUtf8() + '\t' + a.toLatin1() + '\n';
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        { "another header", "SeenAds 9\n" + board.toUtf8() + '\t' + a.toLatin1() + '\n' },
        { "no tab", "NivaroSeenAds 1\n" + board.toUtf8() + ' ' + a.toLatin1() + '\n' },
        { "not a print", "NivaroSeenAds 1\n" + board.toUtf8() + "\tzz" + a.toLatin1() + '\n' },
        { "a board twice", good + board.toUtf8() + '\t' + b.toLatin1() + '\n' },
        { "binary", QByteArray("\x00\xff\xfe\x01garbage", 11) },
        { "cut short", good.left(20) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.bytes);
        SeenAds seen(path());
        EXPECT_TRUE(seen.wasDamaged());
        EXPECT_FALSE(seen.seen(board, a));
        EXPECT_EQ(seen.boardCount(), 0);
        seen.record(board, { b });
        ASSERT_TRUE(seen.save());
        const SeenAds rewritten(path());
        EXPECT_FALSE(rewritten.wasDamaged());
        EXPECT_TRUE(rewritten.seen(board, b));
    }
    // The sound file, for comparison, reads as written.
    write(good);
    EXPECT_TRUE(SeenAds(path()).seen(board, a));
}

TEST_F(SeenAdsTest, MissingOrUnwritableFileIsNoFailure)
{
    SeenAds missing(path());
    EXPECT_FALSE(missing.wasDamaged());
    EXPECT_EQ(missing.boardCount(), 0);
    // A folder where the file should be: reading finds nothing, saving fails quietly.
    ASSERT_TRUE(QDir().mkpath(path()));
    SeenAds blocked(path());
    blocked.record(board, { a });
    EXPECT_FALSE(blocked.save());
}

// A save the disk cannot take (full disk; here a file size limit) keeps the
// prints saved before, instead of leaving a cut or empty file that would make
// every ad of every board new again.
TEST_F(SeenAdsTest, SaveTheDiskRefusesKeepsTheFileBefore)
{
    {
        SeenAds seen(path());
        seen.record(board, { a });
        ASSERT_TRUE(seen.save());
    }
    const qint64 before = QFileInfo(path()).size();
    {
        SeenAds seen(path());
        QStringList many;
        for (int i = 0; i < 200; ++i)
            many.append(adFingerprint(QString::number(i)));
        seen.record(board, many);
        const FileSizeLimit limit(static_cast<rlim_t>(before) + 64);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(seen.save());
    }
    const SeenAds again(path());
    EXPECT_FALSE(again.wasDamaged());
    EXPECT_EQ(again.printsOf(board), QSet<QString>({ a }));
}

TEST_F(SeenAdsTest, StaysWithinItsBounds)
{
    SeenAds seen(path());
    QStringList prints;
    for (int i = 0; i < SeenAds::MaxPrintsPerBoard + 5; ++i)
        prints.append(adFingerprint(QString::number(i)));
    seen.record(board, prints);
    EXPECT_FALSE(seen.seen(board, prints.first())); // the oldest went
    EXPECT_TRUE(seen.seen(board, prints[5]));
    EXPECT_TRUE(seen.seen(board, prints.last()));
    // Seeing an old print again keeps it from being the next to go.
    seen.record(board, { prints[5] });
    seen.record(board, { adFingerprint(u"ещё одно") });
    EXPECT_TRUE(seen.seen(board, prints[5]));
    EXPECT_FALSE(seen.seen(board, prints[6]));

    for (int i = 0; i < SeenAds::MaxBoards; ++i)
        seen.record(QStringLiteral("http://h.ru/%1").arg(i), { a });
    EXPECT_EQ(seen.boardCount(), SeenAds::MaxBoards);
    EXPECT_FALSE(seen.seen(board, prints.last())); // the board seen longest ago went
    ASSERT_TRUE(seen.save());
    const SeenAds again(path());
    EXPECT_FALSE(again.wasDamaged());
    EXPECT_EQ(again.boardCount(), SeenAds::MaxBoards);
    EXPECT_LT(QFileInfo(path()).size(), 64 * 1024);
}

// The prints a board keeps are its latest sightings, whatever a page repeats:
// a print seen again moves to the end, the oldest go first.
TEST_F(SeenAdsTest, KeepsTheLatestSightingsOfRepeatedPrints)
{
    const auto print = [](int i) { return adFingerprint(QString::number(i)); };
    const int max = SeenAds::MaxPrintsPerBoard;
    SeenAds seen(path());
    QStringList first;
    for (int i = 0; i < max; ++i)
        first.append(print(i));
    seen.record(board, first);
    // A page that shows prints 0..9 a hundred times each, then two new ones:
    // 0..9 and the new ones are the latest now, 10 and 11 the oldest.
    QStringList page;
    for (int round = 0; round < 100; ++round)
        for (int i = 0; i < 10; ++i)
            page.append(print(i));
    page.append({ print(max), print(max + 1) });
    seen.record(board, page);
    for (int i : { 0, 9, 12, max - 1, max, max + 1 })
        EXPECT_TRUE(seen.seen(board, print(i))) << i;
    for (int i : { 10, 11 })
        EXPECT_FALSE(seen.seen(board, print(i))) << i;
    EXPECT_EQ(seen.printsOf(board).size(), max);
    // The order survives the file: the next two new prints push out 12 and 13.
    ASSERT_TRUE(seen.save());
    SeenAds again(path());
    again.record(board, { print(max + 2), print(max + 3), print(max + 2) });
    for (int i : { 12, 13 })
        EXPECT_FALSE(again.seen(board, print(i))) << i;
    for (int i : { 0, 9, 14, max + 2, max + 3 })
        EXPECT_TRUE(again.seen(board, print(i))) << i;
    EXPECT_EQ(again.printsOf(board).size(), max);
}
