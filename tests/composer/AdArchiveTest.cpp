/*
 * Exercises AdArchive against real files: ads are saved or deleted, the bytes on disk are
 * compared, and the file is loaded again as after a restart. ArchiveFixture gives each test its
 * own temporary folder, and its open() builds a new archive on the same path, so two archives in a
 * test share nothing but the file. stepClock makes the keys predictable, because a new ad's key is
 * the clock's time written as text. PrivateProfile::failNextWritesForTests is a static switch not
 * tied to one archive, so tests set it back to 0 after the save it is meant for.
 */
#include "composer/AdArchive.h"

#include "platform/PrivateProfile.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace nivaro;

namespace {

const QString Wood = QStringLiteral("Лес");

// A clock that moves one second at every reading (or stands still).
AdArchive::Clock stepClock(int step = 1)
{
    // The time is held through a shared_ptr, so copies of the returned lambda move one common
    // clock. That also lets the lambda change the time without being mutable.
    auto t = std::make_shared<QDateTime>(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 5)));
    return [t, step] {
        // The time is read before it is moved: the first reading is 09:07:05, the second 09:07:06.
        // With step 0 every reading is 09:07:05.
        const QDateTime now = *t;
        *t = t->addSecs(step);
        return now;
    };
}

// The values follow the member order of AdFields: name, city, address, phone, fax, e-mail, web
// address, text. The fax is left empty on purpose of the layout test, which expects an empty field
// to keep its line.
AdFields ad(const QString& name, const QString& phone = QStringLiteral("123456"))
{
    return { name, QStringLiteral("Пермь"), QStringLiteral("ул. Мира"), phone, QString(), QStringLiteral("a@b.ru"),
        QStringLiteral("http://"), QStringLiteral("Продаю лес") };
}

// A file that cannot be opened gives the same empty result as an empty file, so compare against
// contents known not to be empty.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file with the text in Windows-1251, without a BOM. Line ends are written as
// given, so callers spell out "\r\n".
void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QStringEncoder encoder("windows-1251");
    f.write(encoder.encode(text));
}

// The folder and all in it go away with the fixture, so no test sees another's archive.
struct ArchiveFixture : ::testing::Test
{
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Messages.ini")); }
    // The default clock is made anew at each call, so every archive opened this way starts again
    // at 09:07:05. A new ad saved after a reopen therefore asks for the same key as the first ad
    // before it. The locale is fixed so that the machine's own does not matter.
    AdArchive open(AdArchive::Clock clock = stepClock()) const
    {
        AdArchive archive(std::move(clock), QLocale(QLocale::Russian, QLocale::Russia));
        archive.LoadArchive(path());
        return archive;
    }
    // Gives the keys in the order of records(), which is that of the numbers in the list, not the
    // newest-first order of listEntries().
    QStringList keysOf(const AdArchive& archive) const
    {
        QStringList keys;
        for (const cObjav& r : archive.records())
            keys.append(r.Data());
        return keys;
    }
};

} // namespace

TEST(ArchiveKey, RussianShortDateAndLongTime)
{
    // One-digit day, month and hour are chosen to show that each is padded to two digits.
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 5));
    EXPECT_EQ(AdArchive::archiveKeyText(when, QLocale(QLocale::Russian, QLocale::Russia)),
        QStringLiteral("05.03.2024 09:07:05"));
    // The key is what stands before the "=", with the blanks around it removed.
    EXPECT_EQ(
        AdArchive::keyOfEntry(QStringLiteral(" 05.03.2024 09:07:05 = Лес")), QStringLiteral("05.03.2024 09:07:05"));
}

// Loading a path with no file creates the file, holding a list whose only entry is an empty number
// 1.
TEST_F(ArchiveFixture, FirstRunCreatesTheEmptyList)
{
    AdArchive archive = open();
    EXPECT_TRUE(archive.records().isEmpty());
    EXPECT_TRUE(archive.listEntries().isEmpty());
    ASSERT_TRUE(QFile::exists(path()));
    // GetSection gives each "name=value" entry followed by a NUL, so one empty entry reads as "1="
    // and a NUL.
    EXPECT_EQ(archive.ArchiveFile().GetSection(QStringLiteral("ARCHIVE")), QStringLiteral("1=") + QChar(0));
}

TEST_F(ArchiveFixture, SaveIntoTheEmptyArchiveWritesTheListAndTheTenKeys)
{
    AdArchive archive = open();
    // The empty second argument means that no ad is loaded, so SaveAd makes a new key from the
    // clock. An existing key there rewrites that ad instead.
    const auto saved = archive.SaveAd(ad(QStringLiteral("Иван")), QString(), Wood);
    ASSERT_EQ(saved.status, AdArchive::SaveResult::Status::Saved);
    EXPECT_EQ(saved.key, QStringLiteral("05.03.2024 09:07:05"));
    EXPECT_EQ(saved.entry, QStringLiteral("05.03.2024 09:07:05 = Лес · Иван · Продаю лес"));
    // The empty "1=" left by the first run counts as free, so the first ad takes number 1 and not
    // 2.
    EXPECT_EQ(saved.number, 1);
    const cINI& file = archive.ArchiveFile();
    // The list maps a number to a key, and the key is the name of the section that holds the ad's
    // own values.
    EXPECT_EQ(file.GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("1")), saved.key);
    const std::pair<const char*, QString> expected[] = {
        { "Date", saved.key },
        { "Section", Wood },
        { "Name", QStringLiteral("Иван") },
        { "City", QStringLiteral("Пермь") },
        { "Address", QStringLiteral("ул. Мира") },
        { "Phone", QStringLiteral("123456") },
        { "Fax", QString() },
        { "E-Mail", QStringLiteral("a@b.ru") },
        { "WWW", QStringLiteral("http://") },
        { "Message", QStringLiteral("Продаю лес") },
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(file.GetVal(saved.key, QString::fromLatin1(key)), value) << key;
    // In Windows-1251 on disk.
    EXPECT_TRUE(bytesOf(path()).contains(QByteArray("\xC8\xE2\xE0\xED"))); // "Иван"
    EXPECT_EQ(archive.listEntries(), QStringList { saved.entry });
}

