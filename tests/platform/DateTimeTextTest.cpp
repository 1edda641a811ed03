#include "platform/DateTimeText.h"

#include <gtest/gtest.h>

using namespace nivaro;

TEST(DateTimeText, RussianWhateverTheMachineIsSetTo)
{
    const QDateTime when(QDate(2026, 12, 18), QTime(17, 44, 6));
    struct Case
    {
        const char* name;
        QLocale locale;
        const char* text;
    };
    const Case cases[] = {
        // A Russian locale: its own short date and long time, no time zone.
        { "Russian, Russia", QLocale(QLocale::Russian, QLocale::Russia), "18.12.2026 17:44:06" },
        { "Russian, Ukraine", QLocale(QLocale::Russian, QLocale::Ukraine), "18.12.2026 17:44:06" },
        // Any other: the Russian form, never "18 Dec 2026" or "12/18/26 5:44 PM".
        { "C", QLocale::c(), "18.12.2026 17:44:06" },
        { "English, United States", QLocale(QLocale::English, QLocale::UnitedStates), "18.12.2026 17:44:06" },
        { "German", QLocale(QLocale::German, QLocale::Germany), "18.12.2026 17:44:06" },
        { "Chinese", QLocale(QLocale::Chinese, QLocale::China), "18.12.2026 17:44:06" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dateTimeText(when, c.locale).toStdString(), c.text);
    }
    // Single-digit parts keep their leading zero.
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 5)), QLocale::c()),
        QStringLiteral("05.03.2024 09:07:05"));
}

TEST(DateTimeText, TheTestsRunUnderACLocaleAndGetTheRussianForm)
{
    // The test command sets LC_ALL=C.UTF-8: the system's default then gives
    // the Russian form, as on a machine without a Russian locale.
    ASSERT_NE(QLocale::system().language(), QLocale::Russian);
    const QDateTime when(QDate(2026, 12, 18), QTime(17, 44, 6));
    EXPECT_EQ(dateTimeText(when), QStringLiteral("18.12.2026 17:44:06"));
}
