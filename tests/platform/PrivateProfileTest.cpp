#include "platform/PrivateProfile.h"

#include "support/FileSizeLimit.h"
#include "support/IniFiles.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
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

class PrivateProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Messages.ini"));
    }
    void TearDown() override
    {
        PrivateProfile::failNextWritesForTests(0);
        PrivateProfile::setTimestampResolutionForTests(1);
        PrivateProfile::setSharedLookIntervalForTests(PrivateProfile::SharedLookInterval);
    }

    QString read(const QString& section, const QString& key)
    {
        return PrivateProfile::readString(section, key, QStringLiteral("<default>"), path);
    }
    WriteResult write(const QString& section, const QString& key, const QString& value)
    {
        return PrivateProfile::writeString(section, key, value, path);
    }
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

// The layer's own rules where a file's text is ambiguous.
TEST_F(PrivateProfileTest, AmbiguousLinesReadByTheLayersRules)
{
    writeBytes(path,
        "[]\r\nk=in-empty\r\n[S]\r\n=no-name\r\n\tname\v=x\r\n[Half\r\nk2=2\r\n"
        "[sec]whoops]\r\nk3=3\r\n");
    EXPECT_EQ(read(QString(), QStringLiteral("k")), QStringLiteral("<default>"));
    EXPECT_EQ(read(QStringLiteral("S"), QString()), QStringLiteral("<default>"));
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("name")), QStringLiteral("x"));
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("k2")), QStringLiteral("2"));
    EXPECT_EQ(read(QStringLiteral("Half"), QStringLiteral("k2")), QStringLiteral("<default>"));
    EXPECT_EQ(read(QStringLiteral("sec]whoops"), QStringLiteral("k3")), QStringLiteral("3"));
}

TEST_F(PrivateProfileTest, DefaultForAnythingMissing)
{
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("<default>"));
    writeBytes(path, "[S]\r\nempty=\r\nnoequals\r\n");
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("empty")), QString());
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("noequals")), QStringLiteral("<default>"));
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("other")), QStringLiteral("<default>"));
    EXPECT_EQ(read(QStringLiteral("T"), QStringLiteral("k")), QStringLiteral("<default>"));
    // A default comes back without its trailing spaces, as Windows gives it.
    EXPECT_EQ(PrivateProfile::readString(QStringLiteral("T"), QStringLiteral("k"), QStringLiteral(" d e  "), path),
        QStringLiteral(" d e"));
    // A write of a key without "=" gives the line its value.
    ASSERT_EQ(write(QStringLiteral("S"), QStringLiteral("NOEQUALS"), QStringLiteral("v")), WriteResult::Written);
    EXPECT_EQ(readBytes(path), QByteArray("[S]\r\nempty=\r\nnoequals=v\r\n"));
}

TEST_F(PrivateProfileTest, WhatCanBeStored)
{
    const struct
    {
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
    EXPECT_FALSE(PrivateProfile::isStorable(QStringLiteral("nul") + QChar(0) + QStringLiteral("x")));
}

TEST_F(PrivateProfileTest, EveryStorableValueReadsBackAsWritten)
{
    const char* const values[] = {
        "",
        "\"",
        "\"\"",
        "'a'",
        "\"в кавычках\"",
        " x ",
        "\tтаб",
        "конец пробел ",
        "a=b=c",
        ";не комментарий",
        "[не раздел]",
        "\"ab\" и \"cd\"",
        "'смешанные\"",
        "=",
        "  ",
    };
    for (const char* value : values) {
        ASSERT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), u8(value)), WriteResult::Written) << value;
        EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("k")), u8(value)) << value;
    }
    // The extra quotes are what the Windows program also takes off.
    ASSERT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), u8("\"Лес\"")), WriteResult::Written);
    EXPECT_EQ(readBytes(path), "[S]\r\nk=\"" + cp1251("\"Лес\"") + "\"\r\n");
}

TEST_F(PrivateProfileTest, RefusalsSayWhy)
{
    writeBytes(path, "[S]\r\nk=1\r\n");
    EXPECT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), u8("🌲")), WriteResult::TextNotStorable);
    EXPECT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("2")), WriteResult::Written);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    EXPECT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("3")), WriteResult::FileNotWritten);
    EXPECT_EQ(PrivateProfile::deleteKey(QStringLiteral("S"), QStringLiteral("k"), path), WriteResult::FileNotWritten);
    // Nothing to delete: no write needed, so none fails.
    EXPECT_EQ(PrivateProfile::deleteKey(QStringLiteral("S"), QStringLiteral("x"), path), WriteResult::Written);
    EXPECT_EQ(readBytes(path), QByteArray("[S]\r\nk=2\r\n"));
}

