/*
 * Checks the text helpers that cut and replace markup, each through a table of small inputs.
 * Positions count from one and 0 means not found, so a search result can be passed on to the tail
 * and head cuts, which refuse values below their range. The variants that work in place and those
 * that return a new string are compared with each other, and replacement is also compared with
 * Qt's own.
 */
#include "integration/TextOperations.h"

#include <gtest/gtest.h>

using namespace nivaro;

TEST(TextOperations, FindFirstAndLastCountFromOneIgnoringCase)
{
    const struct
    {
        const char16_t* text;
        const char16_t* pattern;
        // In the first row the second tag starts after four characters of tag and one letter, so
        // the last match is at 6. A single match gives the same number for both searches.
        qsizetype first;
        qsizetype last;
    } rows[] = {
        { u"<hr>a<HR>b", u"<HR>", 1, 6 },
        { u"abc", u"<HR>", 0, 0 },
        { u"", u"x", 0, 0 },
        { u"x", u"xy", 0, 0 },
        { u"Привет ПРИВЕТ", u"привет", 1, 8 },
        { u"</b></font>..</B></FONT>", u"</B></FONT>", 1, 14 },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(text::findFirst(row.text, row.pattern), row.first) << QStringView(row.text).toString().toStdString();
        EXPECT_EQ(text::findLast(row.text, row.pattern), row.last) << QStringView(row.text).toString().toStdString();
    }
}

TEST(TextOperations, TailAndHeadFailOnlyBelowTheirRange)
{
    const struct
    {
        qsizetype at;
        // Whether the head cut succeeds; the tail cut also needs a position of at least 1. Past
        // the end both succeed: at 100 the tail is empty and the head is the whole text.
        bool done;
        const char16_t* tail;
        const char16_t* head;
    } rows[] = {
        { 1, true, u"abcdef", u"a" },
        { 3, true, u"cdef", u"abc" },
        { 6, true, u"f", u"abcdef" },
        { 7, true, u"", u"abcdef" },
        { 100, true, u"", u"abcdef" },
        { 0, true, u"abcdef", u"" }, // a head of 0 is empty; a tail from 0 fails
        { -1, false, u"abcdef", u"abcdef" },
    };
    for (const auto& row : rows) {
        QString tail = QStringLiteral("abcdef");
        QString head = tail;
        EXPECT_EQ(text::keepTailFrom(tail, row.at), row.done && row.at >= 1) << row.at;
        EXPECT_EQ(text::keepHeadOf(head, row.at), row.done) << row.at;
        // Checked for refused positions as well: a failed cut must leave its text as it was, which
        // is why the rows for 0 and -1 expect the full tail.
        EXPECT_EQ(tail, QStringView(row.tail).toString()) << row.at;
        EXPECT_EQ(head, QStringView(row.head).toString()) << row.at;
    }
}

TEST(TextOperations, TailAsOwnStringMatchesTailInPlace)
{
    const QString text = QStringLiteral("abcdef");
    // Covers both sides of each limit for six characters: 0 is refused, 6 leaves one character, 7
    // leaves none.
    for (qsizetype at : { -1, 0, 1, 3, 6, 7, 100 }) {
        QString inPlace = text;
        const bool done = text::keepTailFrom(inPlace, at);
        const std::optional<QString> own = text::tailFrom(text, at);
        EXPECT_EQ(own.has_value(), done) << at;
        if (own) {
            EXPECT_EQ(*own, inPlace) << at;
        }
    }
    EXPECT_EQ(text::tailFrom(text, 3), QStringLiteral("cdef"));
    // One past the end is a valid cut with an empty result, unlike 0 below, which gives no value.
    EXPECT_EQ(text::tailFrom(text, 7), QString());
    EXPECT_FALSE(text::tailFrom(text, 0).has_value());
}

