#include "platform/AtomicSave.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <atomic>

namespace nivaro::PrivateProfile {

namespace {
std::atomic<int> failingReplacements { 0 };
} // namespace

bool replaceFile(const QString& path, const QByteArray& bytes)
{
    // 1. A file its owner may not write is read-only, whoever asks.
    if (QFileInfo::exists(path) && !(QFile::permissions(path) & QFileDevice::WriteOwner))
        return false;
    // 2. Write the temporary file; a failure on the way leaves the file alone.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (failingReplacements.load() > 0) {
        --failingReplacements;
        file.write(bytes.first(bytes.size() / 2));
        file.cancelWriting();
        return file.commit();
    }
    // The bytes reach the disk only at the flush, and a failure there (a full
    // disk) does not stop commit() from renaming the short file over the old
    // one: the flush is made, and looked at, here.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    // 3. Rename it over the file.
    return file.commit();
}

void failNextReplacementsForTests(int count)
{
    failingReplacements = count;
}

} // namespace nivaro::PrivateProfile