TEST_F(PrivateProfileTest, FailedWriteLeavesTheFileAsItWas)
{
    // A write that breaks off halfway through (full disk, crash): the old file
    // stays byte for byte, no temporary file stays behind, and the next read
    // still sees the old value.
    const QByteArray original = fixture("windows.ini");
    writeBytes(path, original);
    ASSERT_EQ(read(QStringLiteral("ARCHIVE"), QStringLiteral("1")), u8("01.02.2003 10:11:12"));
    const struct
    {
        const char* what;
        std::function<WriteResult()> op;
    } rows[] = {
        { "value replaced", [&] { return write(QStringLiteral("ARCHIVE"), QStringLiteral("1"), u8("новое")); } },
        { "section appended", [&] { return write(u8("Новый"), QStringLiteral("k"), QStringLiteral("v")); } },
        { "key deleted",
            [&] { return PrivateProfile::deleteKey(QStringLiteral("ARCHIVE"), QStringLiteral("1"), path); } },
        { "section deleted", [&] { return PrivateProfile::deleteSection(QStringLiteral("ARCHIVE"), path); } },
    };
    for (const auto& row : rows) {
        PrivateProfile::failNextWritesForTests(1);
        EXPECT_EQ(row.op(), WriteResult::FileNotWritten) << row.what;
        EXPECT_EQ(readBytes(path), original) << row.what;
        EXPECT_EQ(entries(dir.path()), QStringList { QStringLiteral("Messages.ini") }) << row.what;
        EXPECT_EQ(read(QStringLiteral("ARCHIVE"), QStringLiteral("1")), u8("01.02.2003 10:11:12")) << row.what;
    }
    // The next write goes through.
    ASSERT_EQ(write(QStringLiteral("ARCHIVE"), QStringLiteral("1"), u8("новое")), WriteResult::Written);
    EXPECT_EQ(read(QStringLiteral("ARCHIVE"), QStringLiteral("1")), u8("новое"));

    // A failed first write creates no file.
    const QString fresh = dir.filePath(QStringLiteral("fresh.ini"));
    PrivateProfile::failNextWritesForTests(1);
    EXPECT_EQ(PrivateProfile::writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"), fresh),
        WriteResult::FileNotWritten);
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

// The disk itself refuses the bytes (full disk; here a file size limit makes
// the kernel refuse them): the refusal comes only when the written bytes leave
// the program's buffers, at the very end, and must still keep the old file.
TEST_F(PrivateProfileTest, WriteTheDiskRefusesLeavesTheFileAsItWas)
{
    const QByteArray original = fixture("windows.ini");
    writeBytes(path, original);
    ASSERT_EQ(read(QStringLiteral("ARCHIVE"), QStringLiteral("1")), u8("01.02.2003 10:11:12"));
    const QString longValue(4000, u'ж');
    const struct
    {
        const char* what;
        std::function<WriteResult()> op;
    } rows[] = {
        { "value replaced", [&] { return write(QStringLiteral("ARCHIVE"), QStringLiteral("1"), longValue); } },
        { "section appended", [&] { return write(u8("Новый"), QStringLiteral("k"), longValue); } },
        { "new file",
            [&] {
                return PrivateProfile::writeString(
                    QStringLiteral("S"), QStringLiteral("k"), longValue, dir.filePath(QStringLiteral("fresh.ini")));
            } },
    };
    for (const auto& row : rows) {
        WriteResult result;
        {
            const FileSizeLimit limit(static_cast<rlim_t>(original.size()) + 100);
            ASSERT_TRUE(limit.ok());
            result = row.op();
        }
        EXPECT_EQ(result, WriteResult::FileNotWritten) << row.what;
        EXPECT_EQ(readBytes(path), original) << row.what;
        EXPECT_EQ(entries(dir.path()), QStringList { QStringLiteral("Messages.ini") }) << row.what;
        EXPECT_EQ(read(QStringLiteral("ARCHIVE"), QStringLiteral("1")), u8("01.02.2003 10:11:12")) << row.what;
    }
    // With room again the same write goes through.
    ASSERT_EQ(write(QStringLiteral("ARCHIVE"), QStringLiteral("1"), longValue), WriteResult::Written);
    EXPECT_EQ(read(QStringLiteral("ARCHIVE"), QStringLiteral("1")), longValue);
}

TEST_F(PrivateProfileTest, WriteKeepsTheFilePermissions)
{
    writeBytes(path, "[S]\r\nk=1\r\n");
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
    ASSERT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("2")), WriteResult::Written);
    const auto bits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & bits, permissions);
}

// ---------------------------------------------------------------------------
// Several values in one write: the same bytes as that many single writes.

using Writes = QList<PrivateProfile::StringWrite>;

