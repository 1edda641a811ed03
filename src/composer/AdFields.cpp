#include "composer/AdFields.h"

namespace nivaro {

QString fieldLabel(AdField field)
{
    switch (field) {
    case AdField::Name:
        return QStringLiteral("Имя");
    case AdField::City:
        return QStringLiteral("Город");
    case AdField::Address:
        return QStringLiteral("Адрес");
    case AdField::Phone:
        return QStringLiteral("Телефон");
    case AdField::Fax:
        return QStringLiteral("Факс");
    case AdField::EMail:
        return QStringLiteral("E-Mail");
    case AdField::WWW:
        return QStringLiteral("Web");
    case AdField::Desc:
        return QStringLiteral("Объявление");
    }
    return {};
}

const QString& AdFields::value(AdField field) const
{
    switch (field) {
    case AdField::Name:
        return name;
    case AdField::City:
        return city;
    case AdField::Address:
        return address;
    case AdField::Phone:
        return phone;
    case AdField::Fax:
        return fax;
    case AdField::EMail:
        return email;
    case AdField::WWW:
        return www;
    case AdField::Desc:
        return desc;
    }
    return desc;
}

namespace {

// Blanks are spaces: a no-break space, an em space or a tab is part of the
// text ("Е" and a no-break space is a city of two characters).
QString withoutOuterSpaces(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == u' ')
        ++from;
    while (to > from && text[to - 1] == u' ')
        --to;
    return text.mid(from, to - from).toString();
}

} // namespace

QString AdFields::readField(const QString& text)
{
    return withoutOuterSpaces(text);
}

QString AdFields::readDescription(const QString& text)
{
    QString joined = text;
    joined.remove(QStringLiteral("\r\n"));
    joined.remove(u'\n');
    joined.remove(u'\r');
    return withoutOuterSpaces(joined);
}

QString CheckAd(const AdFields& ad, AdCheck check)
{
    // 1. Name.
    if (ad.name.isEmpty())
        return QStringLiteral("Необходимо ввести Имя!");
    // 2. City: at least two characters.
    if (ad.city.size() < 2)
        return QStringLiteral("Необходимо ввести Город!");
    // 3. E-mail present.
    if (ad.email.isEmpty())
        return QStringLiteral("Необходимо ввести E-Mail!");
    // 4. E-mail form: an "@", a "." and at least six characters, wherever they stand.
    if (!ad.email.contains(u'@') || ad.email.size() < 6 || !ad.email.contains(u'.'))
        return QStringLiteral("Необходимо ввести правильный E-Mail!");
    // 5. Phone, for sending only: at least six characters of any kind.
    if (check == AdCheck::Submit && ad.phone.size() < 6)
        return QStringLiteral("Необходимо ввести правильный телефон!");
    // 6. Ad text: at least six characters.
    if (ad.desc.size() < 6)
        return QStringLiteral("Объявление должно быть не менее 6 символов!");
    return {};
}

} // namespace nivaro
