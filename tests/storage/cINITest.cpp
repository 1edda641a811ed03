/*
 * Exercises cINI, a reader and writer of sections and keys in a Windows-1251 INI file, against
 * real files on disk. Each test starts with its own empty temporary folder and an accessor already
 * pointed at a file name in it, so the file exists only once a test has put it there. Reading
 * tests place known bytes first and ask the accessor for values. Writing tests go through the
 * accessor and then compare the raw bytes of the file, which shows damage to neighbouring lines
 * that reading one value back would miss. Tests of refused writes check the return value, the
 * untouched bytes and, in several cases, that nothing else appeared in the folder.
 */
#include "storage/cINI.h"

#include "support/IniFiles.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace nivaro;
using namespace iniFiles;

namespace {

// Ends each line in the lists that GetSection returns. It is appended as a QChar because u8()
// stops at the first NUL of its text, so a NUL written inside a literal would cut the expected
// string short.
const QChar Nul(0);

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// The section of the first ad in the fixture, and the key of that ad.
const char* const AdKey = "01.02.2003 10:11:12";

// GoogleTest builds a new object of this class for each test, so no file, path or accessor state
// passes from one test to the next.
class IniTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on with a path in
        // a folder that could not be created.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Messages.ini"));
        // Only the path is set; the file is not created. Tests about missing files and about the
        // first write depend on that.
        ini.setFilePath(path);
    }
    // The file written by the Windows program, copied into the test folder.
    QByteArray useWindowsFile()
    {
        // The bytes are also returned, so that a test can compute the expected file from them. The
        // check below is EXPECT and not ASSERT because ASSERT macros return without a value and do
        // not compile in a function that returns one.
        const QByteArray bytes = fixture("windows.ini");
        EXPECT_FALSE(bytes.isEmpty());
        writeBytes(path, bytes);
        return bytes;
    }

    // Members are destroyed in reverse order, so declaring the folder first keeps it in place
    // until the accessor is gone. Its destructor then deletes the folder with whatever the test
    // left inside.
    QTemporaryDir dir;
    QString path;
    cINI ini;
};

// ---------------------------------------------------------------------------
// Reading a file the Windows program wrote: CR LF and LF lines, 1251 bytes,
// quotes, blanks, comments, duplicates, no final newline.

TEST_F(IniTest, ReadsAFileWrittenByWindows)
{
    useWindowsFile();
    const struct
    {
        const char* section;
        const char* key;
        // Empty stands for a key without a value as well as for a section or key that is not
        // found; GetVal gives the same result for both.
        const char* expected;
        const char* why;
    } rows[] = {
        { "ARCHIVE", "1", AdKey, "plain value" },
        { "archive", "2", "02.02.2003 09:00:00", "section name in another case" },
        { AdKey, "Section", "Лес", "Cyrillic value" },
        { AdKey, "NAME", "ООО \"Сосна\"", "blanks around key and value trimmed, inner quotes kept" },
        { AdKey, "City", "  Москва  ", "double quotes taken off, blanks inside kept" },
        { AdKey, "Address", "ул. Лесная, 5", "single quotes taken off" },
        { AdKey, "Phone", "\"(495) 123-45-67", "unmatched quote kept; first of two keys" },
        { AdKey, "Fax", "", "empty value" },
        { AdKey, "WWW", "http://sosna.example/?a=1&b=2", "only the first = splits" },
        { AdKey, "Message", "Продаём доску = брус, дёшево", "Cyrillic text with =" },
        { AdKey, "строка без знака равенства", "", "line without =" },
        { AdKey, "; комментарий внутри раздела", "", "comment is no key" },
        { AdKey, "Extra", "", "only the first of two sections is read" },
        { AdKey, "Date", AdKey, "value from the first of two sections" },
        { "ОБЪЯВЛЕНИЕ", "ТЕЛЕФОН", "111", "Cyrillic names in upper case, LF lines" },
        { "объявление", "телефон", "111", "Cyrillic names in lower case" },
        { "Пробелы вокруг", "КЛЮЧ", "значение", "blanks inside the brackets, tabs around key" },
        { "  Пробелы вокруг ", " ключ ", "значение", "blanks around the names asked for" },
        { "Последний", "итог", "без перевода строки", "last line without line break" },
        { "", "Ключ", "", "lines before the first section belong to none" },
        { "Пустой", "Итог", "", "empty section" },
        { "Нет такого", "1", "", "missing section" },
        { "ARCHIVE", "3", "", "missing key" },
        { "ARCHIVE", "", "", "empty key" },
    };
    // A null and an empty QString compare equal, so these checks do not tell which of the two
    // GetVal returns.
    for (const auto& row : rows)
        EXPECT_EQ(ini.GetVal(u8(row.section), u8(row.key)), u8(row.expected)) << row.why;
}

