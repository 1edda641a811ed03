// Saved pages decoded as a browser decodes them: which encoding a label
// names, what its bytes read as, and how a page's own declaration is found.

#include "integration/PageDecoding.h"

#include <gtest/gtest.h>

using namespace nivaro;

namespace {

struct LabelCase
{
    const char* label;
    QByteArray bytes;
    QString text;
};

void PrintTo(const LabelCase& c, std::ostream* os)
{
    *os << '"' << c.label << '"';
}

class EncodingLabel : public ::testing::TestWithParam<LabelCase>
{
};

// Resolves the label to an encoding name, then decodes with that name. The name itself is not
// compared, only printed on failure; what counts is how the bytes read.
TEST_P(EncodingLabel, ReadsItsBytesAsTheWebDoes)
{
    const LabelCase& c = GetParam();
    const QString encoding = encodingForLabel(c.label);
    // An empty name stands for an unknown label, and there would be nothing to decode with.
    ASSERT_FALSE(encoding.isEmpty());
    EXPECT_EQ(decodeAs(c.bytes, encoding), c.text) << encoding.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, EncodingLabel,
    ::testing::Values(
        // Chinese labels name GBK, read with the GB18030 decoder.
        LabelCase { "gb2312", "\x81\x40", QStringLiteral("丂") },
        LabelCase { "GBK", "\x81\x40\x80", QStringLiteral("丂€") },
        LabelCase { "x-gbk", "\x81\x80\x80", QStringLiteral("亐€") },
        LabelCase { "chinese", "\xD6\xD0", QStringLiteral("中") },
        LabelCase { "gb18030", QByteArray("\x81\x30\x81\x30", 4), QString(QChar(0x80)) },
        // A four-byte run cut short is an error of its lead byte alone, the
        // rest read afresh: the lone 0x80 after it is still the euro sign.
        LabelCase { "gb18030", QByteArray("\x81\x30\x41\x80", 4), QStringLiteral("\uFFFD0A€") },
        LabelCase { "gbk", QByteArray("\x81\x30\x81\x41\x80", 5), QStringLiteral("\uFFFD0丄€") },
        // Pairs that GB18030's latest edition moved out of the private-use
        // area stay there, as the window's engine shows them.
        LabelCase { "gb18030", "\xA6\xD9\xA6\xF3\xFE\x59\xFE\xA0", QStringLiteral("\uE78D\uE796\uE81E\uE864") },
        // A lead byte before an ASCII byte that no pair takes: the ASCII byte stands.
        LabelCase { "gb18030", QByteArray("\x81\x20\x80", 3), QStringLiteral("\uFFFD €") },
        // Latin-1 and ASCII labels name windows-1252, whose 0x80-0x9F are letters and punctuation.
        LabelCase { " ISO-8859-1\t", "\x80\xE9", QStringLiteral("€é") },
        LabelCase { "latin1", "\x93\x94", QStringLiteral("“”") }, LabelCase { "ascii", "\x80", QStringLiteral("€") },
        LabelCase { "US-ASCII", "\x9F", QStringLiteral("Ÿ") },
        LabelCase { "windows-1252", "\x81", QString(QChar(0x81)) },
        LabelCase { "iso-8859-9", "\xDD\xFD\x80", QStringLiteral("İı€") },
        LabelCase { "tis-620", "\xA1\x80", QStringLiteral("ก€") },
        // Cyrillic.
        LabelCase { "cp1251", "\xC0\xFF", QStringLiteral("Ая") },
        LabelCase { "koi8", "\xC4\xCF\xD3\xCB\xC1", QStringLiteral("доска") },
        LabelCase { "koi8-ru", "\xAE\xA4", QStringLiteral("ўє") },
        LabelCase { "866", "\x80\xA0", QStringLiteral("Аа") },
        LabelCase { "cyrillic", "\xB0\xD0", QStringLiteral("Аа") },
        LabelCase { "x-mac-ukrainian", "\x80\xFF", QStringLiteral("А€") },
        // Other single-byte encodings.
        LabelCase { "latin2", "\xA1\xB1", QStringLiteral("Ąą") },
        LabelCase { "iso-8859-16", "\xAA\xBA\xA4", QStringLiteral("Șș€") },
        LabelCase { "greek", "\xC1", QStringLiteral("Α") }, LabelCase { "arabic", "\xC7", QStringLiteral("ا") },
        LabelCase { "logical", "\xE0", QStringLiteral("א") }, LabelCase { "mac", "\x80", QStringLiteral("Ä") },
        // East Asian multi-byte encodings.
        LabelCase { "sjis", "\x82\xA0", QStringLiteral("あ") },
        LabelCase { "shift_jis", "\x80\xB1\xA0", QStringLiteral("\u0080ｱ\uFFFD") },
        LabelCase { "ms932", "\x82\xA1\xFD", QStringLiteral("ぃ\uFFFD") },
        LabelCase { "x-euc-jp", "\xA4\xA2", QStringLiteral("あ") },
        LabelCase { "csiso2022jp", "\x1B$B$\"\x1B(B", QStringLiteral("あ") },
        LabelCase { "ks_c_5601-1987", "\xB0\xA1\x81\x41", QStringLiteral("가갂") },
        LabelCase { "big5", "\xA4\x40", QStringLiteral("一") },
        LabelCase { "big5-hkscs", "\x88\x62\x88\xA5\x87\x40", QStringLiteral("\u00CA\u0304\u00EA\u030C\u43F0") },
        // Unicode.
        LabelCase { "unicode-1-1-utf-8", "\xD0\xBB", QStringLiteral("л") },
        LabelCase { "utf-16", QByteArray("\x3F\x04", 2), QStringLiteral("п") },
        LabelCase { "utf-16be", QByteArray("\x04\x3F", 2), QStringLiteral("п") },
        // The replacement encoding reads anything as one replacement character.
        LabelCase { "hz-gb-2312", "abc", QString(QChar::ReplacementCharacter) },
        LabelCase { "x-user-defined", "A\x80\xFF", QStringLiteral("A") + QChar(0xF780) + QChar(0xF7FF) }));

// Near misses must not be repaired: "cp1251" is a label but "cp-1251" is not, and a trailing
// letter or an inner space spoils a match. Only letter case and surrounding blanks are forgiven,
// as the table above shows.
TEST(EncodingLabels, UnknownLabelsNameNoEncoding)
{
    for (const char* label : { "", "utf-7", "koi8-x", "windows-1251x", "latin 1", "cp-1251" })
        EXPECT_TRUE(encodingForLabel(label).isEmpty()) << '"' << label << '"';
}

struct PageCase
{
    const char* what;
    // A literal converts only up to its first zero byte, so the UTF-16 row passes its length
    // explicitly.
    QByteArray bytes;
    // Compared with exact case, so it must be the encoding's own name, such as "KOI8-R", and not
    // the label written in the page.
    const char* encoding;
};

void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.what;
}

