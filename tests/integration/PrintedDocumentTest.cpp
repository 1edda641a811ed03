// A rewritten body printed into its document reads back as the body the
// window shows, also when a cut left something open at its end.

#include "integration/PrintedDocument.h"

#include "IntegrationTestSupport.h"

#include <gtest/gtest.h>

using namespace nivaro;
using namespace nivaro::testing;

namespace {

struct BodyCase
{
    const char* what;
    QString markup;
    bool keepsEnd; // the document's end is printed after the body
};

void PrintTo(const BodyCase& c, std::ostream* os)
{
    *os << c.what;
}

class PrintedBody : public ::testing::TestWithParam<BodyCase>
{
};

// The body as the window shows it: the markup written into a body.
QString shownBody(const QString& markup)
{
    auto document = html::Document::parse(pageWithBody(QString())).document;
    if (!document || !document->body() || !document->body()->setInnerHTML(markup))
        return QStringLiteral("(not parsed)");
    return document->body()->innerHTML();
}

// A frameset in the body's place reads markup otherwise than a body does: a
// parse decides there, and what the frameset takes of the markup is nothing.
TEST(PrintedBody, AFramesetInTheBodysPlaceEndsTheDocument)
{
    auto document
        = html::Document::parse(QStringLiteral("<html><head></head><frameset><frame></frameset></html>")).document;
    ASSERT_TRUE(document && document->body());
    ASSERT_EQ(document->body()->tagName(), u"FRAMESET");
    const std::optional<QString> printed = documentWithBody(*document, QStringLiteral("<p>Лес</p>"));
    ASSERT_TRUE(printed);
    EXPECT_EQ(*printed, QStringLiteral("<html><head></head><frameset><p>Лес</p>"));
}

TEST_P(PrintedBody, ReadsBackAsTheShownBody)
{
    const BodyCase& c = GetParam();
    auto document = html::Document::parse(pageWithBody(QStringLiteral("<p>as loaded</p>"))).document;
    ASSERT_TRUE(document);
    const std::optional<QString> printed = documentWithBody(*document, c.markup);
    ASSERT_TRUE(printed);
    // The body as the rule wrote it, in place.
    EXPECT_TRUE(
        printed->startsWith(QStringLiteral("<!DOCTYPE html><html><head><title>t</title></head><body>") + c.markup))
        << printed->toStdString();
    EXPECT_EQ(printed->endsWith(QStringLiteral("</body></html>")), c.keepsEnd) << printed->toStdString();

    auto reread = html::Document::parse(*printed).document;
    ASSERT_TRUE(reread && reread->body());
    EXPECT_EQ(reread->body()->innerHTML(), shownBody(c.markup));
}

INSTANTIATE_TEST_SUITE_P(Table, PrintedBody,
    ::testing::Values(
        BodyCase { "complete markup", QStringLiteral("<p>Лес</p><table><tr><td>x</td></tr></table>"), true },
        BodyCase { "an open table", QStringLiteral("<table><tr><td>x"), true },
        BodyCase { "an unclosed comment", QStringLiteral("<p>Лес</p><!-- cut"), false },
        BodyCase { "an unclosed title", QStringLiteral("<p>Лес</p><title>cut"), false },
        BodyCase { "an unclosed text area", QStringLiteral("<textarea>cut"), false },
        BodyCase { "plain text to the end", QStringLiteral("<plaintext>cut"), false },
        BodyCase { "an unclosed script", QStringLiteral("<script>var cut = 1"), false },
        BodyCase { "a tag cut in its attribute", QStringLiteral("<p>Лес</p><a href=\"cut"), false },
        BodyCase { "a cut end tag", QStringLiteral("<p>Лес</"), false },
        BodyCase { "a tag cut in its name", QStringLiteral("<p>Лес</p><tab"), false },
        BodyCase { "SVG left open", QStringLiteral("<p>Лес</p><svg><g>x"), true },
        BodyCase { "a closed script, escaped", QStringLiteral("<script><!--<script>x</script>--></script>x"), true }));

} // namespace