TEST_F(IniTest, SectionListOfAFileWrittenByWindows)
{
    useWindowsFile();
    // Every line in file order, blank and comment lines left out, the line
    // without "=" and the second key of a name as they are; the second section
    // of the same name is not read.
    const QString expected = u8("Date=01.02.2003 10:11:12") + Nul + u8("Section=Лес") + Nul + u8("Name=ООО \"Сосна\"")
        + Nul + u8("City=\"  Москва  \"") + Nul + u8("Address='ул. Лесная, 5'") + Nul + u8("Phone=\"(495) 123-45-67")
        + Nul + u8("Fax=") + Nul + u8("E-Mail=info@sosna.example") + Nul + u8("WWW=http://sosna.example/?a=1&b=2") + Nul
        + u8("Message=Продаём доску = брус, дёшево") + Nul + u8("строка без знака равенства") + Nul
        + u8("Phone=второй телефон") + Nul;
    // The list keeps the quotes that GetVal takes off: City is "  Москва  " with its quotes here
    // and without them there. Blanks around key and value are dropped in both.
    EXPECT_EQ(ini.GetSection(u8(AdKey)), expected);
    EXPECT_EQ(ini.GetSection(u8("объявление")), u8("Телефон=111") + Nul);
    // An empty and a missing section both give an empty string, without even a single NUL.
    EXPECT_EQ(ini.GetSection(u8("Пустой")), QString());
    EXPECT_EQ(ini.GetSection(u8("Нет такого")), QString());
}

TEST_F(IniTest, SectionListIsCutAtTheBuffer)
{
    // One line "K=" and n letters: the list with its NULs is n + 3 characters,
    // the buffer 2048. At 2047 it fits; beyond that it is cut after 2046
    // characters and still comes back non-empty.
    const struct
    {
        int letters;
        // Length of the returned list, including the NUL that ends it.
        qsizetype size;
    } rows[] = { { 2044, 2047 }, { 2045, 2047 }, { 5000, 2047 } };
    for (const auto& row : rows) {
        const QString value(row.letters, QChar(0x044F)); // я
        // Each round writes the same key, so the value is replaced and the section still holds one
        // line.
        ASSERT_TRUE(ini.CreateSection(u8("Раздел"), QStringLiteral("K"), value));
        const QString list = ini.GetSection(u8("Раздел"));
        EXPECT_EQ(list.size(), row.size) << row.letters;
        // With 2044 letters "K=" and the value are 2046 characters, so first() takes them all.
        // With 2045 they are 2047, and the last letter is lost to make room for the NUL.
        EXPECT_EQ(list, (QStringLiteral("K=") + value).first(row.size - 1) + Nul) << row.letters;
    }
    // Many short lines: cut inside a line.
    for (int n = 1; n <= 300; ++n)
        ASSERT_TRUE(ini.CreateSection(u8("Много"), QStringLiteral("Key%1").arg(n), u8("значение")));
    // Keys 1 to 9 take 14 characters each with their NUL, 10 to 99 take 15 and those from 100 on
    // take 16. The first 99 lines fill 126 + 1350 = 1476 of the 2046 characters, 35 more bring it
    // to 2036, and the last ten hold "Key135=зна". The closing NUL therefore follows a partial
    // line.
    const QString list = ini.GetSection(u8("Много"));
    EXPECT_EQ(list.size(), 2047);
    EXPECT_TRUE(list.startsWith(u8("Key1=значение") + Nul + u8("Key2=значение") + Nul));
    EXPECT_TRUE(list.endsWith(Nul));
}

