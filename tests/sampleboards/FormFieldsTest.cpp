/*
 * Checks the form decoder and the HTML output helpers on literal strings, with no server or file
 * involved. Encoded bodies go through FormFields::parse together with a charset name, and the
 * decoded fields are looked up by name. The remaining tests cover repeated names, the charset
 * taken from a Content-Type value, escaping, and turning a page into bytes. No test leaves state
 * behind for another.
 */
#include "sampleboards/FormFields.h"

#include "sampleboards/HtmlText.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace nivaro::sample;

namespace {

struct DecodeCase
{
    const char* name;
    const char* encoded;
    const char* charset;
    const char16_t* field;
    const char16_t* expected;
};

class FormFieldsDecoding : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(FormFieldsDecoding, DecodesAsABoardDoes)
{
    const DecodeCase& c = GetParam();
    const FormFields fields = FormFields::parse(c.encoded, c.charset);
    // Checked apart from the value, because value() gives an empty string for an absent field too.
    // The row pair_without_equals expects an empty value and would otherwise pass with the field
    // missing.
    EXPECT_TRUE(fields.contains(QString::fromUtf16(c.field)));
    EXPECT_EQ(fields.value(QString::fromUtf16(c.field)), QString::fromUtf16(c.expected));
}

// In broken_escapes_stay only "%25" is a full escape and becomes "%"; "%zz" has no hex digits and
// "%4" has just one, so both stay as they are. The lambda at the end names the tests after the
// rows, so a row's name must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FormFieldsDecoding,
    ::testing::Values(DecodeCase { "plus_is_blank", "a=1+2", "windows-1251", u"a", u"1 2" },
        DecodeCase { "reserved_characters", "t=%26%3D%2B%23%25", "windows-1251", u"t", u"&=+#%" },
        DecodeCase {
            "cyrillic_windows1251", "name=%CB%E5%F1+%E8+%EC%E5%F2%E0%EB%EB", "windows-1251", u"name", u"Лес и металл" },
        DecodeCase { "cyrillic_utf8", "name=%D0%9B%D0%B5%D1%81", "utf-8", u"name", u"Лес" },
        DecodeCase { "lower_case_hex", "x=%cb%e5", "windows-1251", u"x", u"Ле" },
        DecodeCase { "broken_escapes_stay", "x=100%25%zz%4", "windows-1251", u"x", u"100%%zz%4" },
        DecodeCase { "encoded_name", "%E8%EC%FF=1", "windows-1251", u"имя", u"1" },
        DecodeCase { "pair_without_equals", "1", "windows-1251", u"1", u"" },
        DecodeCase { "value_with_equals", "a=b=c", "windows-1251", u"a", u"b=c" },
        DecodeCase { "unknown_charset_falls_back", "x=%CB", "no-such-charset", u"x", u"Л" }),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(FormFields, KeepsOrderAndFirstValueWins)
{
    FormFields fields = FormFields::parse("a=1&&b=2&a=3");
    fields.append(FormFields::parse("b=4&c=5"));
    // The empty piece in "&&" adds no pair, so the first body gives three and the second two.
    // Repeated names stay in pairs(), while value() picks the earliest: b is 2, not the appended
    // 4.
    ASSERT_EQ(fields.pairs().size(), 5);
    EXPECT_EQ(fields.value(u"a"), u"1");
    EXPECT_EQ(fields.value(u"b"), u"2");
    EXPECT_EQ(fields.value(u"c"), u"5");
    EXPECT_FALSE(fields.contains(u"d"));
    EXPECT_EQ(fields.value(u"d"), QString());
}

TEST(FormFields, CharsetOfContentType)
{
    EXPECT_EQ(charsetOf("application/x-www-form-urlencoded"), QByteArray());
    EXPECT_EQ(charsetOf("application/x-www-form-urlencoded; charset=UTF-8"), "utf-8");
    // Quotes and later parameters are dropped.
    EXPECT_EQ(charsetOf("text/html; charset=\"windows-1251\"; x=y"), "windows-1251");
}

TEST(HtmlText, EscapesMarkupAndKeepsText)
{
    EXPECT_EQ(escapeHtml(u"<script>alert('x')</script> & \"q\""),
        u"&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
    EXPECT_EQ(escapeHtml(u"строка 1\r\nстрока 2\nстрока 3"), u"строка 1<br>строка 2<br>строка 3");
}

TEST(HtmlText, KeepsWellFormedNumericReferencesWhereAskedTo)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* kept;
    };
    const Case cases[] = {
        { u"м&#179;", u"м&#179;" },
        { u"&#xB3;&#X4E2D;", u"&#xB3;&#X4E2D;" },
        { u"&#128512; end", u"&#128512; end" },
        { u"&#179", u"&amp;#179" }, // no semicolon
        { u"&#;&#x;", u"&amp;#;&amp;#x;" }, // no digits
        { u"&#0;", u"&amp;#0;" }, // not a character
        { u"&#55296;", u"&amp;#55296;" }, // a lone surrogate
        { u"&#1114112;", u"&amp;#1114112;" }, // past the last code point
        { u"&#000000000179;", u"&amp;#000000000179;" }, // too many digits
        { u"&amp; &lt;", u"&amp;amp; &amp;lt;" }, // named references stay text
        { u"<b>&#60;</b>", u"&lt;b&gt;&#60;&lt;/b&gt;" },
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(escapeHtml(text, NumericReferences::Kept), QString::fromUtf16(c.kept));
        // By default every "&" is escaped: no reference but the apostrophe's own.
        EXPECT_FALSE(escapeHtml(text).remove(QStringLiteral("&#39;")).contains(u"&#"));
    }
}

TEST(HtmlText, EncodesWindows1251WithReferencesForTheRest)
{
    const QString page = QStringLiteral("Цена 5 €, «лес» — м³ 中 😀");
    const QByteArray bytes = encodePage(page, Charset::Windows1251);
    // Decoding the bytes back shows what was encoded directly and what became a reference. The
    // emoji is two UTF-16 units in the string but must come out as the single reference 128512.
    const QString back = QStringDecoder("windows-1251").decode(bytes);
    EXPECT_EQ(back, QStringLiteral("Цена 5 €, «лес» — м&#179; &#20013; &#128512;"));
    EXPECT_EQ(encodePage(page, Charset::Utf8), page.toUtf8());
}

} // namespace
