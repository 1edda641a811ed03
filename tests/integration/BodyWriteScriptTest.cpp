// The scripts that write a rewritten body into the shown page, as text: the
// markup must reach the page exactly, whatever characters it holds.

#include "integration/BodyWriteScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

TEST(BodyWriteScript, StringLiteralsCarryEveryCharacterBackExactly)
{
    const QString samples[] = {
        QStringLiteral("plain"),
        QStringLiteral("quote \" backslash \\ slash / apostrophe '"),
        QStringLiteral("lines\n\r\ttabs"),
        QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f),
        QString(QChar(0x2028)) + QChar(0x2029),
        QStringLiteral("Доска объявлений \u00a0 \ufeff"),
        QString::fromUtf16(u"\U0001F600"),
        QString(QChar(0xd800)), // a lone surrogate
        QStringLiteral("</script><!--"),
        // Long runs that go as they are, escapes at both ends and between.
        QStringLiteral("\n") + QString(3000, u'ж') + QStringLiteral("\"\t") + QString(5000, u'a') + QChar(0x01)
            + QStringLiteral("\\"),
    };
    for (const QString& sample : samples) {
        const QString literal = javaScriptString(sample);
        SCOPED_TRACE(literal.toStdString());
        // A JSON string is a JavaScript string literal; JSON reads it back.
        const QJsonDocument back = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(literal).toUtf8());
        ASSERT_TRUE(back.isArray());
        if (sample == QString(QChar(0xd800)))
            EXPECT_EQ(literal, QStringLiteral("\"\\ud800\""));
        else
            EXPECT_EQ(back.array().at(0).toString(), sample);
        // No raw line terminator or control character is left in the script.
        for (const QChar c : literal)
            EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() != 0x2028 && c.unicode() != 0x2029 && !c.isSurrogate())
                << int(c.unicode());
    }
}

TEST(BodyWriteScript, TheWriteUncoversThePageAndReadsTheBodyOnlyWhenAsked)
{
    const PageBody body { QStringLiteral("<p>x</p>"), { { QStringLiteral("bgcolor"), QStringLiteral("#669999") } } };
    const QString reading = bodyWriteScript(body, BodyAttributeWrite::Set, true);
    const QString replacing = bodyWriteScript(body, BodyAttributeWrite::Replace, false);
    EXPECT_TRUE(reading.contains(QStringLiteral("body.innerHTML = \"<p>x</p>\";")));
    EXPECT_TRUE(reading.contains(QStringLiteral("body.setAttribute(\"bgcolor\", \"#669999\");")));
    EXPECT_TRUE(reading.contains(QStringLiteral("before.attributes.push")));
    EXPECT_FALSE(replacing.contains(QStringLiteral("before.attributes.push")));
    EXPECT_TRUE(replacing.contains(QStringLiteral("removeAttribute")));
    EXPECT_FALSE(reading.contains(QStringLiteral("removeAttribute")));
    // The body is written before the page is uncovered.
    for (const QString& script : { reading, replacing }) {
        const qsizetype written = script.indexOf(QStringLiteral("body.innerHTML ="));
        const qsizetype uncovered = script.indexOf(QStringLiteral("adoptedStyleSheets"));
        EXPECT_GT(written, 0);
        EXPECT_GT(uncovered, written);
    }
}

} // namespace