// ---------------------------------------------------------------------------
// Values come back whole.

TEST_F(IniTest, LongValuesComeBackWhole)
{
    // The phrase has 13 characters, so 300 is 23 whole phrases and one "П". The text thus ends in
    // a letter; a blank at the end would be trimmed on reading and the comparison would fail.
    const QString ad300 = QString(u8("Продаём лес. ")).repeated(24).first(300);
    QString ad10k;
    while (ad10k.size() < 10'000)
        ad10k += u8("Доска обрезная, брус, вагонка; доставка по области. ");
    ad10k.truncate(10'000);
    // The phrase has 52 characters: 192 of them make 9984, and the 16 left are "Доска обрезная, "
    // with its blank. Without this full stop the value would end in that blank and come back one
    // character short.
    ad10k.back() = u'.';
    ASSERT_EQ(ad300.size(), 300);

    ASSERT_TRUE(ini.CreateSection(u8(AdKey), QStringLiteral("Message"), ad300));
    ASSERT_TRUE(ini.CreateSection(u8(AdKey), QStringLiteral("Long"), ad10k));
    EXPECT_EQ(ini.GetVal(u8(AdKey), QStringLiteral("Message")), ad300);
    EXPECT_EQ(ini.GetVal(u8(AdKey), QStringLiteral("Long")), ad10k);
    // A value read and saved again keeps every character.
    ASSERT_TRUE(ini.CreateSection(u8(AdKey), QStringLiteral("Message"), ini.GetVal(u8(AdKey), QStringLiteral("Long"))));
    EXPECT_EQ(ini.GetVal(u8(AdKey), QStringLiteral("Message")), ad10k);
    // One byte per Cyrillic letter on disk.
    const qsizetype header = QByteArray("[01.02.2003 10:11:12]\r\n").size();
    // Both keys hold 10,000 characters by now, since the last write replaced the 300 in Message.
    // That makes 23 + 10 + 7 + 20,000 = 20,040 bytes. UTF-8 would need two bytes for each Cyrillic
    // letter, and a leftover of the old value would also show up in the size.
    EXPECT_EQ(QFileInfo(path).size(),
        header + QByteArray("Message=\r\n").size() + QByteArray("Long=\r\n").size() + 2 * 10'000);
}

// ---------------------------------------------------------------------------
// Writing: Windows-1251 bytes, CR LF lines, the rest of the file kept.

TEST_F(IniTest, WritesWindows1251BytesWithCrLf)
{
    // Makes sure that the next call has to create the file as well as the section and the key.
    ASSERT_FALSE(QFileInfo::exists(path));
    ASSERT_TRUE(ini.CreateSection(u8("Лес"), u8("Ключ"), u8("Ёлка")));
    // Л е с, К л ю ч, Ё л к а in Windows-1251.
    EXPECT_EQ(readBytes(path), QByteArray("[\xCB\xE5\xF1]\r\n\xCA\xEB\xFE\xF7=\xA8\xEB\xEA\xE0\r\n"));
    ASSERT_TRUE(ini.CreateSection(QStringLiteral("ARCHIVE"), QStringLiteral("1"), QString()));
    // The new section follows the last line directly, with no blank line between, and an empty
    // value still gets its "=".
    EXPECT_EQ(readBytes(path),
        QByteArray("[\xCB\xE5\xF1]\r\n\xCA\xEB\xFE\xF7=\xA8\xEB\xEA\xE0\r\n"
                   "[ARCHIVE]\r\n1=\r\n"));
    EXPECT_EQ(ini.GetVal(u8("ЛЕС"), u8("ключ")), u8("Ёлка"));
    // GetVal cannot show that the key exists with an empty value; the list checked next can,
    // because it contains the line "1=".
    EXPECT_EQ(ini.GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("1")), QString());
    EXPECT_EQ(ini.GetSection(QStringLiteral("ARCHIVE")), QStringLiteral("1=") + Nul);
}

// Each row runs one operation on a fresh copy of the Windows file and compares the whole file with
// a copy in which only the expected bytes were exchanged. Line endings, comments, duplicates and
// odd spacing elsewhere must therefore survive byte for byte.
TEST_F(IniTest, WritesChangeOnlyTheirLine)
{
    using Op = std::function<bool(cINI&)>;
    const auto create = [](const char* s, const char* k, const char* v) -> Op {
        // The copy captures three pointers, not the text. That holds because the arguments are
        // string literals or AdKey, which live as long as the program.
        return [=](cINI& i) { return i.CreateSection(u8(s), u8(k), u8(v)); };
    };
    const struct
    {
        const char* what;
        Op op;
        const char* from; // the bytes (as UTF-8 here) that the write replaces...
        const char* to; // ...by these; from == to: the file stays as it was
    } rows[] = {
        { "empty value replaced", create(AdKey, "Fax", "(495) 000"), "Fax=\r\n", "Fax=(495) 000\r\n" },
        { "key spelt as in the file, blanks dropped", create(AdKey, "name", "ЗАО \"Ель\""),
            "  Name  =   ООО \"Сосна\"   \r\n", "Name=ЗАО \"Ель\"\r\n" },
        { "first of two keys replaced", create(AdKey, "PHONE", "1"), "Phone=\"(495) 123-45-67\r\n", "Phone=1\r\n" },
        { "new key after the last key line, LF line kept", create("объявление", "Факс", "222"), "Телефон=111\n",
            "Телефон=111\nФакс=222\r\n" },
        { "new key before the blank line and the next section", create(AdKey, "New", "v"), "Phone=второй телефон\r\n",
            "Phone=второй телефон\r\nNew=v\r\n" },
        { "new key in an empty section", create("Пустой", "k", "v"), "[Пустой]\r\n", "[Пустой]\r\nk=v\r\n" },
        { "new key after a last line without line break", create("Последний", "Ещё", "1"), "Итог=без перевода строки",
            "Итог=без перевода строки\r\nЕщё=1\r\n" },
        { "new section at the end", create("Новый", "k", "v"), "Итог=без перевода строки",
            "Итог=без перевода строки\r\n[Новый]\r\nk=v\r\n" },
        { "same value: nothing written", create("ARCHIVE", "1", AdKey), "1=01.02.2003", "1=01.02.2003" },
        { "DeleteValue keeps key and =", [](cINI& i) { return i.DeleteValue(u8(AdKey), QStringLiteral("message")); },
            "Message=Продаём доску = брус, дёшево\r\n", "Message=\r\n" },
        { "DeleteKey removes the line", [](cINI& i) { return i.DeleteKey(u8(AdKey), QStringLiteral("WWW")); },
            "WWW=http://sosna.example/?a=1&b=2\r\n", "" },
        { "DeleteSection removes header and lines up to the next section",
            [](cINI& i) { return i.DeleteSection(u8("ОБЪЯВЛЕНИЕ")); }, "[Объявление]\nТелефон=111\n\r\n", "" },
        { "DeleteKey of a missing key", [](cINI& i) { return i.DeleteKey(u8(AdKey), QStringLiteral("Nothing")); }, "[",
            "[" },
        { "DeleteSection of a missing section", [](cINI& i) { return i.DeleteSection(QStringLiteral("Nothing")); }, "[",
            "[" },
    };
    for (const auto& row : rows) {
        // Writing the file anew makes the rows independent of each other, so they can be reordered
        // or added to freely.
        const QByteArray original = useWindowsFile();
        const QByteArray from = cp1251(row.from);
        const QByteArray to = cp1251(row.to);
        // Guards against a row that no longer matches the fixture: replace() would then change
        // nothing and the expected file would be wrong.
        ASSERT_TRUE(original.contains(from)) << row.what;
        QByteArray expected = original;
        if (from != to) {
            // QByteArray::replace exchanges every occurrence, so the text has to be unique or the
            // expected file would change in several places. Rows that expect no change skip this,
            // which lets them use a mere "[" that occurs many times.
            ASSERT_EQ(original.count(from), 1) << row.what;
            expected.replace(from, to);
        }
        // Success is expected from the rows that change nothing too: saving the same value, or
        // deleting a key or section that is not there.
        EXPECT_TRUE(row.op(ini)) << row.what;
        EXPECT_EQ(readBytes(path), expected) << row.what;
    }
}

TEST_F(IniTest, DeleteSectionRemovesTheFirstOfTwo)
{
    const QByteArray original = useWindowsFile();
    ASSERT_TRUE(ini.DeleteSection(u8(AdKey)));
    // The brackets matter, because the same date also stands in the file as a value in ARCHIVE.
    // indexOf finds the first header of that name, and the cut runs up to the next header, taking
    // blank and comment lines in between along.
    const qsizetype begin = original.indexOf('[' + cp1251(AdKey) + ']');
    const qsizetype end = original.indexOf(cp1251("[Объявление]"));
    EXPECT_EQ(readBytes(path), QByteArray(original).remove(begin, end - begin));
    // The second one is now the first.
    EXPECT_EQ(ini.GetVal(u8(AdKey), QStringLiteral("Extra")), u8("только во втором"));
}

// Three writes with different spellings must end in a single line that keeps the first spelling of
// both names and the last value. Ё and ё are included because they lie outside the continuous А to
// я range of Windows-1251 (Ё is A8), so shifting letters by a fixed offset would not match them.
TEST_F(IniTest, NamesDifferingInCaseNameTheSameSectionAndKey)
{
    ASSERT_TRUE(ini.CreateSection(u8("Объявление Ёж"), u8("Телефон"), QStringLiteral("1")));
    ASSERT_TRUE(ini.CreateSection(u8("ОБЪЯВЛЕНИЕ ёЖ"), u8("ТЕЛЕФОН"), QStringLiteral("2")));
    ASSERT_TRUE(ini.CreateSection(u8("объявление ЁЖ"), u8("телефон"), QStringLiteral("3")));
    EXPECT_EQ(readBytes(path), cp1251("[Объявление Ёж]\r\nТелефон=3\r\n"));
    EXPECT_EQ(ini.GetVal(u8("ОбЪяВлЕнИе ёж"), u8("тЕлЕфОн")), QStringLiteral("3"));
}

// Two accessors take turns on one path with no call to refresh either. Each read has to reflect
// what the other one just wrote or deleted, so an accessor must not answer from contents it
// remembered before that.
TEST_F(IniTest, AccessorsOnOneFileNeverDisagree)
{
    cINI other;
    other.setFilePath(path);
    ASSERT_TRUE(ini.CreateSection(QStringLiteral("ARCHIVE"), QStringLiteral("1"), u8("первое")));
    EXPECT_EQ(other.GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("1")), u8("первое"));
    ASSERT_TRUE(other.CreateSection(QStringLiteral("ARCHIVE"), QStringLiteral("1"), u8("второе")));
    EXPECT_EQ(ini.GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("1")), u8("второе"));
    ASSERT_TRUE(other.DeleteSection(QStringLiteral("ARCHIVE")));
    EXPECT_EQ(ini.GetSection(QStringLiteral("ARCHIVE")), QString());
}

