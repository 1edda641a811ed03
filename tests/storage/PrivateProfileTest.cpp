/*
 * Checks PrivateProfile on real INI files in a temporary directory, comparing exact bytes wherever
 * the file's format matters. The fixture gives each test its own directory, and its read() and
 * write() go through PrivateProfile to one path in it. Writing bytes directly plays the part of
 * another program, and the following read shows whether the kept parse was dropped. The test
 * switches for failing writes and for the time stamp resolution are global, so they are put back
 * after each test.
 */
#include "platform/PrivateProfile.h"

#include "IniFiles.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace nivaro;
using namespace iniFiles;
using PrivateProfile::WriteResult;

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

class PrivateProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Messages.ini"));
    }
    // Runs even after a failed ASSERT, so a test that ends early cannot leave failing writes or a
    // coarse resolution to the next one.
    void TearDown() override
    {
        PrivateProfile::failNextWritesForTests(0);
        PrivateProfile::setTimestampResolutionForTests(1);
    }

    QString read(const QString& section, const QString& key)
    {
        // The marker tells a missing key from one whose value is empty.
        return PrivateProfile::readString(section, key, QStringLiteral("<default>"), path);
    }
    WriteResult write(const QString& section, const QString& key, const QString& value)
    {
        return PrivateProfile::writeString(section, key, value, path);
    }
    // ReadWrite opens the file without cutting it, so only its time changes. The wait comes last,
    // so that a read after this call takes a new look at the file.
    static void setModified(const QString& file, const QDateTime& time)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
        f.close();
        waitPastSharedLook();
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(PrivateProfileTest, DefaultForAnythingMissing)
{
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("<default>"));
    writeBytes(path, "[S]\r\nempty=\r\nnoequals\r\n");
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("empty")), QString());
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("noequals")), QStringLiteral("<default>"));
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("other")), QStringLiteral("<default>"));
    EXPECT_EQ(read(QStringLiteral("T"), QStringLiteral("k")), QStringLiteral("<default>"));
    // A write of a key without "=" gives the line its value.
    ASSERT_EQ(write(QStringLiteral("S"), QStringLiteral("NOEQUALS"), QStringLiteral("v")),
              WriteResult::Written);
    // The key is found without regard to case, and the line keeps the spelling it had in the file.
    EXPECT_EQ(readBytes(path), QByteArray("[S]\r\nempty=\r\nnoequals=v\r\n"));
}

TEST_F(PrivateProfileTest, WhatCanBeStored)
{
    const struct {
        const char* text;
        bool storable;
    } rows[] = {
        { "", true },
        { "Съешь же ещё этих мягких французских булок, да выпей чаю", true },
        { "ЁЁёё ҐґЄєІіЇї №€™«»", true }, // all in Windows-1251
        { "tab\tinside", true },
        { "emoji 🌲", false },
        { "中文", false },
        { "Ω", false },
        { "line\rbreak", false },
        { "line\nbreak", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(PrivateProfile::isStorable(u8(row.text)), row.storable) << row.text;
    // Built apart from the table, whose C strings would end at the NUL.
    EXPECT_FALSE(PrivateProfile::isStorable(QStringLiteral("nul") + QChar(0) + QStringLiteral("x")));
}

TEST_F(PrivateProfileTest, EveryStorableValueReadsBackAsWritten)
{
    // Values that a careless reader would change: quotes and blanks at the ends, and characters
    // that mean something at the start of a line or between key and value.
    const char* const values[] = {
        "",         "\"",         "\"\"",           "'a'",     "\"в кавычках\"",
        " x ",      "\tтаб",      "конец пробел ", "a=b=c",   ";не комментарий",
        "[не раздел]", "\"ab\" и \"cd\"", "'смешанные\"", "=",     "  ",
    };
    for (const char* value : values) {
        ASSERT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), u8(value)), WriteResult::Written)
            << value;
        EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("k")), u8(value)) << value;
    }
    // The extra quotes are what the Windows program also takes off.
    ASSERT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), u8("\"Лес\"")), WriteResult::Written);
    // One more pair of quotes is written around a value that already has them. Reading takes one
    // pair off, which leaves the value's own.
    EXPECT_EQ(readBytes(path), "[S]\r\nk=\"" + cp1251("\"Лес\"") + "\"\r\n");
}