// Compares the file byte for byte, which fixes the order of the keys, the CR LF line ends, the
// line kept for an empty Fax and the quotes around a value with blanks at its ends.
TEST_F(ArchiveFixture, TheFileLayoutOfASave)
{
    AdArchive archive = open();
    AdFields first = ad(QStringLiteral("Иван"));
    first.name = QStringLiteral(" Иван "); // blanks at its ends: kept inside quotes
    ASSERT_EQ(archive.SaveAd(first, QString(), Wood).status, AdArchive::SaveResult::Status::Saved);
    const QString expected
        = QStringLiteral("[ARCHIVE]\r\n1=05.03.2024 09:07:05\r\n"
                         "[05.03.2024 09:07:05]\r\nDate=05.03.2024 09:07:05\r\nSection=Лес\r\nName=\" Иван \"\r\n"
                         "City=Пермь\r\nAddress=ул. Мира\r\nPhone=123456\r\nFax=\r\nE-Mail=a@b.ru\r\nWWW=http://\r\n"
                         "Message=Продаю лес\r\n");
    QStringEncoder encoder("windows-1251");
    EXPECT_EQ(bytesOf(path()), QByteArray(encoder.encode(expected)));
    // Saved again: every line in its place, the changed one rewritten.
    first.phone = QStringLiteral("999");
    // The key passed in selects the existing section, so the entry keeps number 1 and the clock's
    // next second does not become a new key. The only difference expected in the bytes is the
    // phone.
    ASSERT_EQ(archive.SaveAd(first, QStringLiteral("05.03.2024 09:07:05"), Wood).number, 1);
    EXPECT_EQ(bytesOf(path()),
        QByteArray(
            encoder.encode(QString(expected).replace(QStringLiteral("Phone=123456"), QStringLiteral("Phone=999")))));
}

// The new key's section holds a comment but no values, and the list does not name it. It must
// still not be filled with an ad, so the key gets the suffix " (2)" and the old section stays as
// it was.
TEST_F(ArchiveFixture, AnEmptySectionOfTheNewKeyCountsAsTaken)
{
    writeFile(path(), QStringLiteral("[ARCHIVE]\r\n1=a\r\n[a]\r\nDate=a\r\n[05.03.2024 09:07:05]\r\n; kept\r\n"));
    AdArchive archive = open();
    const auto saved = archive.SaveAd(ad(QStringLiteral("Иван")), QString(), Wood);
    EXPECT_EQ(saved.key, QStringLiteral("05.03.2024 09:07:05 (2)"));
    // Number 1 belongs to "a", so the new ad gets 2. The "(2)" in the key is a separate count that
    // happens to be equal.
    EXPECT_EQ(saved.number, 2);
    EXPECT_TRUE(bytesOf(path()).contains("[05.03.2024 09:07:05]\r\n; kept\r\n"));
}

TEST_F(ArchiveFixture, ASaveThatBreaksOffLeavesTheFileAsItWas)
{
    AdArchive archive = open();
    ASSERT_EQ(archive.SaveAd(ad(QStringLiteral("Иван")), QString(), Wood).status, AdArchive::SaveResult::Status::Saved);
    const QByteArray before = bytesOf(path());
    // The write of the list entry and the ten values breaks off (full disk):
    // none of them reaches the file.
    PrivateProfile::failNextWritesForTests(1);
    // The switch is set after the first save and cleared right after this one, so exactly this
    // save is hit.
    const auto result = archive.SaveAd(ad(QStringLiteral("Пётр")), QString(), Wood);
    PrivateProfile::failNextWritesForTests(0);
    EXPECT_EQ(result.status, AdArchive::SaveResult::Status::MemoryOnly);
    // Number 0 says that the ad has no entry in the file's list, although records() now holds it
    // as the second ad.
    EXPECT_EQ(result.number, 0);
    EXPECT_EQ(bytesOf(path()), before);
    EXPECT_EQ(archive.records().size(), 2);
    // The next save goes through and takes the number the failed one did not.
    const auto next = archive.SaveAd(ad(QStringLiteral("Павел")), QString(), Wood);
    EXPECT_EQ(next.number, 2);
    // The reloaded file holds two ads, not three: the ad of the failed save stayed in memory, and
    // the later successful save did not write it as well.
    EXPECT_EQ(open().records().size(), 2);
}

TEST_F(ArchiveFixture, SecondNewAdGetsTheNextNumberAndListsFirstAfterRestart)
{
    {
        // The block ends this archive before the file is opened again, so what follows can come
        // from the file alone.
        AdArchive archive = open();
        ASSERT_EQ(archive.SaveAd(ad(QStringLiteral("Первый")), QString(), Wood).number, 1);
        // "Очистить" empties the current key: the next save is a new ad.
        ASSERT_EQ(archive.SaveAd(ad(QStringLiteral("Второй")), QString(), Wood).number, 2);
    }
    AdArchive restarted = open();
    ASSERT_EQ(restarted.records().size(), 2);
    // records() follows the list numbers, oldest first, while listEntries() below gives the newest
    // first. The keys one second apart show that each new ad took one reading of the clock.
    EXPECT_EQ(restarted.records()[0].SenderName(), QStringLiteral("Первый"));
    EXPECT_EQ(restarted.listEntries(),
        (QStringList { QStringLiteral("05.03.2024 09:07:06 = Лес · Второй · Продаю лес"),
            QStringLiteral("05.03.2024 09:07:05 = Лес · Первый · Продаю лес") }));
}