class PageDeclaration : public ::testing::TestWithParam<PageCase>
{
};

// Works on the undecoded bytes, since the encoding has to be known before there is any text to
// parse.
TEST_P(PageDeclaration, IsFoundAsABrowserFindsIt)
{
    const PageCase& c = GetParam();
    EXPECT_EQ(pageEncoding(c.bytes), QString::fromLatin1(c.encoding));
}

// The 2000 filler bytes push whatever follows beyond the first 1024, while the page is still in
// its head.
const QByteArray LongTitle = "<title>" + QByteArray(2000, 'x') + "</title>";
// Has the same filler but inside an open body, where a late meta tag no longer counts.
const QByteArray LongText = "<body><p>" + QByteArray(2000, 'x') + "</p>";

INSTANTIATE_TEST_SUITE_P(Table, PageDeclaration,
    ::testing::Values(
        PageCase { "a byte order mark wins over the meta tag", "\xEF\xBB\xBF<meta charset=windows-1251>", "UTF-8" },
        PageCase { "a UTF-16 byte order mark", QByteArray("\xFF\xFE<\0", 4), "UTF-16LE" },
        PageCase { "meta charset", "<html><head><meta charset=\"gb2312\">", "GBK" },
        PageCase {
            "meta charset in capitals, quoted with spaces", "<META CHARSET=' WINDOWS-1251 '>\xC0", "windows-1251" },
        PageCase { "http-equiv Content-Type",
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">", "KOI8-R" },
        PageCase {
            "content without http-equiv declares nothing", "<meta content=\"text/html; charset=koi8-r\">", "UTF-8" },
        PageCase { "a UTF-16 declaration means UTF-8", "<meta charset=utf-16>", "UTF-8" },
        PageCase { "x-user-defined declared means windows-1252", "<meta charset=x-user-defined>", "windows-1252" },
        PageCase { "an unknown label is passed over for the next meta tag", "<meta charset=bogus><meta charset=latin1>",
            "windows-1252" },
        PageCase { "an unknown label alone: UTF-8 text stays UTF-8",
            "<meta charset=bogus><p>\xD0\x9B\xD0\xB5\xD1\x81</p>", "UTF-8" },
        PageCase { "an unknown label alone: other bytes read as the Russian default",
            "<meta charset=bogus><p>\xCB\xE5\xF1</p>", "windows-1251" },
        PageCase { "an unknown charset attribute is not made up for by content",
            "<meta charset=bogus http-equiv=content-type content=\"text/html; charset=koi8-r\">"
            "<p>\xCB\xE5\xF1</p>",
            "windows-1251" },
        PageCase { "a meta tag in a comment is not read", "<!-- <meta charset=koi8-r> --><p>\xCB\xE5\xF1</p>",
            "windows-1251" },
        PageCase { "a meta tag in an attribute value is not read", "<div title=\"<meta charset=koi8-r>\">", "UTF-8" },
        PageCase {
            "past 1024 bytes, a meta tag still counts in the head", LongTitle + "<meta charset=koi8-r>", "KOI8-R" },
        PageCase { "past 1024 bytes, not once the body has begun",
            LongText + "<meta charset=koi8-r><p>\xCB\xE5\xF1</p>", "windows-1251" }));

