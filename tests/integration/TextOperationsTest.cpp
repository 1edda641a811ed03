#include "integration/TextOperations.h"

#include <gtest/gtest.h>

using namespace nivaro;

TEST(TextOperations, FindFirstAndLastCountFromOneIgnoringCase)
{
    const struct {
        const char16_t* text;
        const char16_t* pattern;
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
    const struct {
        qsizetype at;
        bool done;
        const char16_t* tail;
        const char16_t* head;
    } rows[] = {
        { 1, true, u"abcdef", u"a" },
        { 3, true, u"cdef", u"abc" },
        { 6, true, u"f", u"abcdef" },
        { 7, true, u"", u"abcdef" },
        { 100, true, u"", u"abcdef" },
        { 0, true, u"abcdef", u"" },     // a head of 0 is empty; a tail from 0 fails
        { -1, false, u"abcdef", u"abcdef" },
    };
    for (const auto& row : rows) {
        QString tail = QStringLiteral("abcdef");
        QString head = tail;
        EXPECT_EQ(text::keepTailFrom(tail, row.at), row.done && row.at >= 1) << row.at;
        EXPECT_EQ(text::keepHeadOf(head, row.at), row.done) << row.at;
        EXPECT_EQ(tail, QStringView(row.tail).toString()) << row.at;
        EXPECT_EQ(head, QStringView(row.head).toString()) << row.at;
    }
}

TEST(TextOperations, TailAsOwnStringMatchesTailInPlace)
{
    const QString text = QStringLiteral("abcdef");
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
    EXPECT_EQ(text::tailFrom(text, 7), QString());
    EXPECT_FALSE(text::tailFrom(text, 0).has_value());
}

TEST(TextOperations, ReplaceAllIgnoresCaseLeftToRight)
{
    EXPECT_EQ(text::replaceAll(QStringLiteral("a<HR>b<hr>c<Hr>"), u"<HR>", u"<br>"),
              QStringLiteral("a<br>b<br>c<br>"));
    EXPECT_EQ(text::replaceAll(QStringLiteral("#E1F2FD #e1f2fd"), u"#e1f2fd", u"white"),
              QStringLiteral("white white"));
    // Replacements are not searched again.
    EXPECT_EQ(text::replaceAll(QStringLiteral("aaa"), u"aa", u"a"), QStringLiteral("aa"));
    EXPECT_EQ(text::replaceAll(QStringLiteral("x"), u"", u"y"), QStringLiteral("x"));
}
