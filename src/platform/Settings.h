#pragma once

#include <QSettings>
#include <memory>
#include <optional>

namespace nivaro {

// The program's settings: one INI file in the user's configuration folder
// (~/.config/Nivaro/Nivaro.ini). Every part of the program that keeps a
// setting opens it through here, each under a group of its own.
std::unique_ptr<QSettings> programSettings();

// A setting's value as a message quotes it: at most its first
// `SettingValueShownLength` characters, then "…", so that a huge value
// cannot stretch a message box past the screen.
inline constexpr qsizetype SettingValueShownLength = 200;
QString shownSettingValue(const QString& value);

// A yes/no setting as the file holds it: "true", "false" (as the settings
// write them), "1"/"0", "yes"/"no", "on"/"off", any letter case; nothing for
// anything else.
std::optional<bool> settingFlag(const QString& text);

} // namespace nivaro
