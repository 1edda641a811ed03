// Reads the input as the program's settings file: the check at start that
// sets aside a file the settings reader cannot take, then every setting the
// program reads. What was read is written into a fresh file, which must read
// back the same values with no complaint: a value the program accepted once
// is one it can keep.

#include "catalogue/SiteKind.h"
#include "composer/ProgramOptions.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace nivaro;

namespace {

bool sameOptions(const ProgramOptions& a, const ProgramOptions& b)
{
    for (SiteKind kind : AllSiteKinds) {
        if (a.sites.baseAddress(kind) != b.sites.baseAddress(kind))
            return false;
        if (a.codePages[static_cast<int>(kind)].compare(b.codePages[static_cast<int>(kind)], Qt::CaseInsensitive) != 0)
            return false;
    }
    return a.sites.netGuestbookUser() == b.sites.netGuestbookUser() && a.archiveFolder == b.archiveFolder
        && a.wordProcessor.trimmed() == b.wordProcessor.trimmed() && a.timeLimitMs == b.timeLimitMs
        && a.sendPreview == b.sendPreview;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    static QTemporaryDir folder;
    const QDir dir(folder.path());
    const QString path = dir.filePath(QStringLiteral("Nivaro.ini"));
    const QString copy = dir.filePath(QStringLiteral("Written.ini"));
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }

    // A file set aside keeps its bytes, under another name.
    if (setAsideUnreadableSettings(path)) {
        if (QFile::exists(path))
            return 0; // could not be renamed: the message says so
        const QStringList aside = dir.entryList({ QStringLiteral("Nivaro.ini.unreadable-*") }, QDir::Files);
        if (aside.size() != 1)
            std::abort();
        QFile kept(dir.filePath(aside.first()));
        if (!kept.open(QIODevice::ReadOnly)
            || kept.readAll() != QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)))
            std::abort();
        return 0;
    }

    QSettings settings(path, QSettings::IniFormat);
    // The archive folder is made when it is missing: a fuzzed path must not
    // make folders on this machine.
    settings.remove(QStringLiteral("Archive/Folder"));
    QStringList problems;
    const ProgramOptions options = ProgramOptions::read(settings, &problems);
    if (!options.check().isEmpty())
        std::abort();

    {
        QSettings written(copy, QSettings::IniFormat);
        if (!options.write(written))
            std::abort();
    }
    QSettings again(copy, QSettings::IniFormat);
    QStringList problemsAgain;
    const ProgramOptions reread = ProgramOptions::read(again, &problemsAgain);
    if (!problemsAgain.isEmpty() || !sameOptions(options, reread))
        std::abort();
    return 0;
}
