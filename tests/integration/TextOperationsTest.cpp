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
    const QString text = QStringLiteral("abcdef");
    EXPECT_EQ(text::tailFrom(text, 1), text);
    EXPECT_EQ(text::tailFrom(text, 3), QStringLiteral("cdef"));
    EXPECT_EQ(text::tailFrom(text, 6), QStringLiteral("f"));
    EXPECT_EQ(text::tailFrom(text, 7), QString());
    EXPECT_EQ(text::tailFrom(text, 100), QString());
    EXPECT_EQ(text::tailFrom(text, 0), std::nullopt);
    EXPECT_EQ(text::tailFrom(text, -4), std::nullopt);

    EXPECT_EQ(text::headOf(text, 0), QString());
    EXPECT_EQ(text::headOf(text, 2), QStringLiteral("ab"));
    EXPECT_EQ(text::headOf(text, 6), text);
    EXPECT_EQ(text::headOf(text, 12), text);
    EXPECT_EQ(text::headOf(text, -1), std::nullopt);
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
