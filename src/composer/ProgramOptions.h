#pragma once

#include "catalogue/SiteTable.h"
#include "loading/ShownPageIntegration.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QSettings;

namespace nivaro {

// Everything the user can set in "Параметры программы", as the settings file
// holds it: one place that reads, checks and writes the program's settings,
// so that the dialog and the start of the program agree on what a value means.
struct ProgramOptions
{
    static constexpr int DefaultTimeLimitMs = DefaultParseTimeLimitMs;
    static constexpr int MaxTimeLimitMs = MaxParseTimeLimitMs;

    SiteTable sites = SiteTable::defaults();
    std::array<QString, SiteKindCount> codePages; // the names; "windows-1251" unless set
    QString archiveFolder; // empty: the default place (AdArchive::defaultFilePath)
    QString wordProcessor; // the command line; empty: the default one
    int timeLimitMs = DefaultTimeLimitMs;
    bool sendPreview = true;

    ProgramOptions();

    // Reads every setting. A value the program cannot take is told in
    // `problems`, once, with its key, the value and what is used instead.
    static ProgramOptions read(QSettings& settings, QStringList* problems = nullptr);
    static ProgramOptions fromUserSettings(QStringList* problems = nullptr);

    // What keeps these values from being saved, one line each; empty when
    // every one can be.
    QStringList check() const;
    // Writes them (a value at its default is removed from the file); false
    // when the file could not be written.
    [[nodiscard]] bool write(QSettings& settings) const;
};

// Why `folder` cannot hold the archive (it cannot be made, is a file, cannot
// be written), in words for the user; nothing when it can.
std::optional<QString> archiveFolderProblem(const QString& folder);

// A settings file that cannot be read back as settings (bytes that are not
// text, or that the settings reader rejects) is never written over: it is
// renamed beside itself, and the message says so. Nothing when the file is
// missing or readable.
std::optional<QString> setAsideUnreadableSettings(const QString& path);

} // namespace nivaro
