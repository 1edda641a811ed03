// Pages that hold none of what the rules look for, or far too much of it: every
// rule finishes, and writes a body no larger than the page allows.

#include "IntegrationTestSupport.h"

#include <gtest/gtest.h>

using namespace nivaro;
using namespace nivaro::testing;

namespace {

struct HostilePage
{
    const char* name;
    QString markup;
};

QString nestedTables(int depth)
{
    return QStringLiteral("<html><body>") + QStringLiteral("<table><tr><td>").repeated(depth)
        + QStringLiteral("x</body></html>");
}

void runEveryRule(const HostilePage& page)
{
    for (SiteKind kind : AllSiteKinds) {
        SCOPED_TRACE(siteKindName(kind).toStdString() + " on " + page.name);
        auto document = parsePage(page.markup, addressOf(kind, QStringLiteral("x")));
        ASSERT_TRUE(document);
        FakeHost host;
        PageIntegration integration(host, SiteTable::defaults());
        const QString handed = PageIntegration::bodyMarkup(*document);
        const IntegrationOutcome outcome = integration.IntegratePage(*document);
        EXPECT_EQ(host.integrated, !handed.isEmpty() && outcome.status != IntegrationOutcome::Status::ErrorPage);
        EXPECT_FALSE(integration.isBusy());
        if (outcome.body) {
            // Collecting rules stop at four times the page (plus a megabyte).
            EXPECT_LE(outcome.body->markup.size(), 4 * handed.size() + (1 << 20) + 1000);
        }
    }
}

} // namespace

TEST(HostileMarkup, EveryRuleFinishesOnPagesWithoutItsMarkers)
{
    const HostilePage pages[] = {
        { "empty", QString() },
        { "plain text", QStringLiteral("Просто текст без разметки") },
        { "tables without rows", QStringLiteral("<table></table>").repeated(12) },
        { "rows without cells", QStringLiteral("<table><tr></tr><tr></tr></table>").repeated(12) },
        { "unclosed divisions", QStringLiteral("<div><div><div><table><tr><td><div>") },
        { "markers at the very end", QStringLiteral("<p>a</p><a name=") },
        { "markers in text", QStringLiteral("<pre>&lt;HR&gt; &lt;/B&gt;&lt;/FONT&gt; &lt;a name=write</pre>") },
        { "forms and headings only", QStringLiteral("<form><h2>x</h2><center>y</center></form>").repeated(5) },
        // Anywhere in the markup it marks the browser's error page.
        { "error text in an attribute", QStringLiteral("<img alt=\"THE PAGE CANNOT BE DISPLAYED\">") },
    };
    for (const HostilePage& page : pages)
        runEveryRule(page);
}

TEST(HostileMarkup, DeeplyNestedTables)
{
    runEveryRule({ "100000 nested tables", nestedTables(100000) });
}

TEST(HostileMarkup, ManyTablesOverflowTheSixteenBitCount)
{
    // Past 32767 tables the count stays at its top: collecting goes on.
    const int tables = 33000;
    auto document = parsePage(QStringLiteral("<html><body>")
            + QStringLiteral("<table><tr><td>t</td></tr></table>").repeated(tables) + QStringLiteral("</body></html>"),
        addressOf(SiteKind::EquipmentBoard));
    ASSERT_TRUE(document);
    FakeHost host;
    PageIntegration integration(host, SiteTable::defaults());
    const IntegrationOutcome outcome = integration.IntegratePage(*document);
    EXPECT_EQ(writtenMarkup(outcome).value_or(QString()).count(WhiteOpen), tables - 2);
    EXPECT_FALSE(outcome.tablesCut); // every table kept: nothing cut
}

TEST(HostileMarkup, OnlyACollectionCutAtTheLimitIsReported)
{
    // Each of 2000 nested tables copied with all it holds would make some
    // 30 MB out of a 30 KB page: the collecting rules stop at the limit.
    const QString nested = nestedTables(2000);
    const QString few = QStringLiteral("<html><body>")
        + QStringLiteral("<table><tr><td>t</td></tr></table>").repeated(9) + QStringLiteral("</body></html>");
    const struct
    {
        SiteKind kind;
        const QString& markup;
        bool cut;
    } rows[] = {
        { SiteKind::EquipmentBoard, nested, true },
        { SiteKind::ForumSite, nested, true },
        { SiteKind::EquipmentBoard, few, false },
        { SiteKind::ForumSite, few, false },
        { SiteKind::ZBookHost, nested, false }, // keeps one table, whatever it holds
        { SiteKind::LinkCatalogue, nested, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(siteKindName(row.kind).toStdString() + (row.cut ? " cut" : " whole"));
        auto document = parsePage(row.markup, addressOf(row.kind, QStringLiteral("x")));
        ASSERT_TRUE(document);
        FakeHost host;
        PageIntegration integration(host, SiteTable::defaults());
        const IntegrationOutcome outcome = integration.IntegratePage(*document);
        ASSERT_EQ(outcome.status, IntegrationOutcome::Status::Rewritten);
        EXPECT_EQ(outcome.tablesCut, row.cut);
        if (row.cut) {
            EXPECT_GT(writtenMarkup(outcome).value_or(QString()).count(WhiteOpen), 0); // cut, not emptied
        }
    }
}