TEST_F(PrivateProfileTest, RefusalsSayWhy)
{
    writeBytes(path, "[S]\r\nk=1\r\n");
    EXPECT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), u8("🌲")), WriteResult::TextNotStorable);
    EXPECT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("2")),
              WriteResult::Written);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    EXPECT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("3")),
              WriteResult::FileNotWritten);
    EXPECT_EQ(PrivateProfile::deleteKey(QStringLiteral("S"), QStringLiteral("k"), path),
              WriteResult::FileNotWritten);
    // Nothing to delete: no write needed, so none fails.
    EXPECT_EQ(PrivateProfile::deleteKey(QStringLiteral("S"), QStringLiteral("x"), path),
              WriteResult::Written);
    // The 2 written while the file was writable is still there; neither the refused text nor the
    // failed write and delete left a trace.
    EXPECT_EQ(readBytes(path), QByteArray("[S]\r\nk=2\r\n"));
}

TEST_F(PrivateProfileTest, FailedWriteLeavesTheFileAsItWas)
{
    // A write that breaks off halfway through (full disk, crash): the old file
    // stays byte for byte, no temporary file stays behind, and the next read
    // still sees the old value.
    const QByteArray original = fixture("windows.ini");
    writeBytes(path, original);
    // Read once before anything fails, so that a parse is already kept when the writes break off.
    ASSERT_EQ(read(QStringLiteral("ARCHIVE"), QStringLiteral("1")), u8("01.02.2003 10:11:12"));
    const struct {
        const char* what;
        std::function<WriteResult()> op;
    } rows[] = {
        { "value replaced",
          [&] { return write(QStringLiteral("ARCHIVE"), QStringLiteral("1"), u8("новое")); } },
        { "section appended",
          [&] { return write(u8("Новый"), QStringLiteral("k"), QStringLiteral("v")); } },
        { "key deleted",
          [&] { return PrivateProfile::deleteKey(QStringLiteral("ARCHIVE"), QStringLiteral("1"), path); } },
        { "section deleted",
          [&] { return PrivateProfile::deleteSection(QStringLiteral("ARCHIVE"), path); } },
    };
    for (const auto& row : rows) {
        // Set anew in each round, since the operation before has used up the one failure.
        PrivateProfile::failNextWritesForTests(1);
        EXPECT_EQ(row.op(), WriteResult::FileNotWritten) << row.what;
        EXPECT_EQ(readBytes(path), original) << row.what;
        EXPECT_EQ(entries(dir.path()), QStringList { QStringLiteral("Messages.ini") }) << row.what;
        // The bytes alone are not enough: the kept parse must not have taken over the value that
        // never reached the file.
        EXPECT_EQ(read(QStringLiteral("ARCHIVE"), QStringLiteral("1")), u8("01.02.2003 10:11:12"))
            << row.what;
    }
    // The next write goes through.
    ASSERT_EQ(write(QStringLiteral("ARCHIVE"), QStringLiteral("1"), u8("новое")), WriteResult::Written);
    EXPECT_EQ(read(QStringLiteral("ARCHIVE"), QStringLiteral("1")), u8("новое"));

    // A failed first write creates no file.
    const QString fresh = dir.filePath(QStringLiteral("fresh.ini"));
    PrivateProfile::failNextWritesForTests(1);
    EXPECT_EQ(PrivateProfile::writeString(QStringLiteral("S"), QStringLiteral("k"),
                                          QStringLiteral("v"), fresh),
              WriteResult::FileNotWritten);
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

TEST_F(PrivateProfileTest, WriteKeepsTheFilePermissions)
{
    writeBytes(path, "[S]\r\nk=1\r\n");
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
    ASSERT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("2")), WriteResult::Written);
    // permissions() also reports bits for the current user, which were not set here. The mask
    // leaves owner, group and others for the comparison.
    const auto bits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & bits, permissions);
}

// ---------------------------------------------------------------------------
// The kept parse: reused while the file is unchanged, never once it changed.