// ---------------------------------------------------------------------------
// Writes that cannot happen, and bad files: no crash, the documented empty
// result or no effect, the file never damaged.

TEST_F(IniTest, TextTheFileCannotHoldIsRefused)
{
    const QByteArray original = useWindowsFile();
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
        const char* why;
    } rows[] = {
        { "ARCHIVE", "1", "Ёлка 🌲", "character outside Windows-1251" },
        { "ARCHIVE", "1", "€ ok, but 中文 not", "CJK characters" },
        { "ARCHIVE", "1", "two\r\nlines", "line break in the value" },
        { "ARCHIVE", "1", "line\nbreak", "LF in the value" },
        { "ARCHIVE", "a=b", "v", "= in the key" },
        { "ARCHIVE", "", "v", "empty key" },
        { "ARCHIVE", ";x", "v", "key that reads as a comment" },
        { "ARCHIVE", "[x]", "v", "key that reads as a section" },
        { "", "k", "v", "empty section" },
        { "   ", "k", "v", "blank section" },
        { "A\nB", "k", "v", "line break in the section" },
        { "Ёлка 🌲", "k", "v", "section outside Windows-1251" },
    };
    // A refused write must leave all bytes alone, and must not store a substitute such as "?" for
    // a character that does not fit. The euro sign does exist in Windows-1251, so the row that
    // contains it is refused for its Chinese characters.
    for (const auto& row : rows) {
        EXPECT_FALSE(ini.CreateSection(u8(row.section), u8(row.key), u8(row.value))) << row.why;
        EXPECT_EQ(readBytes(path), original) << row.why;
    }
    EXPECT_EQ(ini.GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("1")), u8(AdKey));
}