TEST_F(PrivateProfileTest, OneWriteOfManyValuesEqualsThatManySingleWrites)
{
    const QString ad = u8("01.02.2003 10:11:12");
    const QString next = u8("03.02.2003 08:00:00");
    const struct
    {
        const char* what;
        Writes writes;
    } rows[] = {
        { "one key replaced twice, names in other case",
            { { ad, u8("Phone"), u8("1") }, { ad, u8("PHONE"), u8("2") } } },
        { "new keys after the last key line, one of them twice",
            { { ad, u8("New1"), u8("а") }, { ad, u8("new2"), u8("б") }, { ad, u8("NEW1"), u8("в") } } },
        { "a save: list entry and a new section of ten keys",
            { { u8("ARCHIVE"), u8("3"), next }, { next, u8("Date"), next }, { next, u8("Section"), u8("Лес") },
                { next, u8("Name"), u8(" ООО \"Ель\" ") }, { next, u8("City"), u8("Пермь") },
                { next, u8("Address"), u8("'ул. Мира'") }, { next, u8("Phone"), u8("1") },
                { next, u8("Fax"), QString() }, { next, u8("E-Mail"), u8("a@b.ru") },
                { next, u8("WWW"), u8("http://x/?a=1") }, { next, u8("Message"), u8("Продаю лес = дёшево") } } },
        { "a save again: the same list entry, values replaced and added",
            { { u8("ARCHIVE"), u8("1"), ad }, { ad, u8("Date"), ad }, { ad, u8("Name"), u8("Пётр") },
                { ad, u8("Fax"), u8("2") }, { ad, u8("Message"), u8("\"в кавычках\"") },
                { ad, u8("Extra"), u8("x") } } },
        { "last line without line break: replaced, a key after it, a new section",
            { { u8("Последний"), u8("итог"), u8("да") }, { u8("Последний"), u8("Ещё"), u8("1") },
                { u8("Новый"), u8("k"), u8("v") } } },
        { "a new section first, then a key after a last line without line break",
            { { u8("Новый"), u8("k"), u8("v") }, { u8("Последний"), u8("Ещё"), u8("1") },
                { u8("Новый"), u8("K"), u8("w") } } },
        { "two new sections written in turns, one named in three cases",
            { { u8("Н1"), u8("a"), u8("1") }, { u8("Н2"), u8("b"), u8("2") }, { u8("н1"), u8("c"), u8("3") },
                { u8("  Н1 "), u8(" A "), u8("4") } } },
        { "empty section, LF lines, a line without = and blanks around names",
            { { u8("Пустой"), u8("k"), u8("v") }, { u8("объявление"), u8("Факс"), u8("222") },
                { u8("ОБЪЯВЛЕНИЕ"), u8("телефон"), u8("333") }, { ad, u8("строка без знака равенства"), u8("v") },
                { u8("  Пробелы вокруг "), u8(" ключ "), u8("новое") } } },
        { "values that need one more pair of quotes",
            { { u8("S"), u8("a"), u8(" x ") }, { u8("S"), u8("b"), u8("\"q\"") }, { u8("S"), u8("c"), u8("'q'") },
                { u8("S"), u8("a"), u8("\t") } } },
        { "the first of two sections and of two keys",
            { { ad, u8("Extra"), u8("в первом") }, { ad, u8("Phone"), u8("3") } } },
        { "values as they already are: nothing changes",
            { { u8("ARCHIVE"), u8("1"), ad }, { u8("archive"), u8("2"), u8("02.02.2003 09:00:00") } } },
        { "a value changed and changed back", { { u8("ARCHIVE"), u8("1"), u8("x") }, { u8("ARCHIVE"), u8("1"), ad } } },
    };
    const struct
    {
        const char* name;
        QByteArray bytes; // empty: no file at first
    } starts[] = { { "file written by Windows", fixture("windows.ini") }, { "no file", QByteArray() } };
    ASSERT_FALSE(starts[0].bytes.isEmpty());

    const QString single = dir.filePath(QStringLiteral("single.ini"));
    const QString batch = dir.filePath(QStringLiteral("batch.ini"));
    for (const auto& start : starts) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(start.name) + ": " + row.what);
            for (const QString& file : { single, batch }) {
                QFile::remove(file);
                if (!start.bytes.isEmpty())
                    writeBytes(file, start.bytes);
            }
            for (const auto& w : row.writes)
                ASSERT_EQ(PrivateProfile::writeString(w.section, w.key, w.value, single), WriteResult::Written);
            ASSERT_EQ(PrivateProfile::writeStrings(row.writes, batch), WriteResult::Written);
            EXPECT_EQ(readBytes(batch), readBytes(single));
            // And every value reads back as the last write of its key left it.
            for (const auto& w : row.writes)
                EXPECT_EQ(PrivateProfile::readString(w.section, w.key, QString(), batch),
                    PrivateProfile::readString(w.section, w.key, QString(), single));
        }
    }
}

