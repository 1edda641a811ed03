#include "digest/ShownPageMarks.h"

#include "digest/SeenAds.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

const QString Body = QStringLiteral("<table><tr><td>Брус 50х150</td></tr></table>"
                                    "<table><tr><td>Доска обрезная</td></tr></table>");

int marks(const QString& markup)
{
    return int(markup.count(QStringLiteral("class=\"%1\"").arg(NewMarkClass)));
}

} // namespace

// A board's first page marks every ad new; once written, its ads are seen
// and saved, and the same page marks none; marks of another page, or of a
// page of no known kind, record nothing.
TEST(ShownPageMarks, AWrittenPagesAdsAreSeenFromThenOn)
{
    QTemporaryDir dir;
    SeenAds seen(dir.filePath(QStringLiteral("seen.json")));
    const SiteTable sites = SiteTable::defaults();
    ShownPageMarks shown(seen, sites);
    const QString address = sites.prefixes(SiteKind::GuestbookHost).value(0) + QStringLiteral("board1");
    const auto limit = std::chrono::milliseconds(5000);

    EXPECT_FALSE(shown.marking(1, QStringLiteral("http://elsewhere.test/"), limit, QDeadlineTimer::Forever));

    auto first = shown.marking(2, address, limit, QDeadlineTimer::Forever);
    ASSERT_TRUE(first);
    EXPECT_EQ(marks(first(Body)), 2);
    EXPECT_FALSE(shown.written(1)); // another page's
    auto again = shown.marking(3, address, limit, QDeadlineTimer::Forever);
    EXPECT_EQ(marks(again(Body)), 2);
    const std::optional<ShownPageMarks::Recorded> recorded = shown.written(3);
    ASSERT_TRUE(recorded);
    EXPECT_TRUE(recorded->saved);
    EXPECT_EQ(recorded->board, SeenAds::boardKey(address, sites));
    ASSERT_EQ(recorded->ads.size(), 2);
    EXPECT_TRUE(recorded->ads[0].isNew);
    EXPECT_EQ(marks(recorded->markup), 2);
    EXPECT_FALSE(shown.written(3)); // recorded once

    // Seen now, in this run and from the file in the next.
    auto later = shown.marking(4, address, limit, QDeadlineTimer::Forever);
    EXPECT_EQ(marks(later(Body)), 0);
    SeenAds reread(dir.filePath(QStringLiteral("seen.json")));
    ShownPageMarks nextRun(reread, sites);
    auto next = nextRun.marking(1, address, limit, QDeadlineTimer::Forever);
    EXPECT_EQ(marks(next(Body)), 0);
    const auto nextRecorded = nextRun.written(1);
    ASSERT_TRUE(nextRecorded);
    EXPECT_FALSE(nextRecorded->ads[0].isNew);
}