TEST(TextOperations, ReplaceAllIgnoresCaseLeftToRight)
{
    struct Case
    {
        QString text;
        QStringView pattern;
        QStringView replacement;
        QString expected;
    };
    // In "aaa" the first two letters become one and the search goes on behind them, so the result
    // is "aa"; searching the replacement again would shrink it to "a". An empty pattern changes
    // nothing.
    const Case cases[] = {
        { QStringLiteral("a<HR>b<hr>c<Hr>"), u"<HR>", u"<br>", QStringLiteral("a<br>b<br>c<br>") },
        { QStringLiteral("#E1F2FD #e1f2fd"), u"#e1f2fd", u"white", QStringLiteral("white white") },
        { QStringLiteral("<td bgcolor=#e1f2fd>1</td><td bgcolor=#E1F2FD>2</td>"), u"#e1f2fd", u"white",
            QStringLiteral("<td bgcolor=white>1</td><td bgcolor=white>2</td>") },
        // Replacements are not searched again.
        { QStringLiteral("aaa"), u"aa", u"a", QStringLiteral("aa") },
        { QStringLiteral("xabab"), u"ab", u"", QStringLiteral("x") },
        { QStringLiteral("98%\" 98%\""), u"98%\"", u"85%\" bgcolor=white align=center",
            QStringLiteral("85%\" bgcolor=white align=center 85%\" bgcolor=white align=center") },
        { QStringLiteral("x"), u"", u"y", QStringLiteral("x") },
        { QStringLiteral("nothing here"), u"<hr>", u"<br>", QStringLiteral("nothing here") },
    };
    for (const Case& c : cases) {
        // Shared text is copied, text of its own is changed where it lies.
        EXPECT_EQ(text::replaceAll(c.text, c.pattern, c.replacement), c.expected) << qPrintable(c.text);
        // Built from the characters, which makes a deep copy with no other owner; once moved in,
        // it can be changed in place. The call above passes a string that shares its data with the
        // row.
        QString own(c.text.constData(), c.text.size());
        const QString kept = c.text;
        EXPECT_EQ(text::replaceAll(std::move(own), c.pattern, c.replacement), c.expected) << qPrintable(c.text);
        EXPECT_EQ(kept, c.text);
    }
    // The same matches as Qt's own case-insensitive replace, whichever way the
    // pattern is searched for (by its first character, or by a matcher when
    // it starts with a letter), also where case folding goes beyond ASCII
    // (KELVIN SIGN folds to "k", LONG S to "s").
    const struct
    {
        QString text;
        QStringView pattern;
    } qtCases[] = {
        { QStringLiteral("x<h"), u"<HR>" },
        { QStringLiteral("<<hr><HR<hR>"), u"<HR>" },
        { QStringLiteral(u"<K> <k> <K>"), u"<k>" },
        { QStringLiteral(u"<ſ> <s> <S>"), u"<S>" },
        { QStringLiteral(u"Ka ka Ka"), u"KA" },
        { QStringLiteral("98%\"98%98%\""), u"98%\"" },
    };
    for (const auto& c : qtCases) {
        // Qt's result is the expected value here, so the rows need no hand-written answer for the
        // folding cases.
        QString byQt = c.text;
        byQt.replace(c.pattern.toString(), QStringLiteral("_"), Qt::CaseInsensitive);
        EXPECT_EQ(text::replaceAll(c.text, c.pattern, u"_"), byQt) << qPrintable(c.text);
    }
    // A string shared with another one leaves the other as it was.
    QString page = QStringLiteral("<hr>a<hr>").repeated(2);
    // Shares its data with page. The replacement is shorter than the pattern and would fit in the
    // same buffer, so writing there without detaching would show up in this copy.
    const QString copy = page;
    EXPECT_EQ(text::replaceAll(page, u"<HR>", u"<p>"), QStringLiteral("<p>a<p><p>a<p>"));
    EXPECT_EQ(copy, QStringLiteral("<hr>a<hr><hr>a<hr>"));
}
