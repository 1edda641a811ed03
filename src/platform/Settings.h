#pragma once

#include <QSettings>

#include <memory>

namespace nivaro {

// The program's settings: one INI file in the user's configuration folder
// (~/.config/Nivaro/Nivaro.ini). Every part of the program that keeps a
// setting opens it through here, each under a group of its own.
std::unique_ptr<QSettings> programSettings();

} // namespace nivaro