TEST_F(PrivateProfileTest, OneWriteOfManyValuesWritesAllOrNothing)
{
    const QString ad = u8("01.02.2003 10:11:12");
    const Writes good = { { u8("ARCHIVE"), u8("3"), u8("новый") }, { u8("Новый"), u8("Date"), u8("новый") } };
    const struct
    {
        const char* what;
        PrivateProfile::StringWrite bad;
    } rows[] = {
        { "character outside the code page", { ad, u8("Message"), u8("лес 🌲") } },
        { "line break in a value", { ad, u8("Message"), u8("две\nстроки") } },
        { "= in a key", { ad, u8("a=b"), u8("v") } },
        { "key read as a comment", { ad, u8(";k"), u8("v") } },
        { "empty section name", { u8("  "), u8("k"), u8("v") } },
        { "section outside the code page", { u8("中文"), u8("k"), u8("v") } },
    };
    const QByteArray original = fixture("windows.ini");
    const QString fresh = dir.filePath(QStringLiteral("fresh.ini"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        writeBytes(path, original);
        // The refused value last, after values that could be stored.
        EXPECT_EQ(PrivateProfile::writeStrings(good + Writes { row.bad }, path), WriteResult::TextNotStorable);
        EXPECT_EQ(readBytes(path), original);
        EXPECT_EQ(read(QStringLiteral("ARCHIVE"), QStringLiteral("3")), QStringLiteral("<default>"));
        EXPECT_EQ(PrivateProfile::writeStrings(Writes { row.bad } + good, fresh), WriteResult::TextNotStorable);
        EXPECT_FALSE(QFileInfo::exists(fresh));
    }
    // A write that breaks off leaves none of the values in the file.
    writeBytes(path, original);
    PrivateProfile::failNextWritesForTests(1);
    EXPECT_EQ(PrivateProfile::writeStrings(good, path), WriteResult::FileNotWritten);
    EXPECT_EQ(readBytes(path), original);
    EXPECT_EQ(entries(dir.path()), QStringList { QStringLiteral("Messages.ini") });
    // Nothing to write: the file is left alone, a missing one is not made.
    EXPECT_EQ(PrivateProfile::writeStrings({}, fresh), WriteResult::Written);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(PrivateProfile::writeStrings(good, QString()), WriteResult::FileNotWritten);
}

// ---------------------------------------------------------------------------
// Line breaks and encodings of files from other editors.

enum class Enc {
    Cp1251,
    Utf8Bom,
    Utf8TwoBoms,
    Utf16LE,
    Utf16BE,
    Utf16LENoBom,
    Utf16BENoBom,
    Utf32LE,
    Utf32BE,
    Utf32LENoBom
};

QByteArray inEncoding(Enc enc, const QString& text)
{
    const auto wide = [&](QStringConverter::Encoding encoding, bool mark) {
        QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder.encode(text));
    };
    switch (enc) {
    case Enc::Cp1251:
        return cp1251(text);
    case Enc::Utf8Bom:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Enc::Utf8TwoBoms:
        return "\xEF\xBB\xBF\xEF\xBB\xBF" + text.toUtf8();
    case Enc::Utf16LE:
        return wide(QStringConverter::Utf16LE, true);
    case Enc::Utf16BE:
        return wide(QStringConverter::Utf16BE, true);
    case Enc::Utf16LENoBom:
        return wide(QStringConverter::Utf16LE, false);
    case Enc::Utf16BENoBom:
        return wide(QStringConverter::Utf16BE, false);
    case Enc::Utf32LE:
        return wide(QStringConverter::Utf32LE, true);
    case Enc::Utf32BE:
        return wide(QStringConverter::Utf32BE, true);
    case Enc::Utf32LENoBom:
        return wide(QStringConverter::Utf32LE, false);
    }
    return {};
}

struct LayoutCase
{
    const char* what;
    Enc enc;
    const char* before; // the file's text (UTF-8 here), holding a=Ёлка, b=2 in [S]
    const char* after; // after S.a=Дуб and the new S.c=3, the file's layout kept
    const char* own; // after S.a=Дуб in the program's own layout (Windows-1251, CR LF)
};