TEST_F(IniTest, MissingFileOrFolder)
{
    // Reading a missing file: empty, and the file is not created.
    EXPECT_EQ(ini.GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("1")), QString());
    EXPECT_EQ(ini.GetSection(QStringLiteral("ARCHIVE")), QString());
    EXPECT_TRUE(ini.DeleteSection(QStringLiteral("ARCHIVE"))); // nothing to delete
    EXPECT_FALSE(QFileInfo::exists(path));

    // A folder that does not exist: reads empty, writes fail, nothing created.
    const QString missing = dir.filePath(QStringLiteral("no such folder"));
    // Only the last part, Messages.ini, may be created by a write. The missing folder above it is
    // not, which the check on the folder shows.
    ini.setFilePath(missing + QStringLiteral("/Messages.ini"));
    EXPECT_EQ(ini.GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("1")), QString());
    EXPECT_FALSE(ini.CreateSection(QStringLiteral("ARCHIVE"), QStringLiteral("1"), QString()));
    EXPECT_FALSE(QFileInfo::exists(missing));

    // No path at all.
    ini.setFilePath(QString());
    EXPECT_EQ(ini.GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("1")), QString());
    EXPECT_FALSE(ini.CreateSection(QStringLiteral("ARCHIVE"), QStringLiteral("1"), QString()));
    // The test folder is still empty after all of this, so the failed writes left no file behind
    // under another name either.
    EXPECT_EQ(entries(dir.path()), QStringList());
}

