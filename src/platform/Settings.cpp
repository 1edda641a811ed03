/*
 * Opens the program's settings store and turns raw setting text into a short quotable form or a
 * yes/no answer.
 */
#include "platform/Settings.h"

#include <QCoreApplication>

namespace nivaro {

std::unique_ptr<QSettings> programSettings()
{
    // The names must be set on the application before this call, since they determine the file.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
        QCoreApplication::applicationName());
}

QString shownSettingValue(const QString& value)
{
    if (value.size() <= SettingValueShownLength)
        return value;
    // Lengths count UTF-16 units, so a character outside the basic plane takes two.
    qsizetype cut = SettingValueShownLength;
    // Never half a surrogate pair.
    if (value.at(cut - 1).isHighSurrogate())
        --cut;
    return value.left(cut) + QChar(0x2026);
}

std::optional<bool> settingFlag(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"1" || t == u"yes" || t == u"on")
        return true;
    if (t == u"false" || t == u"0" || t == u"no" || t == u"off")
        return false;
    return std::nullopt;
}

} // namespace nivaro