const LayoutCase LayoutCases[] = {
    { "CR LF", Enc::Cp1251, "[S]\r\na=Ёлка\r\nb=2\r\n", "[S]\r\na=Дуб\r\nb=2\r\nc=3\r\n", "[S]\r\na=Дуб\r\nb=2\r\n" },
    { "LF", Enc::Cp1251, "[S]\na=Ёлка\nb=2\n", "[S]\na=Дуб\r\nb=2\nc=3\r\n", "[S]\r\na=Дуб\r\nb=2\r\n" },
    { "CR alone", Enc::Cp1251, "[S]\ra=Ёлка\rb=2\r", "[S]\ra=Дуб\r\nb=2\rc=3\r\n", "[S]\r\na=Дуб\r\nb=2\r\n" },
    { "mixed, another section after", Enc::Cp1251, "[S]\r\na=Ёлка\rb=2\n[T]\rd=4",
        "[S]\r\na=Дуб\r\nb=2\nc=3\r\n[T]\rd=4", "[S]\r\na=Дуб\r\nb=2\r\n[T]\r\nd=4\r\n" },
    { "LF CR is two line breaks", Enc::Cp1251, "[S]\n\ra=Ёлка\n\rb=2", "[S]\n\ra=Дуб\r\n\rb=2\r\nc=3\r\n",
        "[S]\r\n\r\na=Дуб\r\n\r\nb=2\r\n" },
    { "rewritten last line without a line break", Enc::Cp1251, "[S]\r\nb=2\r\na=Ёлка", "[S]\r\nb=2\r\na=Дуб\r\nc=3\r\n",
        "[S]\r\nb=2\r\na=Дуб\r\n" },
    { "untouched last line without a line break", Enc::Cp1251, "[S]\r\na=Ёлка\r\nb=2", "[S]\r\na=Дуб\r\nb=2\r\nc=3\r\n",
        "[S]\r\na=Дуб\r\nb=2\r\n" },
    { "UTF-8 with BOM", Enc::Utf8Bom, "[S]\r\na=Ёлка\r\nb=2\r\n", "[S]\r\na=Дуб\r\nb=2\r\nc=3\r\n",
        "[S]\r\na=Дуб\r\nb=2\r\n" },
    { "UTF-8 with BOM, LF", Enc::Utf8Bom, "[S]\na=Ёлка\nb=2", "[S]\na=Дуб\r\nb=2\r\nc=3\r\n",
        "[S]\r\na=Дуб\r\nb=2\r\n" },
    { "UTF-16 LE with BOM", Enc::Utf16LE, "[S]\r\na=Ёлка\r\nb=2\r\n", "[S]\r\na=Дуб\r\nb=2\r\nc=3\r\n",
        "[S]\r\na=Дуб\r\nb=2\r\n" },
    { "UTF-16 LE with BOM, CR alone", Enc::Utf16LE, "[S]\ra=Ёлка\rb=2\r", "[S]\ra=Дуб\r\nb=2\rc=3\r\n",
        "[S]\r\na=Дуб\r\nb=2\r\n" },
    { "UTF-16 BE with BOM", Enc::Utf16BE, "[S]\r\na=Ёлка\r\nb=2\r\n", "[S]\r\na=Дуб\r\nb=2\r\nc=3\r\n",
        "[S]\r\na=Дуб\r\nb=2\r\n" },
    // Told by where their NUL bytes fall, and written back without a mark.
    { "UTF-16 LE without BOM", Enc::Utf16LENoBom, "[S]\r\na=Ёлка\r\nb=2\r\n", "[S]\r\na=Дуб\r\nb=2\r\nc=3\r\n",
        "[S]\r\na=Дуб\r\nb=2\r\n" },
    { "UTF-16 BE without BOM", Enc::Utf16BENoBom, "[S]\na=Ёлка\nb=2\n", "[S]\na=Дуб\r\nb=2\nc=3\r\n",
        "[S]\r\na=Дуб\r\nb=2\r\n" },
    { "UTF-32 LE with BOM", Enc::Utf32LE, "[S]\r\na=Ёлка\r\nb=2\r\n", "[S]\r\na=Дуб\r\nb=2\r\nc=3\r\n",
        "[S]\r\na=Дуб\r\nb=2\r\n" },
    { "UTF-32 BE with BOM", Enc::Utf32BE, "[S]\r\na=Ёлка\r\nb=2\r\n", "[S]\r\na=Дуб\r\nb=2\r\nc=3\r\n",
        "[S]\r\na=Дуб\r\nb=2\r\n" },
    { "UTF-32 LE without BOM", Enc::Utf32LENoBom, "[S]\r\na=Ёлка\r\nb=2\r\n", "[S]\r\na=Дуб\r\nb=2\r\nc=3\r\n",
        "[S]\r\na=Дуб\r\nb=2\r\n" },
    // A mark written twice (an editor that adds its own to what it reads)
    // is one mark: the first line is the section's header.
    { "UTF-8 with two BOMs", Enc::Utf8TwoBoms, "[S]\r\na=Ёлка\r\nb=2\r\n", "[S]\r\na=Дуб\r\nb=2\r\nc=3\r\n",
        "[S]\r\na=Дуб\r\nb=2\r\n" },
};

