#include "composer/WriteFailure.h"

#include "platform/PrivateProfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

namespace nivaro {

namespace {

// Less free room than this beside a file counts as a full disk: a save
// writes the whole file anew.
constexpr qint64 SpareBytes = 64 * 1024;

} // namespace

QString describeWriteFailure(const QString& filePath)
{
    const QFileInfo file(filePath);
    const QString folderPath = file.absolutePath();
    const QFileInfo folder(folderPath);
    const QString shownFolder = QDir::toNativeSeparators(folderPath);
    if (file.isDir())
        return QStringLiteral("на месте файла находится папка с тем же именем");
    if (!folder.exists())
        return QStringLiteral("папки %1 нет").arg(shownFolder);
    if (!folder.isDir())
        return QStringLiteral("%1 — не папка, а файл").arg(shownFolder);
    // The owner's write permission decides, as the platform's read-only
    // attribute does, even for an administrator.
    if (file.exists() && !(file.permissions() & QFileDevice::WriteOwner))
        return QStringLiteral("файл доступен только для чтения");
    const QStorageInfo disk(folderPath);
    if (disk.isValid() && disk.isReadOnly())
        return QStringLiteral("диск доступен только для чтения");
    {
        // A save writes a new file beside the old one: can one be made?
        QTemporaryFile probe(QDir(folderPath).filePath(file.fileName() + QStringLiteral(".XXXXXX")));
        if (!probe.open())
            return QStringLiteral("в папку %1 нельзя записывать").arg(shownFolder);
    }
    if (PrivateProfile::isUnreadable(filePath))
        return QStringLiteral("файл не удаётся прочитать (он не открывается или записан в кодировке, "
                              "которую программа не понимает), и программа его не изменяет");
    if (disk.isValid() && disk.bytesAvailable() < file.size() + SpareBytes)
        return QStringLiteral("на диске не осталось свободного места");
    return QStringLiteral("запись на диск прервалась (диск переполнен, отключён или занят)");
}

} // namespace nivaro
