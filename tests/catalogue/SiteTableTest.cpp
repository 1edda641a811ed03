/*
 * These tests check the table that maps site kinds to base addresses: which addresses it accepts,
 * how it recognises a page address and how it loads overrides from settings. A refused setting
 * leaves the default in place and adds one problem text to the caller's list, while good values
 * beside it still take effect. The settings tests use an INI file in a temporary folder, so the
 * user's own settings play no part.
 */
#include "catalogue/SiteTable.h"

#include "platform/Settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace nivaro;

TEST(SiteTable, DefaultsAreValidAndDistinct)
{
    const SiteTable sites = SiteTable::defaults();
    // A set drops duplicates, so its size equals the number of kinds only if no two kinds share a
    // default address.
    std::set<QString> hosts;
    for (SiteKind kind : AllSiteKinds) {
        EXPECT_TRUE(SiteTable::isValidBaseAddress(sites.baseAddress(kind)));
        hosts.insert(sites.baseAddress(kind));
    }
    EXPECT_EQ(hosts.size(), std::size_t(SiteKindCount));
    EXPECT_TRUE(sites.usesDefaultAddresses());
}

TEST(SiteTable, BaseAddressForm)
{
    // A valid address is plain http, a host, an optional port and one closing slash. The row with
    // port 99999 fails because ports end at 65535.
    const struct
    {
        const char* address;
        bool valid;
    } rows[] = {
        { "http://board.example/", true },
        { "http://127.0.0.1:8080/", true },
        { "http://a/", true },
        { "http://board.example", false }, // no closing slash
        { "http://board.example//", false }, // two slashes
        { "http://board.example/path/", false }, // a path
        { "https://board.example/", false },
        { "ftp://board.example/", false },
        { "http:///", false },
        { "http://bo ard/", false },
        { "http://user@board/", false },
        { "http://board/?q=1", false },
        { "http://board:99999/", false },
        { "", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(SiteTable::isValidBaseAddress(QString::fromLatin1(row.address)), row.valid) << row.address;
}

TEST(SiteTable, RecognitionIsCaseInsensitiveAndFollowsTheOrder)
{
    SiteTable sites = SiteTable::defaults();
    // Both kinds get the same host on purpose, so that the order of recognition decides between
    // them.
    ASSERT_TRUE(sites.setBaseAddress(SiteKind::GuestbookHost, QStringLiteral("http://gb.example/")));
    ASSERT_TRUE(sites.setBaseAddress(SiteKind::ZBookHost, QStringLiteral("http://gb.example/")));
    // Same host for two kinds: the earlier one in the order wins.
    EXPECT_EQ(sites.recognise(u"http://gb.example/cgi-bin/zbook/row1/zbook1.html"), SiteKind::GuestbookHost);
    EXPECT_EQ(sites.recognise(u"HTTP://GB.EXAMPLE/CGI-BIN/x"), SiteKind::GuestbookHost);
    // The host alone is not enough: this path belongs to neither kind, so the result is empty.
    EXPECT_EQ(sites.recognise(u"http://gb.example/other"), std::nullopt);
    EXPECT_EQ(sites.recognise(u"about:blank"), std::nullopt);
    // A prefix occurring anywhere in the address counts.
    EXPECT_EQ(sites.recognise(u"http://x/?back=http://gb.example/cgi-bin/"), SiteKind::GuestbookHost);
}

TEST(SiteTable, SettingsAreReadAndBadValuesRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("nivaro.ini"));
    {
        // This writer lives in its own scope because QSettings saves pending changes when it is
        // destroyed. The reader below then finds them in the file.
        QSettings s(path, QSettings::IniFormat);
        s.setValue(QStringLiteral("Sites/LinkCatalogue"), QStringLiteral("http://links.example/"));
        s.setValue(QStringLiteral("Sites/ZBookHost"), QStringLiteral("http://zbook.example/path"));
        // The handle goes into a query as user=...&action=show, so an & or = inside it would
        // change the parameters of the address.
        s.setValue(QStringLiteral("Sites/NetGuestbookUser"), QStringLiteral("a&b=c"));
    }
    QSettings s(path, QSettings::IniFormat);
    QStringList problems;
    const SiteTable sites = SiteTable::fromSettings(s, &problems);
    EXPECT_EQ(sites.baseAddress(SiteKind::LinkCatalogue), QStringLiteral("http://links.example/"));
    EXPECT_EQ(sites.baseAddress(SiteKind::ZBookHost), SiteTable::defaults().baseAddress(SiteKind::ZBookHost));
    EXPECT_EQ(sites.netGuestbookUser(), SiteTable::defaults().netGuestbookUser());
    // Two of the three values are bad. Their problems come in a fixed order, the site address
    // before the user handle.
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("Sites/ZBookHost")));
    EXPECT_TRUE(problems[1].contains(QStringLiteral("Sites/NetGuestbookUser")));
    // One accepted override is enough for the table to count as changed.
    EXPECT_FALSE(sites.usesDefaultAddresses());
}

TEST(SiteTable, AHugeBadValueIsQuotedByItsFirst200Characters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings s(dir.filePath(QStringLiteral("nivaro.ini")), QSettings::IniFormat);
    // 100 KB, with a mark after the part that is quoted.
    const QString head = QStringLiteral("http://") + QString(193, QLatin1Char('a'));
    const QString huge = head + QStringLiteral("MARK") + QString(100 * 1024, QLatin1Char('b'));
    s.setValue(QStringLiteral("Sites/ZBookHost"), huge);
    // The 201st character makes this handle bad, and it is also the first one cut, so the quoted
    // part must not contain it.
    s.setValue(QStringLiteral("Sites/NetGuestbookUser"), QString(200, QLatin1Char('u')) + QStringLiteral("&"));
    QStringList problems;
    SiteTable::fromSettings(s, &problems);
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("\"") + head + QChar(0x2026) + QStringLiteral("\"")))
        << problems[0].left(300).toStdString();
    EXPECT_FALSE(problems[0].contains(QStringLiteral("MARK")));
    // Leaves room for the 200 quoted characters and the wording around them, but not for the 100
    // KB value.
    EXPECT_LT(problems[0].size(), 400);
    EXPECT_TRUE(problems[1].contains(QString(200, QLatin1Char('u')) + QChar(0x2026)));
    // Exactly 200 characters is the boundary case: nothing is cut and no ellipsis is added.
    EXPECT_FALSE(problems[1].contains(QStringLiteral("&")));
    // A value that fits is quoted whole.
    EXPECT_EQ(shownSettingValue(head), head);
}