// Replacing a file by renaming another over it needs write permission on the folder only, so the
// file's own permission has to be respected separately. The test also runs for the superuser, who
// can open a read-only file for writing, so the refusal cannot depend on that open failing.
TEST_F(IniTest, ReadOnlyFileIsLeftAlone)
{
    const QByteArray original = useWindowsFile();
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    EXPECT_FALSE(ini.CreateSection(QStringLiteral("ARCHIVE"), QStringLiteral("1"), u8("новое")));
    EXPECT_FALSE(ini.CreateSection(QStringLiteral("Новый"), QStringLiteral("k"), u8("v")));
    EXPECT_FALSE(ini.DeleteSection(QStringLiteral("ARCHIVE")));
    EXPECT_FALSE(ini.DeleteKey(QStringLiteral("ARCHIVE"), QStringLiteral("1")));
    EXPECT_FALSE(ini.DeleteValue(QStringLiteral("ARCHIVE"), QStringLiteral("1")));
    EXPECT_EQ(readBytes(path), original);
    EXPECT_EQ(ini.GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("1")), u8(AdKey));
    // The file is the only entry, so the five refused operations left no temporary file next to
    // it.
    EXPECT_EQ(entries(dir.path()), QStringList { QStringLiteral("Messages.ini") });
}

// Here the file stays writable and only its folder is closed to new entries. The write is still
// expected to fail, so a save must not fall back to overwriting the file in place.
TEST_F(IniTest, ReadOnlyFolderIsLeftAlone)
{
    if (runningAsRoot())
        GTEST_SKIP() << "folder permissions do not stop the superuser";
    const QByteArray original = useWindowsFile();
    const auto folderPermissions = QFile::permissions(dir.path());
    // The execute bit stays set because looking up a file inside a folder needs it; without it the
    // read below would fail as well.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(ini.CreateSection(QStringLiteral("ARCHIVE"), QStringLiteral("1"), u8("новое")));
    EXPECT_EQ(ini.GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("1")), u8(AdKey));
    // The folder has to be writable again before the temporary directory can delete the file in
    // it. The checks before this line are EXPECT, so a failed one does not skip the restoring.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), folderPermissions));
    EXPECT_EQ(readBytes(path), original);
    EXPECT_EQ(entries(dir.path()), QStringList { QStringLiteral("Messages.ini") });
}