TEST(DecodePage, ReadsThePageInItsEncodingWithoutTheMark)
{
    EXPECT_EQ(decodePage("<meta charset=gb2312>\x81\x40"), QStringLiteral("<meta charset=gb2312>丂"));
    EXPECT_EQ(decodePage("<meta charset=iso-8859-1>\x80"), QStringLiteral("<meta charset=iso-8859-1>€"));
    EXPECT_EQ(decodePage("\xEF\xBB\xBF<p>\xD0\x9B\xD0\xB5\xD1\x81</p>"), QStringLiteral("<p>Лес</p>"));
    EXPECT_EQ(decodePage(QByteArray("\xFE\xFF\0<\0p\0>", 8)), QStringLiteral("<p>"));
    EXPECT_EQ(decodePage("<p>\xCB\xE5\xF1</p>"), QStringLiteral("<p>Лес</p>"));
    // A surrogate without its pair in UTF-16 is read as U+FFFD, as browsers
    // read it, not passed on to pair with what follows; a pair stays.
    EXPECT_EQ(decodePage(QByteArray("\xFF\xFE<\0\x00\xD8p\0", 8)), QStringLiteral("<\uFFFDp"));
    EXPECT_EQ(decodePage(QByteArray("\xFE\xFF\xDC\x00\0x", 6)), QStringLiteral("\uFFFDx"));
    EXPECT_EQ(decodePage(QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6)), QString::fromUtf8("\xF0\x9F\x98\x80"));
}

