// The look at a markup's tokens that tells whether it ends outside every tag,
// comment and text-only element, checked against a parse of the same markup
// in a body followed by a marker element.

#include "html/MarkupEnd.h"

#include "html/Document.h"

#include <gtest/gtest.h>

using namespace nivaro::html;

namespace {

struct EndCase
{
    const char* what;
    QString markup;
    MarkupEnd look; // what the look at the tokens says
    bool parseReadsMarkupAfter; // what a parse makes of a marker written after it
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.what;
}

// Whether an element written after `markup` in a body comes out of the parse as an element.
bool parseReadsMarkupAfter(const QString& markup)
{
    auto document = Document::parse(u"<!DOCTYPE html><html><head></head><body></body></html>").document;
    if (!document || !document->body()
        || !document->body()->setInnerHTML(markup + QStringLiteral("<template id=after-mark></template>")))
        return false;
    ElementList& elements = document->body()->all();
    for (int i = 0; i < elements.length(); ++i)
        if (elements.item(i)->tagName().compare(u"template", Qt::CaseInsensitive) == 0
            && elements.item(i)->attribute(u"id") == u"after-mark")
            return true;
    return false;
}

class MarkupEndTable : public ::testing::TestWithParam<EndCase>
{
};

TEST_P(MarkupEndTable, AgreesWithAParse)
{
    const EndCase& c = GetParam();
    EXPECT_EQ(markupEnd(c.markup), c.look);
    EXPECT_EQ(parseReadsMarkupAfter(c.markup), c.parseReadsMarkupAfter);
}

constexpr MarkupEnd Closed = MarkupEnd::Closed;
constexpr MarkupEnd Unsure = MarkupEnd::Unsure;

INSTANTIATE_TEST_SUITE_P(Cases, MarkupEndTable,
    ::testing::Values(
        // Ends in text: the look decides.
        EndCase { "text only", QStringLiteral("Лес"), Closed, true },
        EndCase { "closed elements", QStringLiteral("<p>Лес</p><table><tr><td>x</td></tr></table>"), Closed, true },
        EndCase { "an open table", QStringLiteral("<table><tr><td>x"), Closed, true },
        EndCase { "\">\" in a quoted value", QStringLiteral("<a title=\"a>b\" href='c>d'>x</a>"), Closed, true },
        EndCase {
            "unquoted and value-less attributes", QStringLiteral("<td nowrap nowrap bgcolor=#E1F2FD>x"), Closed, true },
        EndCase { "a quote inside an unquoted value", QStringLiteral("<a href=a\"b>x"), Closed, true },
        EndCase { "\"<\" as text", QStringLiteral("1 < 2 <3 <"), Unsure, true },
        EndCase { "\"<\" as text inside", QStringLiteral("1 < 2 <3 x"), Closed, true },
        EndCase { "an empty end tag", QStringLiteral("a</>b"), Closed, true },
        EndCase { "bogus comments", QStringLiteral("<?x a?><! x><//x></ 1>"), Closed, true },
        EndCase { "a doctype", QStringLiteral("<!DOCTYPE html PUBLIC \"x\">"), Closed, true },
        EndCase {
            "comments closed every way", QStringLiteral("<!----><!--><!---><!-- a --!><!-- b --->"), Closed, true },
        EndCase { "an end tag with attributes", QStringLiteral("<b>x</b title=\">\">"), Closed, true },
        EndCase { "closed text-only elements",
            QStringLiteral("<title>a<b></titlex></TITLE ><textarea><!--</textarea>"
                           "<style>/* </p> */</style><xmp><a></xmp>"
                           "<noscript><p></noscript><iframe><!--</iframe>"),
            Closed, true },
        EndCase { "a closed script", QStringLiteral("<SCRIPT>if (a<b) x = \"</scriptx>\";</SCRIPT >"), Closed, true },
        EndCase { "a script escaped with a comment", QStringLiteral("<script><!-- a</script>"), Closed, true },
        EndCase { "a script within the escape, then the comment's end",
            QStringLiteral("<script><!--<script>x</script>--></script>"), Closed, true },
        EndCase { "a self-closed script still reads text", QStringLiteral("<script/>x</script>y"), Closed, true },
        // Ends inside something: only a parse can tell (and it reads nothing after).
        EndCase { "an unclosed comment", QStringLiteral("<p>Лес</p><!-- cut"), Unsure, false },
        EndCase { "a comment closed by \"- ->\" only", QStringLiteral("<!-- a -- >"), Unsure, false },
        EndCase { "an unclosed title", QStringLiteral("<p>Лес</p><title>cut</title"), Unsure, false },
        EndCase { "an unclosed text area", QStringLiteral("<textarea>cut"), Unsure, false },
        EndCase { "an unclosed style", QStringLiteral("<style>a{}</styles>"), Unsure, false },
        EndCase { "plain text to the end", QStringLiteral("<plaintext>cut"), Unsure, false },
        EndCase { "an unclosed script", QStringLiteral("<script>var cut = 1"), Unsure, false },
        EndCase {
            "a script left in its double escape", QStringLiteral("<script><!--<script></script>"), Unsure, false },
        EndCase { "a tag cut in its attribute", QStringLiteral("<p>Лес</p><a href=\"cut"), Unsure, false },
        EndCase { "a tag cut in its name", QStringLiteral("<p>Лес</p><tab"), Unsure, false },
        EndCase { "a cut end tag", QStringLiteral("<p>Лес</"), Unsure, false },
        EndCase { "a cut doctype", QStringLiteral("<!DOCTYPE html"), Unsure, false },
        // Only ASCII letters make a tag name: U+017F (long s) folds to "s"
        // elsewhere, but this is no script, and the comment after it stays open.
        EndCase { "no script by Unicode folding", QStringLiteral(u"<\u017Fcript><!-- </script>"), Unsure, false },
        // What the look does not follow: a parse decides, either way.
        EndCase { "a title inside a select", QStringLiteral("<select><title>x"), Unsure, true },
        EndCase { "a title inside SVG", QStringLiteral("<svg><title><!--x</title>"), Unsure, false },
        EndCase { "MathML", QStringLiteral("<math><mi>x</mi></math>"), Unsure, true },
        EndCase { "SVG left open", QStringLiteral("<svg><g>x"), Unsure, true },
        EndCase { "a template", QStringLiteral("<template><col><title>x"), Unsure, true }));

// The look searches runs of text several characters at a time: what ends a
// run ("<", a closing quote, a comment's dashes) is found wherever it stands.
TEST(MarkupEnd, FindsWhatEndsARunOfAnyLength)
{
    struct Shape
    {
        const char16_t* markup; // "R" stands for the run
        MarkupEnd look;
    };
    const Shape shapes[] = {
        { u"R<a title=\"R\" href='R'>R</a>R", MarkupEnd::Closed },
        { u"R<!--R-->R<!--R--!>R", MarkupEnd::Closed },
        { u"R<title>R</title>R<script>R</script>R", MarkupEnd::Closed },
        { u"R<p>R<title>R", MarkupEnd::Unsure },
        { u"R<a title=\"R", MarkupEnd::Unsure },
        { u"R<!--R- ->R", MarkupEnd::Unsure },
    };
    for (const Shape& shape : shapes) {
        for (int length = 0; length <= 20; ++length) {
            const QString markup = QString::fromUtf16(shape.markup).replace(u'R', QString(length, QChar(u'\u0436')));
            EXPECT_EQ(markupEnd(markup), shape.look) << markup.toStdString();
        }
    }
}

} // namespace
