#include "digest/AdFilter.h"

#include <gtest/gtest.h>

using namespace nivaro;

TEST(AdFilter, HidesAdsWithoutEveryTypedWordIgnoringCase)
{
    const QList<ShownAd> ads {
        { QStringLiteral("p1"), QStringLiteral("Брус 150×150, доска пола, Вологда"), false },
        { QStringLiteral("p2"), QStringLiteral("Купим круглый лес: пиловочник сосна"), true },
        { QStringLiteral("p3"), QStringLiteral("ДОСКА обрезная, сосна"), false },
    };
    const struct
    {
        const char* typed;
        QStringList hidden;
    } cases[] = {
        { "", {} },
        { "   ", {} },
        { "доска", { QStringLiteral("p2") } },
        { "ДоСкА", { QStringLiteral("p2") } },
        { "сосна доска", { QStringLiteral("p1"), QStringLiteral("p2") } },
        { "  Сосна   ", { QStringLiteral("p1") } },
        { "нефть", { QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3") } },
        { "150×150", { QStringLiteral("p2"), QStringLiteral("p3") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const FilterResult result = filterAds(ads, QString::fromUtf8(c.typed));
        EXPECT_EQ(result.hidden, c.hidden);
        EXPECT_EQ(result.total, 3);
        EXPECT_EQ(result.shown, 3 - c.hidden.size());
    }
    EXPECT_EQ(filterCountText(filterAds(ads, u"сосна")), QStringLiteral("Показано объявлений: 2 из 3"));
}

TEST(AdFilter, ScriptCarriesTheHiddenPrintsAsData)
{
    const QString script = filterScript({ QStringLiteral("ab'\");x"), QStringLiteral("c") });
    // The prints go in as a JSON array: a quote in one cannot end the script's string.
    EXPECT_TRUE(script.contains(QStringLiteral("[\"ab'\\\");x\",\"c\"]")));
    EXPECT_TRUE(script.contains(AdAttribute));
}

TEST(AdFilter, NewAdsSuffixInRussian)
{
    const struct
    {
        int count;
        const char* suffix;
    } cases[] = {
        { 0, "" },
        { -1, "" },
        { 1, " (1 новое)" },
        { 2, " (2 новых)" },
        { 3, " (3 новых)" },
        { 5, " (5 новых)" },
        { 11, " (11 новых)" },
        { 21, " (21 новое)" },
        { 111, " (111 новых)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(newAdsSuffix(c.count), QString::fromUtf8(c.suffix)) << c.count;
}