TEST_F(IniTest, UnreadableFileIsNeitherReadNorReplaced)
{
    // A folder where the file should be: cannot be read, cannot be replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Messages.ini")));
    EXPECT_EQ(ini.GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("1")), QString());
    EXPECT_EQ(ini.GetSection(QStringLiteral("ARCHIVE")), QString());
    EXPECT_FALSE(ini.CreateSection(QStringLiteral("ARCHIVE"), QStringLiteral("1"), QString()));
    EXPECT_TRUE(QFileInfo(path).isDir());
    // The name has to be free again before the pipe can be made under it.
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("Messages.ini")));

    // Something that is not a plain file (a pipe): never replaced by a write.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    // Opening a pipe for reading normally blocks until something opens it for writing. Reading
    // therefore has to find out that this is no plain file before such an open, or the test would
    // hang here instead of failing.
    EXPECT_EQ(ini.GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("1")), QString());
    EXPECT_FALSE(ini.CreateSection(QStringLiteral("ARCHIVE"), QStringLiteral("1"), QString()));
    EXPECT_EQ(QFileInfo(path).isFile(), false);
    EXPECT_TRUE(QFileInfo(path).exists());
    ASSERT_TRUE(QFile::remove(path));

    // A plain return, not a skip: the folder and the pipe have been checked by now, and the test
    // should count as passed for those.
    if (runningAsRoot())
        return; // read permission does not stop the superuser
    // A file without read permission: reads empty, and a write must not
    // replace the contents it could not see.
    const QByteArray original = useWindowsFile();
    // The file can be written but not read. Code that took unreadable for empty would save a file
    // holding nothing but the new section and key, and all other contents would be gone.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    EXPECT_EQ(ini.GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("1")), QString());
    EXPECT_FALSE(ini.CreateSection(QStringLiteral("ARCHIVE"), QStringLiteral("1"), QString()));
    // Reading is allowed again so that the bytes can be compared.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(readBytes(path), original);
}