TEST_F(PrivateProfileTest, LineBreaksAndEncodingsOfOtherEditors)
{
    for (const LayoutCase& row : LayoutCases) {
        SCOPED_TRACE(row.what);
        writeBytes(path, inEncoding(row.enc, u8(row.before)));
        // 1. Every line reads, in the file's encoding.
        EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("a")), u8("Ёлка"));
        EXPECT_EQ(read(QStringLiteral("s"), QStringLiteral("B")), QStringLiteral("2"));
        const PrivateProfile::SectionBuffer list = PrivateProfile::readSection(QStringLiteral("S"), 2048, path);
        EXPECT_EQ(list.copied, 11);
        EXPECT_TRUE(list.buffer.contains(u8("a=Ёлка") + QChar(0)));
        EXPECT_TRUE(list.buffer.contains(u8("b=2") + QChar(0)));
        // 2. A write keeps the file's encoding and every other line's break;
        //    the lines it writes end in CR LF.
        ASSERT_EQ(
            PrivateProfile::writeStrings({ { u8("S"), u8("a"), u8("Дуб") }, { u8("S"), u8("c"), u8("3") } }, path),
            WriteResult::Written);
        EXPECT_EQ(readBytes(path), inEncoding(row.enc == Enc::Utf8TwoBoms ? Enc::Utf8Bom : row.enc, u8(row.after)));
        EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("a")), u8("Дуб"));
        EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("c")), QStringLiteral("3"));
        // 3. Asked for the program's own layout, the whole file is converted.
        writeBytes(path, inEncoding(row.enc, u8(row.before)));
        EXPECT_EQ(PrivateProfile::findUnkeptCharacter(path), std::nullopt);
        ASSERT_EQ(
            PrivateProfile::writeStrings({ { u8("S"), u8("a"), u8("Дуб") } }, path, PrivateProfile::FileLayout::Own),
            WriteResult::Written);
        EXPECT_EQ(readBytes(path), cp1251(row.own));
        // 4. A file already in that layout is left alone by a write that
        //    changes nothing.
        ASSERT_EQ(
            PrivateProfile::writeStrings({ { u8("S"), u8("a"), u8("Дуб") } }, path, PrivateProfile::FileLayout::Own),
            WriteResult::Written);
        EXPECT_EQ(readBytes(path), cp1251(row.own));
    }
}

// A file whose text the program cannot read (NUL bytes in no pattern of a
// wide encoding, or a wide encoding broken off) reads as empty and is never
// written: no write, no conversion, no new section.
TEST_F(PrivateProfileTest, AFileInNoEncodingItUnderstandsIsNeverWritten)
{
    QByteArray noise;
    for (int i = 0; i < 600; ++i)
        noise.append(char(i % 3 == 0 ? 0 : 'A' + i % 26));
    QByteArray cut = inEncoding(Enc::Utf16LENoBom, u8("[ARCHIVE]\r\n1=k\r\n[k]\r\nName=Ёлка\r\n"));
    cut.chop(1); // an odd number of bytes: no UTF-16 text
    const struct
    {
        const char* what;
        QByteArray bytes;
    } rows[] = {
        { "NULs in no pattern", noise },
        { "UTF-16 cut short", cut },
        { "a few bytes, mostly NULs", QByteArray("\0[\0", 3) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        writeBytes(path, row.bytes);
        EXPECT_TRUE(PrivateProfile::isUnreadable(path));
        EXPECT_EQ(read(QStringLiteral("k"), QStringLiteral("Name")), QStringLiteral("<default>"));
        EXPECT_FALSE(PrivateProfile::hasSection(QStringLiteral("ARCHIVE"), path));
        EXPECT_EQ(write(QStringLiteral("ARCHIVE"), QStringLiteral("1"), QString()), WriteResult::FileNotWritten);
        EXPECT_EQ(
            PrivateProfile::writeStrings({ { u8("k"), u8("Phone"), u8("1") } }, path, PrivateProfile::FileLayout::Own),
            WriteResult::FileNotWritten);
        EXPECT_EQ(PrivateProfile::deleteSection(QStringLiteral("k"), path), WriteResult::FileNotWritten);
        EXPECT_EQ(readBytes(path), row.bytes);
    }
    // A Windows-1251 file with a NUL cutting a value short is read as before,
    // and stays readable after a write.
    writeBytes(path, QByteArray("[S]\r\na=1\0 2\r\n", 13));
    EXPECT_FALSE(PrivateProfile::isUnreadable(path));
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("a")), QStringLiteral("1"));
    ASSERT_EQ(write(QStringLiteral("S"), QStringLiteral("b"), u8("Ёлка")), WriteResult::Written);
    EXPECT_FALSE(PrivateProfile::isUnreadable(path));
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("b")), u8("Ёлка"));
    EXPECT_FALSE(PrivateProfile::isUnreadable(dir.filePath(QStringLiteral("missing.ini"))));
}