TEST_F(ArchiveFixture, SavingALoadedAdRewritesItsNumberAndSection)
{
    QString key;
    {
        AdArchive archive = open();
        key = archive.SaveAd(ad(QStringLiteral("Иван")), QString(), Wood).key;
        // Phone and section are changed together, to show that a change of section rewrites the ad
        // in place and neither moves nor duplicates it.
        const auto again
            = archive.SaveAd(ad(QStringLiteral("Иван"), QStringLiteral("999-999")), key, QStringLiteral("Металл"));
        EXPECT_EQ(again.number, 1);
        EXPECT_EQ(again.key, key);
        ASSERT_EQ(archive.records().size(), 1);
        EXPECT_EQ(archive.find(key)->Phone(), QStringLiteral("999-999"));
        // An empty value for number 2 shows that the second save added no entry to the list.
        EXPECT_TRUE(archive.ArchiveFile().GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("2")).isEmpty());
    }
    AdArchive restarted = open();
    ASSERT_EQ(restarted.records().size(), 1);
    EXPECT_EQ(restarted.find(key)->Phone(), QStringLiteral("999-999"));
    EXPECT_EQ(restarted.find(key)->Section(), QStringLiteral("Металл"));
}

TEST_F(ArchiveFixture, ListOrderAndLetterCaseOfAHandWrittenFile)
{
    // The list says k2 while the section is [K2], and the value names differ in case, indentation
    // and blanks around "=". All of it has to load as if written by the program.
    writeFile(path(),
        QStringLiteral("[ARCHIVE]\r\n1=k1\r\n2=k2\r\n3=k3\r\n"
                       "[k1]\r\nDate=k1\r\nSection=Лес\r\n[K2]\r\ndate=k2\r\nSECTION=Металл\r\n"
                       "; written by hand\r\n[k3]\r\nDate=k3\r\nSection=Строительство\r\n  name = \" Пётр \"\r\n"));
    AdArchive archive = open();
    // Parts an ad lacks are left out together with their separator: k2 has no name or text, so its
    // entry ends after the section. The name of k3 keeps its inner blanks, hence two spaces after
    // the dot.
    EXPECT_EQ(archive.listEntries(),
        (QStringList { QStringLiteral("k3 = Строительство ·  Пётр "), QStringLiteral("k2 = Металл"),
            QStringLiteral("k1 = Лес") }));
    // find ignores letter case too: K3 finds the ad stored as k3.
    EXPECT_EQ(archive.find(QStringLiteral("K3"))->SenderName(), QStringLiteral(" Пётр ")); // quotes keep blanks
}

TEST_F(ArchiveFixture, GapsAndDuplicateDatesNeverLetOneAdOverwriteAnother)
{
    // Number 2 names a section without "Date"; numbers 3 and 4 name one key.
    writeFile(path(),
        QStringLiteral("[ARCHIVE]\r\n1=a\r\n2=lost\r\n3=c\r\n4=c\r\n"
                       "[a]\r\nDate=a\r\nName=A\r\n[c]\r\nDate=c\r\nName=C\r\n"));
    {
        AdArchive archive = open();
        // Number 2 has no section and number 4 repeats number 3, so four list entries give two
        // records.
        EXPECT_EQ(keysOf(archive), (QStringList { QStringLiteral("a"), QStringLiteral("c") }));
        // A new ad takes the first free number, not "count + 1" (3, which is c's).
        const auto fresh = archive.SaveAd(ad(QStringLiteral("Новый")), QString(), Wood);
        // Numbers 1 to 4 all have an entry in the list, so the new ad goes to 5. Number 2 is not
        // reused although no ad belongs to it.
        EXPECT_EQ(fresh.number, 5);
        // Saving c again keeps c's own number.
        EXPECT_EQ(archive.SaveAd(ad(QStringLiteral("C2")), QStringLiteral("c"), Wood).number, 3);
    }
    AdArchive restarted = open();
    // The three are a, c and the new ad. Number 2 stays without an ad, and c is still listed once.
    EXPECT_EQ(restarted.records().size(), 3);
    EXPECT_EQ(restarted.find(QStringLiteral("a"))->SenderName(), QStringLiteral("A"));
    EXPECT_EQ(restarted.find(QStringLiteral("c"))->SenderName(), QStringLiteral("C2"));
    EXPECT_EQ(restarted.records().last().SenderName(), QStringLiteral("Новый"));
}

TEST_F(ArchiveFixture, TwoAdsWithinOneSecondGetDistinctKeys)
{
    // A clock that stands still puts both saves in the same second. The second key must differ, or
    // the second ad would be written over the first.
    AdArchive archive = open(stepClock(0));
    const auto first = archive.SaveAd(ad(QStringLiteral("Один")), QString(), Wood);
    const auto second = archive.SaveAd(ad(QStringLiteral("Два")), QString(), Wood);
    EXPECT_EQ(first.key, QStringLiteral("05.03.2024 09:07:05"));
    EXPECT_EQ(second.key, QStringLiteral("05.03.2024 09:07:05 (2)"));
    AdArchive restarted = open();
    // Both sections have to be found again by their full keys, the suffix included.
    ASSERT_EQ(restarted.records().size(), 2);
    EXPECT_EQ(restarted.find(first.key)->SenderName(), QStringLiteral("Один"));
    EXPECT_EQ(restarted.find(second.key)->SenderName(), QStringLiteral("Два"));
}

