#include "composer/AdFields.h"

#include <gtest/gtest.h>

using namespace nivaro;

namespace {

AdFields goodAd()
{
    return { QStringLiteral("Иван"), QStringLiteral("Пермь"), QString(), QStringLiteral("123456"), QString(),
        QStringLiteral("a@b.ru"), QStringLiteral("http://"), QStringLiteral("Продаю") };
}

struct CheckCase
{
    const char* name;
    // A plain function pointer takes only lambdas without captures, so a case cannot depend on
    // anything but the ad it is given.
    void (*change)(AdFields&);
    const char16_t* submitMessage; // nullptr: passes
    const char16_t* saveMessage;
};

const CheckCase Cases[] = {
    { "all good", [](AdFields&) {}, nullptr, nullptr },
    { "blank name", [](AdFields& a) { a.name = AdFields::readField(QStringLiteral("   ")); }, u"Необходимо ввести Имя!",
        u"Необходимо ввести Имя!" },
    { "one letter city", [](AdFields& a) { a.city = QStringLiteral("Я"); }, u"Необходимо ввести Город!",
        u"Необходимо ввести Город!" },
    { "two letter city", [](AdFields& a) { a.city = QStringLiteral("Ош"); }, nullptr, nullptr },
    { "no e-mail", [](AdFields& a) { a.email.clear(); }, u"Необходимо ввести E-Mail!", u"Необходимо ввести E-Mail!" },
    { "five character e-mail", [](AdFields& a) { a.email = QStringLiteral("a@b.r"); },
        u"Необходимо ввести правильный E-Mail!", u"Необходимо ввести правильный E-Mail!" },
    { "six character e-mail", [](AdFields& a) { a.email = QStringLiteral("a@b.ru"); }, nullptr, nullptr },
    { "e-mail without dot", [](AdFields& a) { a.email = QStringLiteral("someone@example"); },
        u"Необходимо ввести правильный E-Mail!", u"Необходимо ввести правильный E-Mail!" },
    { "e-mail without at", [](AdFields& a) { a.email = QStringLiteral("someone.example.ru"); },
        u"Необходимо ввести правильный E-Mail!", u"Необходимо ввести правильный E-Mail!" },
    { "dot and at anywhere", [](AdFields& a) { a.email = QStringLiteral(".@abcd"); }, nullptr, nullptr },
    { "five character phone", [](AdFields& a) { a.phone = QStringLiteral("12345"); },
        u"Необходимо ввести правильный телефон!", nullptr },
    { "empty phone", [](AdFields& a) { a.phone.clear(); }, u"Необходимо ввести правильный телефон!", nullptr },
    { "punctuation phone", [](AdFields& a) { a.phone = QStringLiteral("(тел)-"); }, nullptr, nullptr },
    { "five character text", [](AdFields& a) { a.desc = QStringLiteral("Прода"); },
        u"Объявление должно быть не менее 6 символов!", u"Объявление должно быть не менее 6 символов!" },
    { "three lines of 3, 2 and 1",
        [](AdFields& a) { a.desc = AdFields::readDescription(QStringLiteral("abc\r\nde\r\nf")); }, nullptr, nullptr },
    { "several faults: the first wins",
        [](AdFields& a) {
            a.city.clear();
            a.email.clear();
            a.phone.clear();
            a.desc.clear();
        },
        u"Необходимо ввести Город!", u"Необходимо ввести Город!" },
    { "e-mail before phone",
        [](AdFields& a) {
            a.email = QStringLiteral("x");
            a.phone.clear();
        },
        u"Необходимо ввести правильный E-Mail!", u"Необходимо ввести правильный E-Mail!" },
    { "phone before text",
        [](AdFields& a) {
            a.phone.clear();
            a.desc.clear();
        },
        u"Необходимо ввести правильный телефон!", u"Объявление должно быть не менее 6 символов!" },
};

} // namespace

TEST(AdCheck, FirstFailingCheckWins)
{
    for (const CheckCase& c : Cases) {
        SCOPED_TRACE(c.name);
        AdFields ad = goodAd();
        c.change(ad);
        // A null message becomes an empty string, the result expected from CheckAd for a passing
        // ad.
        const QString submit = c.submitMessage ? QString::fromUtf16(c.submitMessage) : QString();
        const QString save = c.saveMessage ? QString::fromUtf16(c.saveMessage) : QString();
        EXPECT_EQ(CheckAd(ad, AdCheck::Submit).toStdString(), submit.toStdString());
        EXPECT_EQ(CheckAd(ad, AdCheck::Save).toStdString(), save.toStdString());
    }
}

TEST(AdFields, ReadingTrimsAndJoinsLines)
{
    EXPECT_EQ(AdFields::readField(QStringLiteral("   ")), QString());
    EXPECT_EQ(AdFields::readField(QStringLiteral("  Иван Петров ")), QStringLiteral("Иван Петров"));
    // Only spaces are blanks: a no-break space, an em space, an ideographic
    // space or a tab is part of the field.
    for (const QString& kept :
        { QStringLiteral("Е\u00a0"), QStringLiteral("\u2003Е"), QStringLiteral("Е\u3000"), QStringLiteral("\tЕ") })
        EXPECT_EQ(AdFields::readField(QStringLiteral(" ") + kept + QStringLiteral(" ")), kept);
    AdFields city;
    city.name = QStringLiteral("Иван");
    city.city = AdFields::readField(QStringLiteral("Е\u00a0"));
    city.email = QStringLiteral("ivan@mail.test");
    city.phone = QStringLiteral("55-12-34");
    city.desc = QStringLiteral("Продаю лес");
    EXPECT_EQ(CheckAd(city, AdCheck::Submit), QString());
    // Lines run together with nothing between them, whatever the break.
    EXPECT_EQ(
        AdFields::readDescription(QStringLiteral(" Продаю\r\nлес\nдёшево\r ")), QStringLiteral("Продаюлесдёшево"));
    EXPECT_EQ(AdFields::readDescription(QStringLiteral("abc\r\nde\r\nf")).size(), 6);
}