TEST_F(PrivateProfileTest, AConversionThatWouldLoseACharacterIsRefused)
{
    const QString text = u8("[ARCHIVE]\r\n1=k\r\n[k]\r\nName=Ёлка\r\nMessage=лес 中 дёшево\r\n");
    const struct
    {
        Enc enc;
        const char* what;
    } rows[] = { { Enc::Utf8Bom, "UTF-8" }, { Enc::Utf16LE, "UTF-16 LE" }, { Enc::Utf16BE, "UTF-16 BE" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QByteArray original = inEncoding(row.enc, text);
        writeBytes(path, original);
        EXPECT_EQ(read(QStringLiteral("k"), QStringLiteral("Message")), u8("лес 中 дёшево"));
        const std::optional<PrivateProfile::UnkeptCharacter> unkept = PrivateProfile::findUnkeptCharacter(path);
        ASSERT_TRUE(unkept.has_value());
        EXPECT_EQ(unkept->line, 5);
        EXPECT_EQ(unkept->section, u8("k"));
        EXPECT_EQ(unkept->key, u8("Message"));
        EXPECT_EQ(unkept->character, u8("中"));
        // The own layout is refused, the file stays as it was; a write that
        // keeps the file's encoding can still store the value.
        EXPECT_EQ(
            PrivateProfile::writeStrings({ { u8("k"), u8("Phone"), u8("1") } }, path, PrivateProfile::FileLayout::Own),
            WriteResult::FileTextNotStorable);
        EXPECT_EQ(readBytes(path), original);
        ASSERT_EQ(PrivateProfile::writeStrings({ { u8("k"), u8("Phone"), u8("1") } }, path), WriteResult::Written);
        EXPECT_EQ(read(QStringLiteral("k"), QStringLiteral("Message")), u8("лес 中 дёшево"));
        EXPECT_EQ(read(QStringLiteral("k"), QStringLiteral("Phone")), QStringLiteral("1"));
    }
    // A character beyond the BMP is named whole, in a header line.
    writeBytes(path, inEncoding(Enc::Utf8Bom, u8("[ARCHIVE]\r\n1=k\r\n[Ёлка 🌲]\r\nk=v\r\n")));
    const auto unkept = PrivateProfile::findUnkeptCharacter(path);
    ASSERT_TRUE(unkept.has_value());
    EXPECT_EQ(unkept->line, 3);
    EXPECT_EQ(unkept->section, QString());
    EXPECT_EQ(unkept->key, QString());
    EXPECT_EQ(unkept->character, u8("🌲"));
    // A Windows-1251 file has nothing to lose; a missing one neither.
    writeBytes(path, fixture("windows.ini"));
    EXPECT_EQ(PrivateProfile::findUnkeptCharacter(path), std::nullopt);
    EXPECT_EQ(PrivateProfile::findUnkeptCharacter(dir.filePath(QStringLiteral("none.ini"))), std::nullopt);
}

// ---------------------------------------------------------------------------
// Several values in one read.

TEST_F(PrivateProfileTest, ManyValuesInOneRead)
{
    writeBytes(path, fixture("windows.ini"));
    const QString ad = u8("01.02.2003 10:11:12");
    const QList<PrivateProfile::StringRead> reads = {
        { u8("ARCHIVE"), u8("1") },
        { ad, u8("City") },
        { ad, u8("строка без знака равенства") },
        { ad, u8("Nothing") },
        { u8("Нет такого"), u8("k") },
        { u8(""), u8("k") },
        { u8("объявление"), u8("") },
        { u8("ОБЪЯВЛЕНИЕ"), u8("телефон") },
    };
    QStringList expected;
    for (const auto& r : reads)
        expected.append(PrivateProfile::readString(r.section, r.key, QString(), path));
    EXPECT_EQ(PrivateProfile::readStrings(reads, path), expected);
    EXPECT_EQ(expected[1], u8("  Москва  "));
    EXPECT_EQ(PrivateProfile::readStrings({ { u8("S"), u8("k") } }, dir.filePath(QStringLiteral("none.ini"))),
        QStringList { QString() });
}

TEST_F(PrivateProfileTest, NumberedListAndSections)
{
    const struct
    {
        QByteArray file;
        QStringList numbered;
    } rows[] = {
        { "[L]\r\n1=a\r\n2=\"b\"\r\n3=c\r\n", { u8("a"), u8("b"), u8("c") } },
        // A value that holds something but reads empty is an entry: the list
        // goes on, and a free number is never taken from it.
        { QByteArray("[L]\r\n1=a\r\n2=\0x\r\n3=c\r\n", 20), { u8("a"), QString(), u8("c") } },
        { "[L]\r\n1=\"\"\r\n2=b\r\n", { QString(), u8("b") } },
        { "[L]\r\n1=a\r\n2=  \r\n3=c\r\n", { u8("a") } }, // blanks only: nothing
        { "[L]\r\n2=b\r\n1=a\r\n4=d\r\n", { u8("a"), u8("b") } }, // up to the first missing number
        { "[L]\r\n1=a\r\n2=\r\n3=c\r\n", { u8("a") } }, // or the first empty one
        { "[L]\r\n1=a\r\n1=x\r\n2\r\n", { u8("a") } }, // first key counts; no "=" is no value
        { "[l]\r\n 1 = a \r\n[L]\r\n2=b\r\n", { u8("a") } }, // first section counts
        { "[L]\r\n", {} },
        { "", {} },
    };
    for (const auto& row : rows) {
        writeBytes(path, row.file);
        EXPECT_EQ(PrivateProfile::readNumberedStrings(QStringLiteral("L"), path), row.numbered)
            << row.file.toStdString();
    }
    writeBytes(path, "[Empty]\r\n; only a comment\r\n[S]\r\nk=1\r\n");
    EXPECT_TRUE(PrivateProfile::hasSection(QStringLiteral("empty"), path));
    EXPECT_TRUE(PrivateProfile::hasSection(QStringLiteral(" S "), path));
    EXPECT_FALSE(PrivateProfile::hasSection(QStringLiteral("k"), path));
    EXPECT_FALSE(PrivateProfile::hasSection(QString(), path));
}

TEST_F(PrivateProfileTest, TheNumberedListSeesAChangeMadeRightAfterARead)
{
    // The list decides which number a new entry takes: it must not share the
    // look of a read made just before another program's change.
    writeBytes(path, "[L]\r\n1=a\r\n");
    setModified(path, QDateTime::currentDateTime().addSecs(-3600));
    // Reads share a look for a minute: the change falls within the window.
    PrivateProfile::setSharedLookIntervalForTests(std::chrono::minutes(1));
    ASSERT_EQ(read(QStringLiteral("L"), QStringLiteral("1")), QStringLiteral("a"));
    writeBytes(path, "[L]\r\n1=a\r\n2=b\r\n");
    EXPECT_EQ(read(QStringLiteral("L"), QStringLiteral("2")), QStringLiteral("<default>")); // shared
    EXPECT_EQ(PrivateProfile::readNumberedStrings(QStringLiteral("L"), path),
        (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // Its fresh look serves the reads after it.
    EXPECT_EQ(read(QStringLiteral("L"), QStringLiteral("2")), QStringLiteral("b"));
}

// ---------------------------------------------------------------------------
// The kept parse: reused while the file is unchanged, never once it changed.

TEST_F(PrivateProfileTest, AnUnchangedFileIsParsedOnce)
{
    writeBytes(path, "[S]\r\nk=1\r\n");
    // A file from an earlier run: its time stamp vouches for its bytes.
    setModified(path, QDateTime::currentDateTime().addSecs(-3600));
    const quint64 before = PrivateProfile::parseCountForTests();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(read(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("1"));
    EXPECT_EQ(PrivateProfile::parseCountForTests() - before, 1u);
}

TEST_F(PrivateProfileTest, AChangeByAnotherProgramIsSeen)
{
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
    ASSERT_EQ(readK(), QStringLiteral("4"));
    writeBytes(path, "[S]\r\nk=5\r\n");
    EXPECT_EQ(readK(), QStringLiteral("5"));

    // Replaced by another file of the same size and time.
    const QString other = dir.filePath(QStringLiteral("other.ini"));
    writeBytes(other, "[S]\r\nk=6\r\n");
    setModified(other, old.addSecs(1));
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
    for (int n = 0; n < 10; ++n) {
        writeBytes(path, "[S]\r\nk=" + QByteArray::number(n) + "\r\n");
        EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("k")), QString::number(n));
    }
    PrivateProfile::setTimestampResolutionForTests(1);
}

TEST_F(PrivateProfileTest, ReadsAndWritesFromSeveralThreads)
{
    ASSERT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("0")), WriteResult::Written);
    std::atomic<bool> done { false };
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!done) {
                bool ok = false;
                const int n = read(QStringLiteral("S"), QStringLiteral("k")).toInt(&ok);
                if (!ok || n < 0 || n > 200)
                    ++wrong;
                (void)PrivateProfile::readSection(QStringLiteral("S"), 2048, path);
            }
        });
    }
    for (int n = 1; n <= 200; ++n)
        EXPECT_EQ(write(QStringLiteral("S"), QStringLiteral("k"), QString::number(n)), WriteResult::Written);
    done = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(read(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("200"));
}

} // namespace