TEST_F(ArchiveFixture, LongTextsStayWholeAcrossRestartAndSave)
{
    AdFields longAd = ad(QStringLiteral("Иван"));
    // The ending word makes a cut visible: the text has 3000 + 5 characters, and losing even the
    // last of them fails the comparison.
    longAd.desc = QString(3000, u'ж') + QStringLiteral("конец");
    QString key;
    {
        AdArchive archive = open();
        key = archive.SaveAd(longAd, QString(), Wood).key;
    }
    {
        AdArchive restarted = open();
        ASSERT_EQ(restarted.find(key)->Message(), longAd.desc);
        AdFields again = longAd;
        again.phone = QStringLiteral("777777");
        // The text goes back from the loaded record into the save, as when a user opens an ad and
        // changes its phone. A cut made while loading would be written to the file here.
        again.desc = restarted.find(key)->Message();
        ASSERT_EQ(restarted.SaveAd(again, key, Wood).status, AdArchive::SaveResult::Status::Saved);
    }
    EXPECT_EQ(open().find(key)->Message(), longAd.desc);
}

TEST_F(ArchiveFixture, AnAdTheCodePageCannotHoldIsNotSaved)
{
    AdArchive archive = open();
    ASSERT_EQ(archive.SaveAd(ad(QStringLiteral("Иван")), QString(), Wood).status, AdArchive::SaveResult::Status::Saved);
    const QByteArray before = bytesOf(path());
    // change is a plain function pointer, so the lambdas in the table must not capture anything.
    // field is the label that the refusal has to name, so that the user knows which input to
    // correct.
    struct Case
    {
        const char* name;
        void (*change)(AdFields&);
        const char16_t* field;
    };
    // The first two cases use characters that Windows-1251 lacks. A line break can be encoded, but
    // it would end the value's line in the file and turn the rest into a line of its own.
    const Case cases[] = {
        { "CJK in the text", [](AdFields& a) { a.desc = QStringLiteral("Продаю 中 лес"); }, u"«Объявление»" },
        { "umlaut in the city", [](AdFields& a) { a.city = QStringLiteral("Köln"); }, u"«Город»" },
        { "line break in the name", [](AdFields& a) { a.name = QStringLiteral("a\nb"); }, u"«Имя»" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from good fields, so that exactly one field is at fault.
        AdFields bad = ad(QStringLiteral("Пётр"));
        c.change(bad);
        const auto result = archive.SaveAd(bad, QString(), Wood);
        EXPECT_EQ(result.status, AdArchive::SaveResult::Status::Unstorable);
        EXPECT_TRUE(result.message.contains(QString::fromUtf16(c.field))) << result.message.toStdString();
        // Unstorable differs from MemoryOnly: the ad is refused altogether, so it is missing from
        // records() as well as from the file.
        EXPECT_EQ(archive.records().size(), 1);
        EXPECT_EQ(bytesOf(path()), before);
    }
    // The euro sign is in Windows-1251 and is stored.
    AdFields euro = ad(QStringLiteral("Пётр"));
    euro.desc = QStringLiteral("Цена 5 €");
    const auto stored = archive.SaveAd(euro, QString(), Wood);
    ASSERT_EQ(stored.status, AdArchive::SaveResult::Status::Saved);
    EXPECT_EQ(open().find(stored.key)->Message(), euro.desc);
}

TEST_F(ArchiveFixture, TheArchiveFolderFollowsWhereTheProgramLies)
{
    // Without a folder in the settings: beside a program in a folder of its
    // own, in the user's data folder for one installed with the system, even
    // where the process may write there, as root may.
    const std::unique_ptr<QSettings> settings = programSettings();
    // The setting is read first and written back at the end, because programSettings() is storage
    // that outlives this test.
    const QVariant chosen = settings->value(QStringLiteral("Archive/Folder"));
    settings->remove(QStringLiteral("Archive/Folder"));
    settings->sync();
    // The expected folder is asked of Qt rather than spelt out, since it depends on the user and
    // the platform.
    const QString dataArchive = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                    .filePath(QStringLiteral("Messages.ini"));
    // The last row differs from the second by a trailing slash alone, so a bare comparison of the
    // two strings would miss it. The first row expects Messages.ini right in the program's folder.
    const struct
    {
        const char* name;
        QString programFolder;
        QString archive;
    } rows[] = {
        { "own folder", dir.path(), path() },
        { "/usr/bin", QStringLiteral("/usr/bin"), dataArchive },
        { "/usr/local/bin", QStringLiteral("/usr/local/bin"), dataArchive },
        { "/usr/bin/ spelt with a slash", QStringLiteral("/usr/bin/"), dataArchive },
    };
    for (const auto& row : rows)
        EXPECT_EQ(AdArchive::defaultFilePath(row.programFolder), row.archive) << row.name;
    settings->setValue(QStringLiteral("Archive/Folder"), chosen);
    settings->sync();
}

TEST_F(ArchiveFixture, AFolderThatCannotBeWrittenKeepsSavesInMemory)
{
    // A "folder" that is a plain file: nobody, not even root, can write into it.
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    writeFile(blocker, QStringLiteral("x"));
    AdArchive archive(stepClock(), QLocale(QLocale::Russian, QLocale::Russia));
    // Loading must cope with a path that cannot exist: there is no file to read and no way to
    // create one.
    archive.LoadArchive(blocker + QStringLiteral("/Messages.ini"));
    const auto result = archive.SaveAd(ad(QStringLiteral("Иван")), QString(), Wood);
    EXPECT_EQ(result.status, AdArchive::SaveResult::Status::MemoryOnly);
    ASSERT_EQ(archive.records().size(), 1);
    EXPECT_EQ(archive.find(result.key)->SenderName(), QStringLiteral("Иван"));
    // The attempts to load and save must not have replaced the plain file that stands in the
    // folder's place.
    EXPECT_EQ(bytesOf(blocker), QByteArray("x"));
}

TEST_F(ArchiveFixture, AReadOnlyFolderIsLeftAsItWas)
{
    // A file without its owner's write permission counts as read-only even
    // for root, as the platform's read-only attribute does.
    {
        AdArchive archive = open();
        ASSERT_EQ(
            archive.SaveAd(ad(QStringLiteral("Иван")), QString(), Wood).status, AdArchive::SaveResult::Status::Saved);
    }
    const QByteArray before = bytesOf(path());
    QFile::setPermissions(path(), QFile::ReadOwner);
    // The folder keeps its execute permission, without which the file in it could not be opened
    // even for reading.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    AdArchive archive = open();
    const auto result = archive.SaveAd(ad(QStringLiteral("Пётр")), QString(), Wood);
    EXPECT_EQ(result.status, AdArchive::SaveResult::Status::MemoryOnly);
    // One ad was read from the file and one is held in memory: being read-only stops the write but
    // not the load.
    EXPECT_EQ(archive.records().size(), 2);
    // The permissions are given back so that QTemporaryDir can remove its folder at the end.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(bytesOf(path()), before);
}

TEST_F(ArchiveFixture, TwoCopiesSavingAtOnceKeepEveryAd)
{
    (void)open(); // the file exists with its empty list
    // Two copies with 15 ads each make 30 saves that all ask for the key 05.03.2024 09:07:05.
    constexpr int PerCopy = 15;
    // Each thread has an archive of its own, so the two meet in the file alone. An archive loads
    // the file once and the other copy goes on saving after that, so SaveAd has to pick its number
    // and key from what the file holds at that moment, not from what it read at the start.
    auto saveMany = [this](const QString& who) {
        // Both copies read the same clock second: keys collide unless kept apart.
        AdArchive archive = open(stepClock(0));
        for (int i = 0; i < PerCopy; ++i)
            (void)archive.SaveAd(ad(who + QString::number(i)), QString(), Wood);
    };
    std::thread first(saveMany, QStringLiteral("A"));
    std::thread second(saveMany, QStringLiteral("B"));
    first.join();
    second.join();

    AdArchive merged = open();
    // A number or key given out twice would let one ad replace another and leave fewer than 30.
    // The results of the single saves are dropped above, so a failed one shows up here.
    ASSERT_EQ(merged.records().size(), 2 * PerCopy);
    QStringList names;
    for (const cObjav& r : merged.records())
        names.append(r.SenderName());
    // The threads interleave differently from run to run, so the test looks for each name and not
    // for an order.
    for (int i = 0; i < PerCopy; ++i) {
        EXPECT_TRUE(names.contains(QStringLiteral("A%1").arg(i)));
        EXPECT_TRUE(names.contains(QStringLiteral("B%1").arg(i)));
    }
}

TEST_F(ArchiveFixture, AFailedWriteSaysInWordsThatTheAdIsNotInTheFileAndWhy)
{
    struct Case
    {
        // Shown through SCOPED_TRACE, because all cases run through the same checks.
        const char* name;
        // Sets up `folder` so that the archive's writes fail; gives the archive's path.
        std::function<QString(const QString& folder)> breakIt;
        bool breakOff; // the write itself breaks off halfway, as on a full disk
        // A piece of the reason that the message must contain; each case expects a different one.
        const char16_t* why;
    };
    const Case cases[] = {
        { "a folder where the file should be",
            [](const QString& folder) {
                // A directory is made under the archive's own file name, so the path exists but
                // cannot be opened as a file.
                const QString path = QDir(folder).filePath(QStringLiteral("Messages.ini"));
                QDir().mkpath(path);
                return path;
            },
            false, u"на месте файла находится папка" },
        { "the folder is a plain file",
            [](const QString& folder) {
                const QString blocker = QDir(folder).filePath(QStringLiteral("not-a-folder"));
                writeFile(blocker, QStringLiteral("x"));
                return blocker + QStringLiteral("/Messages.ini");
            },
            false, u"не папка, а файл" },
        { "a missing folder",
            [](const QString& folder) { return QDir(folder).filePath(QStringLiteral("gone/Messages.ini")); }, false,
            u"папки " },
        { "a read-only file",
            [](const QString& folder) {
                // The file holds a proper empty list, so loading it succeeds and the missing write
                // permission is all that stops the save.
                const QString path = QDir(folder).filePath(QStringLiteral("Messages.ini"));
                writeFile(path, QStringLiteral("[ARCHIVE]\r\n1=\r\n"));
                QFile::setPermissions(path, QFile::ReadOwner);
                return path;
            },
            false, u"файл доступен только для чтения" },
        { "a write that breaks off",
            [](const QString& folder) { return QDir(folder).filePath(QStringLiteral("Messages.ini")); }, true,
            u"запись на диск прервалась" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = c.breakIt(folder.path());
        AdArchive archive(stepClock(), QLocale(QLocale::Russian, QLocale::Russia));
        archive.LoadArchive(path);
        // Set after LoadArchive: with no file yet, loading writes the empty list itself and would
        // use up the one failure meant for the save.
        PrivateProfile::failNextWritesForTests(c.breakOff ? 1 : 0);
        const auto result = archive.SaveAd(ad(QStringLiteral("Иван")), QString(), Wood);
        PrivateProfile::failNextWritesForTests(0);
        EXPECT_EQ(result.status, AdArchive::SaveResult::Status::MemoryOnly);
        EXPECT_TRUE(result.message.startsWith(
            QStringLiteral("Объявление не записано в файл ") + QDir::toNativeSeparators(path) + u':'))
            << result.message.toStdString();
        // The message starts with the file's path in the platform's spelling and a colon; the
        // reason follows it.
        EXPECT_TRUE(result.message.contains(QString::fromUtf16(c.why))) << result.message.toStdString();
        // Never listed as if saved.
        EXPECT_EQ(result.entry,
            result.key + QStringLiteral(" = Лес · Иван · Продаю лес") + QString::fromUtf8(AdArchive::NotWrittenMark));
        // The mark stands at the end of the entry, after the "=", so the key can still be taken
        // from a marked entry and used to find the ad.
        EXPECT_EQ(AdArchive::keyOfEntry(result.entry), result.key);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    // A save that reaches the file says nothing and carries no mark.
    const auto saved = open().SaveAd(ad(QStringLiteral("Иван")), QString(), Wood);
    EXPECT_EQ(saved.status, AdArchive::SaveResult::Status::Saved);
    // An empty message is the sign that nothing needs to be told to the user.
    EXPECT_TRUE(saved.message.isEmpty());
    EXPECT_EQ(saved.entry, saved.key + QStringLiteral(" = Лес · Иван · Продаю лес"));
}

TEST_F(ArchiveFixture, DeletingAnAdLeavesEveryOtherByteAndNeverGivesItsNumberAgain)
{
    // A file from another editor: UTF-8 with a BOM, LF line ends, a comment.
    const QByteArray before = "\xEF\xBB\xBF[ARCHIVE]\n1=k1\n2=k2\n3=k3\n; hand note\n"
                              "[k1]\nDate=k1\nName=Пётр\n[k2]\nDate=k2\nName=Иван\nMessage=Продаю лес\n"
                              "[k3]\nDate=k3\nName=Олег\n";
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    // Nothing is converted on loading: the file must still have its BOM and LF line ends when the
    // deletion works on it.
    AdArchive archive = open();
    ASSERT_EQ(archive.records().size(), 3);
    // Each word may be found in a different field and in either letter case: "иван" is in the name
    // of k2, "ЛЕС" in its text.
    EXPECT_TRUE(AdArchive::matches(*archive.find(QStringLiteral("k2")), u"иван ЛЕС"));
    EXPECT_FALSE(AdArchive::matches(*archive.find(QStringLiteral("k1")), u"иван"));
    ASSERT_TRUE(archive.DeleteAd(QStringLiteral("K2")).deleted);
    // The section [k2] is gone, but "2=k2" stays in the list. That leftover entry is what keeps
    // number 2 from being given to a later ad.
    const QByteArray after = "\xEF\xBB\xBF[ARCHIVE]\n1=k1\n2=k2\n3=k3\n; hand note\n"
                             "[k1]\nDate=k1\nName=Пётр\n[k3]\nDate=k3\nName=Олег\n";
    EXPECT_EQ(bytesOf(path()), after);
    ASSERT_EQ(archive.records().size(), 2);
    EXPECT_EQ(archive.find(QStringLiteral("k2")), nullptr);
    EXPECT_EQ(archive.find(QStringLiteral("k3"))->SenderName(), QStringLiteral("Олег"));
    // The second attempt reports that nothing was deleted, although the list still names k2: what
    // counts is the ad, not its entry.
    EXPECT_FALSE(archive.DeleteAd(QStringLiteral("k2")).deleted);

    // The next new ad takes number 4, never 2 or 3; a restart lists the two left and the new one.
    const auto saved = archive.SaveAd(ad(QStringLiteral("Новый")), QString(), Wood);
    // Numbers 1 to 3 still have entries, so the next one is 4, although two ads are left.
    EXPECT_EQ(saved.number, 4);
    AdArchive restarted = open();
    ASSERT_EQ(restarted.records().size(), 3);
    // Entry 2 leads to no section and is skipped, so the ad with number 3 comes second.
    EXPECT_EQ(restarted.records()[1].SenderName(), QStringLiteral("Олег"));

    // A file that cannot be written keeps the ad, says why, and memory stays as it was.
    QFile::setPermissions(path(), QFile::ReadOwner);
    const auto refused = restarted.DeleteAd(QStringLiteral("k1"));
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
    // Root may be able to write despite the permissions, so the checks are passed over when the
    // process runs as root and the deletion went through. In every other case the deletion has to
    // be refused.
    if (::geteuid() != 0 || !refused.deleted) {
        EXPECT_FALSE(refused.deleted);
        EXPECT_TRUE(refused.message.startsWith(QStringLiteral("Объявление не удалено из файла ")))
            << refused.message.toStdString();
        EXPECT_EQ(restarted.records().size(), 3);
    }
}

TEST_F(ArchiveFixture, KeysWrittenInAnotherFormatStayAsTheyAre)
{
    // Written by a run under an English locale before the date became Russian everywhere.
    writeFile(path(),
        QStringLiteral("[ARCHIVE]\r\n1=18 Dec 2026 17:44:06\r\n"
                       "[18 Dec 2026 17:44:06]\r\nDate=18 Dec 2026 17:44:06\r\nSection=Лес\r\nName=Иван\r\n"));
    // The C locale would write dates in another form than the Russian one, which shows whether the
    // archive depends on the locale it is given.
    AdArchive archive(stepClock(), QLocale::c());
    archive.LoadArchive(path());
    ASSERT_EQ(archive.listEntries(), QStringList { QStringLiteral("18 Dec 2026 17:44:06 = Лес · Иван") });
    const auto again = archive.SaveAd(ad(QStringLiteral("Иван")), QStringLiteral("18 Dec 2026 17:44:06"), Wood);
    // A key is an identifier once it is stored. Rewriting it in the Russian form would leave the
    // old section behind and make a second ad.
    EXPECT_EQ(again.key, QStringLiteral("18 Dec 2026 17:44:06"));
    EXPECT_EQ(again.number, 1);
    // A new ad under a C locale gets the Russian form.
    const auto fresh = archive.SaveAd(ad(QStringLiteral("Пётр")), QString(), Wood);
    EXPECT_EQ(fresh.key, QStringLiteral("05.03.2024 09:07:05"));
    EXPECT_EQ(fresh.number, 2);
}

namespace {

// The bytes of a text as other editors save it.
QByteArray utf8WithBom(const QString& text)
{
    return "\xEF\xBB\xBF" + text.toUtf8();
}

// The byte order is given by the caller, and WriteBom puts the matching mark in front of the text.
QByteArray utf16WithBom(const QString& text, QStringConverter::Encoding byteOrder)
{
    QStringEncoder encoder(byteOrder, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Without WriteBom the bytes carry no mark, so the loader has to recognise the encoding from the
// contents.
QByteArray wideWithoutBom(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

// The archive's own encoding, also used to build the bytes that are looked for in a saved file.
QByteArray cp1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

// Two ads with characters that Windows-1251 holds in one byte and UTF-8 in
// two or three, a comment, and a list that ends in the middle of the file.
const QString ForeignArchive
    = QStringLiteral("[ARCHIVE]\r\n1=01.02.2024 10:00:00\r\n2=01.02.2024 11:00:00\r\n"
                     "[01.02.2024 10:00:00]\r\nDate=01.02.2024 10:00:00\r\nSection=Лес\r\nName=Ёлкин\r\n"
                     "City=Пермь\r\nMessage=Доска № 1 — «сухая», 5 €\r\n; записано вручную\r\n"
                     "[01.02.2024 11:00:00]\r\nDate=01.02.2024 11:00:00\r\nSection=Металл\r\nName=Петров\r\n"
                     "Message=Лист\r\n");

} // namespace

// Each row is the same archive in another encoding or with other line ends. It must load without
// loss, and the first save must turn the whole file into Windows-1251 with CR LF.
TEST_F(ArchiveFixture, AFileSavedByAnotherEditorLoadsAndSavesWhole)
{
    // The variants are made from the text before it is encoded, because replacing bytes afterwards
    // would not work for the wide encodings.
    QString crOnly = ForeignArchive;
    crOnly.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    QString lfOnly = ForeignArchive;
    lfOnly.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const struct
    {
        const char* what;
        QByteArray bytes;
    } rows[] = {
        { "UTF-8 with BOM", utf8WithBom(ForeignArchive) },
        { "UTF-16 LE with BOM", utf16WithBom(ForeignArchive, QStringConverter::Utf16LE) },
        { "UTF-16 BE with BOM", utf16WithBom(ForeignArchive, QStringConverter::Utf16BE) },
        { "UTF-16 LE without BOM", wideWithoutBom(ForeignArchive, QStringConverter::Utf16LE) },
        { "UTF-32 LE without BOM", wideWithoutBom(ForeignArchive, QStringConverter::Utf32LE) },
        { "UTF-8 with two BOMs", "\xEF\xBB\xBF" + utf8WithBom(ForeignArchive) },
        { "CR line ends", cp1251(crOnly) },
        { "LF line ends, no break at the end", cp1251(lfOnly.chopped(1)) },
    };
    const QString first = QStringLiteral("01.02.2024 10:00:00");
    const QString second = QStringLiteral("01.02.2024 11:00:00");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        {
            QFile f(path());
            // Each row replaces the file that the previous one left behind, so the rows do not
            // build on each other.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(row.bytes);
        }
        // 1. Load: both ads, every character.
        AdArchive archive = open();
        ASSERT_EQ(archive.records().size(), 2);
        EXPECT_EQ(archive.find(first)->SenderName(), QStringLiteral("Ёлкин"));
        EXPECT_EQ(archive.find(first)->Message(), QStringLiteral("Доска № 1 — «сухая», 5 €"));
        EXPECT_EQ(archive.find(second)->Section(), QStringLiteral("Металл"));
        // 2. Save a new ad and the first one again.
        const auto fresh = archive.SaveAd(ad(QStringLiteral("Новиков")), QString(), Wood);
        ASSERT_EQ(fresh.status, AdArchive::SaveResult::Status::Saved);
        // The two loaded ads hold numbers 1 and 2. The clock says 05.03.2024, so the new key
        // cannot collide with theirs from February.
        EXPECT_EQ(fresh.number, 3);
        AdFields changed = ad(QStringLiteral("Ёлкин"), QStringLiteral("777"));
        // The text comes from the loaded record, so its №, dashes, quotes and euro sign go through
        // a load and a save before step 4 compares them.
        changed.desc = archive.find(first)->Message();
        ASSERT_EQ(archive.SaveAd(changed, first, Wood).number, 1);
        // 3. The file is in the archive's own layout, one list, the comment kept.
        const QByteArray saved = bytesOf(path());
        // Starting right with the bracket also shows that no BOM is left in front.
        EXPECT_TRUE(saved.startsWith("[ARCHIVE]\r\n1="));
        // A second "[ARCHIVE]" would mean that the save had not recognised the existing list and
        // had written one of its own.
        EXPECT_EQ(saved.count("[ARCHIVE]"), 1);
        // If there are as many CR as CR LF pairs, no CR stands alone; the next line says the same
        // for LF. Together they exclude mixed line ends.
        EXPECT_EQ(saved.count('\r'), saved.count("\r\n"));
        EXPECT_EQ(saved.count('\n'), saved.count("\r\n"));
        EXPECT_TRUE(saved.contains(cp1251(QStringLiteral("; записано вручную\r\n"))));
        // 4. Load again: nothing lost.
        AdArchive restarted = open();
        ASSERT_EQ(restarted.records().size(), 3);
        EXPECT_EQ(restarted.find(first)->Phone(), QStringLiteral("777"));
        EXPECT_EQ(restarted.find(first)->Message(), QStringLiteral("Доска № 1 — «сухая», 5 €"));
        EXPECT_EQ(restarted.find(first)->City(), QStringLiteral("Пермь"));
        EXPECT_EQ(restarted.find(second)->SenderName(), QStringLiteral("Петров"));
        EXPECT_EQ(restarted.find(second)->Message(), QStringLiteral("Лист"));
        EXPECT_EQ(restarted.find(fresh.key)->SenderName(), QStringLiteral("Новиков"));
    }
}

// An archive whose text cannot be read loads nothing, says so, and is never
// written: neither the empty list a first run makes nor a save.
TEST_F(ArchiveFixture, AnArchiveItCannotReadIsToldAndNeverWritten)
{
    // Every third byte is 0 and the others lie between 0xC0 and 0xDF: i = 1 gives 0xC1, i = 31
    // gives 0xDF. There is no BOM and no section header in it to load.
    QByteArray noise;
    for (int i = 0; i < 900; ++i)
        noise.append(char(i % 3 == 0 ? 0 : 0xC0 + i % 32));
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(noise);
    }
    AdArchive archive = open();
    EXPECT_TRUE(archive.records().isEmpty());
    EXPECT_EQ(archive.loadProblem(), AdArchive::unreadableArchiveText(path()));
    // Loading found no ads, yet it must not treat this as a first run and write the empty list
    // over the file.
    EXPECT_EQ(bytesOf(path()), noise);
    const auto saved = archive.SaveAd(ad(QStringLiteral("Новиков")), QString(), Wood);
    EXPECT_EQ(saved.status, AdArchive::SaveResult::Status::MemoryOnly);
    // The reason has to be the encoding, so that the user does not look for a fault in permissions
    // or the disk.
    EXPECT_TRUE(saved.message.contains(QStringLiteral("кодировке"))) << saved.message.toStdString();
    EXPECT_EQ(bytesOf(path()), noise);
    // A readable archive has nothing to tell.
    QFile::remove(path());
    EXPECT_TRUE(open().loadProblem().isEmpty());
}

TEST_F(ArchiveFixture, AFileCharacterTheCodePageLacksRefusesTheSave)
{
    QString text = ForeignArchive;
    // The character goes into an ad already in the file, not into the one being saved. UTF-8 holds
    // it, so loading succeeds.
    text.replace(QStringLiteral("Message=Лист"), QStringLiteral("Message=Лист 中"));
    const QByteArray original = utf8WithBom(text);
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    AdArchive archive = open();
    ASSERT_EQ(archive.records().size(), 2);
    EXPECT_EQ(archive.find(QStringLiteral("01.02.2024 11:00:00"))->Message(), QStringLiteral("Лист 中"));
    const auto result = archive.SaveAd(ad(QStringLiteral("Новиков")), QString(), Wood);
    // The new ad could be stored by itself, but saving converts the whole file to Windows-1251,
    // and the older ad's character would be lost there. So the save is refused before anything is
    // written.
    EXPECT_EQ(result.status, AdArchive::SaveResult::Status::Unstorable);
    // The message names the field, the key and the character of the older ad, since that is what
    // has to be corrected, not the ad just typed.
    EXPECT_EQ(result.message,
        QStringLiteral("Поле «Объявление» объявления «01.02.2024 11:00:00» в файле архива содержит "
                       "знак «中», который нельзя сохранить в архиве. Объявление не сохранено."));
    // As with any Unstorable result here, the new ad is not kept in memory either.
    EXPECT_EQ(archive.records().size(), 2);
    EXPECT_EQ(bytesOf(path()), original);
}

TEST_F(ArchiveFixture, AListEntryThatCannotBeReadKeepsItsNumber)
{
    // Number 2's value starts with a NUL: it reads as empty, yet it is an
    // entry, and the ads after it are still listed.
    static const char bytes[] = "[ARCHIVE]\r\n1=a\r\n2=\0b\r\n3=c\r\n[a]\r\nDate=a\r\nName=A\r\n"
                                "[c]\r\nDate=c\r\nName=C\r\n";
    // The length is given because of the NUL inside: a QByteArray made from the bare pointer would
    // end there. The - 1 drops the NUL that closes the literal.
    const QByteArray before(bytes, sizeof bytes - 1);
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    {
        AdArchive archive = open();
        EXPECT_EQ(keysOf(archive), (QStringList { QStringLiteral("a"), QStringLiteral("c") }));
        const auto fresh = archive.SaveAd(ad(QStringLiteral("Новый")), QString(), Wood);
        // If the unreadable entry counted as free or as the end of the list, the new ad would get
        // 2 and take its place. It counts as used, so the numbers go on after 3.
        EXPECT_EQ(fresh.number, 4);
    }
    // The length 8 covers CR, LF, "2", "=", NUL, "b", CR and LF: the entry must be kept with the
    // byte after the NUL.
    EXPECT_TRUE(bytesOf(path()).contains(QByteArray("\r\n2=\0b\r\n", 8)));
    AdArchive restarted = open();
    // The three are a, c and the new ad; entry 2 leads to no ad but does not stop the reading of
    // the list.
    ASSERT_EQ(restarted.records().size(), 3);
    EXPECT_EQ(restarted.records().last().SenderName(), QStringLiteral("Новый"));
}