// A page whose text is its own bytes goes to the parser undecoded: only when
// decoding would change nothing but drop the byte order mark.
TEST(Utf8TextStart, OnlyValidUtf8PagesAreTheirOwnText)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        qsizetype start;
    };
    const Case cases[] = {
        { "undeclared, valid", "<p>\xD0\x9B\xD0\xB5\xD1\x81</p>", 0 },
        { "declared, valid", "<meta charset=utf-8><p>\xD0\x9B</p>", 0 },
        { "byte order mark", "\xEF\xBB\xBF<p>\xD0\x9B</p>", 3 },
        { "declared, a stray byte", "<meta charset=utf-8><p>\xD0\x9B\xCB</p>", -1 },
        { "mark, a stray byte", "\xEF\xBB\xBF<p>\xFF</p>", -1 },
        { "encoded surrogate", "<meta charset=utf-8>\xED\xA0\x80", -1 },
        { "windows-1251 by default", "<p>\xCB\xE5\xF1</p>", -1 },
        { "declared windows-1251, ASCII bytes", "<meta charset=windows-1251><p>x</p>", -1 },
        { "UTF-16 mark", QByteArray("\xFF\xFE<\0p\0", 6), -1 },
        { "three and four bytes",
            "<meta charset=utf-8><p>\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", 0 },
        { "overlong two bytes", "<meta charset=utf-8><p>\xC1\xBF", -1 },
        { "overlong three bytes", "<meta charset=utf-8><p>\xE0\x9F\xBF", -1 },
        { "overlong four bytes", "<meta charset=utf-8><p>\xF0\x8F\xBF\xBF", -1 },
        { "past U+10FFFF", "<meta charset=utf-8><p>\xF4\x90\x80\x80", -1 },
        { "no such lead byte", "<meta charset=utf-8><p>\xF5\x80\x80\x80", -1 },
        { "a continuation byte alone", "<meta charset=utf-8><p>\x80", -1 },
        { "cut at the end", "<meta charset=utf-8><p>\xE2\x82", -1 },
        { "a lead byte before ASCII", "<meta charset=utf-8><p>\xD0<", -1 },
    };
    for (const Case& c : cases) {
        const qsizetype start = utf8TextStart(c.bytes);
        EXPECT_EQ(start, c.start) << c.what;
        if (start >= 0) {
            EXPECT_EQ(decodePage(c.bytes), QString::fromUtf8(c.bytes.sliced(start))) << c.what;
        }
    }
}

// Runs of ASCII and of two-byte sequences are checked in blocks: a sequence
// that is not well formed is found wherever it stands after such a run (and
// at every alignment), and a well-formed one there is kept.
TEST(Utf8TextStart, AFaultAnywhereAfterRunsOfAsciiOrLetters)
{
    struct Ending
    {
        const char* bytes;
        bool wellFormed;
    };
    const Ending endings[] = {
        { "\xD0\x9B", true },
        { "\xE2\x82\xAC", true },
        { "\xF0\x9F\x98\x80", true },
        { "\xCB", false },
        { "\x80", false },
        { "\xC1\xBF", false },
        { "\xD0\x9B\x9B", false },
        { "\xE2\x82", false },
        { "\xED\xA0\x80", false },
    };
    for (const char* unit : { "a", "\xD0\xB6", "a\xD0\xB6" }) {
        for (int units = 0; units < 24; ++units) {
            const QByteArray run = QByteArray("<meta charset=utf-8>") + QByteArray(unit).repeated(units);
            for (const Ending& ending : endings) {
                for (const char* tail : { "", "b", "bcdefghijklmnopqrstu",
                         "\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6" }) {
                    EXPECT_EQ(utf8TextStart(run + ending.bytes + tail), ending.wellFormed ? 0 : -1)
                        << unit << " x" << units << ", " << QByteArray(ending.bytes).toHex().constData() << ", "
                        << tail;
                }
            }
        }
    }
}

} // namespace