TEST_F(PrivateProfileTest, AnUnchangedFileIsParsedOnce)
{
    writeBytes(path, "[S]\r\nk=1\r\n");
    // A file from an earlier run: its time stamp vouches for its bytes.
    setModified(path, QDateTime::currentDateTime().addSecs(-3600));
    // The counter runs on across tests, so only its difference counts. Of the thousand reads, just
    // the first may parse.
    const quint64 before = PrivateProfile::parseCountForTests();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(read(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("1"));
    EXPECT_EQ(PrivateProfile::parseCountForTests() - before, 1u);
}

TEST_F(PrivateProfileTest, AChangeByAnotherProgramIsSeen)
{
    // An hour back, so these stamps lie far from the present moment and only the differences made
    // below matter.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    const auto readK = [&] { return read(QStringLiteral("S"), QStringLiteral("k")); };

    // Same size, a new modification time.
    writeBytes(path, "[S]\r\nk=1\r\n");
    setModified(path, old);
    ASSERT_EQ(readK(), QStringLiteral("1"));
    writeBytes(path, "[S]\r\nk=2\r\n");
    setModified(path, old.addSecs(1));
    EXPECT_EQ(readK(), QStringLiteral("2"));

    // Same size, the modification time put back as it was: the change time
    // still tells.
    writeBytes(path, "[S]\r\nk=3\r\n");
    setModified(path, old.addSecs(1));
    EXPECT_EQ(readK(), QStringLiteral("3"));

    // Same size, written right after the last read, within the same clock
    // tick of the file system.
    writeBytes(path, "[S]\r\nk=4\r\n");
    // No setModified() and no wait in this part: write, read, write and read follow each other
    // directly, the case in which the times may not differ.
    ASSERT_EQ(readK(), QStringLiteral("4"));
    writeBytes(path, "[S]\r\nk=5\r\n");
    EXPECT_EQ(readK(), QStringLiteral("5"));

    // Replaced by another file of the same size and time.
    const QString other = dir.filePath(QStringLiteral("other.ini"));
    writeBytes(other, "[S]\r\nk=6\r\n");
    setModified(other, old.addSecs(1));
    // QFile::rename does not replace an existing file, so the old one has to go first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    waitPastSharedLook();
    EXPECT_EQ(readK(), QStringLiteral("6"));

    // Removed.
    ASSERT_TRUE(QFile::remove(path));
    waitPastSharedLook();
    EXPECT_EQ(readK(), QStringLiteral("<default>"));
}

TEST_F(PrivateProfileTest, AChangeWithinTheSameTimeStampIsSeen)
{
    // On a file system that keeps time stamps to 2 s (FAT), a change of the
    // same size right after a read leaves size and times as they were.
    PrivateProfile::setTimestampResolutionForTests(2'000'000'000);
    // One digit in each round keeps the file's size the same. The resolution is given in
    // nanoseconds: 2'000'000'000 is the 2 s named above.
    for (int n = 0; n < 10; ++n) {
        writeBytes(path, "[S]\r\nk=" + QByteArray::number(n) + "\r\n");
        EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("k")), QString::number(n));
    }
    PrivateProfile::setTimestampResolutionForTests(1);
}

TEST_F(PrivateProfileTest, ReadsAndWritesFromSeveralThreads)
{
    // Gives the readers a number to find from their first read on.
    ASSERT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("0")), WriteResult::Written);
    std::atomic<bool> done { false };
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!done) {
                bool ok = false;
                // "<default>" is not a number, so a read that meets a missing or half-written file
                // clears `ok` and is counted as wrong.
                const int n = read(QStringLiteral("S"), QStringLiteral("k")).toInt(&ok);
                if (!ok || n < 0 || n > 200)
                    ++wrong;
                (void)PrivateProfile::readSection(QStringLiteral("S"), 2048, path);
            }
        });
    }
    // EXPECT rather than ASSERT in this loop: returning early would destroy the reader threads
    // before they are joined and end the program.
    for (int n = 1; n <= 200; ++n)
        EXPECT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), QString::number(n)),
                  WriteResult::Written);
    done = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("200"));
}

} // namespace