TEST_F(IniTest, GarbageBytes)
{
    QByteArray garbage(64 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(20030201);
    for (char& c : garbage)
        c = char(random.bounded(256));
    writeBytes(path, garbage);
    // Whatever it reads, it reads without harm, and a write keeps every byte
    // that was there.
    (void)ini.GetVal(QStringLiteral("ARCHIVE"), QStringLiteral("1"));
    (void)ini.GetSection(QStringLiteral("ARCHIVE"));
    ASSERT_TRUE(ini.CreateSection(u8("Новый раздел"), QStringLiteral("k"), u8("значение")));
    // Only the beginning is compared, since the new section goes to the end, and whether a line
    // break must come before it depends on the last random bytes.
    EXPECT_TRUE(readBytes(path).startsWith(garbage));
    EXPECT_EQ(ini.GetVal(u8("новый РАЗДЕЛ"), QStringLiteral("K")), u8("значение"));
}

TEST_F(IniTest, NulInTheFile)
{
    // The length is given because the constructor would otherwise stop at the first NUL and keep
    // only "[S]", the line break and "A=x". The lines count 5 + 7 + 5 + 3 + 5 + 5 = 30 bytes; it
    // must be adjusted when the text changes.
    const QByteArray bytes("[S]\r\nA=x\0y\r\nB=2\r\n\0\r\n[T]\r\nC=3\r\n", 30);
    writeBytes(path, bytes);
    // A NUL ends the value; the lines after it read as usual.
    EXPECT_EQ(ini.GetVal(QStringLiteral("S"), QStringLiteral("A")), QStringLiteral("x"));
    EXPECT_EQ(ini.GetVal(QStringLiteral("S"), QStringLiteral("B")), QStringLiteral("2"));
    EXPECT_EQ(ini.GetVal(QStringLiteral("T"), QStringLiteral("C")), QStringLiteral("3"));
    ASSERT_TRUE(ini.CreateSection(QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("4")));
    // The "y" behind the NUL cannot be read through GetVal but must still be in the file after a
    // write to another section. Only 3 became 4, so the length is still 30.
    EXPECT_EQ(readBytes(path), QByteArray("[S]\r\nA=x\0y\r\nB=2\r\n\0\r\n[T]\r\nC=4\r\n", 30));
}

TEST_F(IniTest, TenMegabyteLine)
{
    const qsizetype size = 10 * 1024 * 1024;
    // A 10 MB value between two ordinary keys.
    const QByteArray big(size, '\xFF'); // я
    writeBytes(path, "[S]\r\nBefore=1\r\nBig=" + big + "\r\nAfter=2\r\n");
    // The byte FF is я in Windows-1251, so 10,485,760 bytes become as many characters. Values have
    // no length limit, unlike the section list checked below.
    EXPECT_EQ(ini.GetVal(QStringLiteral("S"), QStringLiteral("Big")), QString(size, QChar(0x044F)));
    EXPECT_EQ(ini.GetVal(QStringLiteral("S"), QStringLiteral("After")), QStringLiteral("2"));
    // "Before=1" and its NUL take 9 characters and "Big=" 4, which leaves 2033 letters of the big
    // value before the closing NUL. After no longer appears in the list, though GetVal just found
    // it.
    EXPECT_EQ(ini.GetSection(QStringLiteral("S")).size(), 2047);
    ASSERT_TRUE(ini.CreateSection(QStringLiteral("S"), QStringLiteral("After"), QStringLiteral("3")));
    EXPECT_EQ(readBytes(path), "[S]\r\nBefore=1\r\nBig=" + big + "\r\nAfter=3\r\n");

    // A file that is one 10 MB line without any line break.
    writeBytes(path, big);
    // The line has neither a section above it nor "=", so there is nothing to find.
    EXPECT_EQ(ini.GetVal(QStringLiteral("S"), QStringLiteral("Big")), QString());
    ASSERT_TRUE(ini.CreateSection(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
    // The long line had no line break, so one is added before the new header; otherwise "[S]"
    // would become part of that line and not be read as a section.
    EXPECT_EQ(readBytes(path), big + "\r\n[S]\r\nk=v\r\n");
}

} // namespace
