#include "platform/ProfileCache.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <atomic>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <sys/stat.h>
#endif

namespace nivaro::PrivateProfile {

namespace {
std::atomic<qint64> timestampStepNs { 1 };
std::atomic<qint64> sharedLookNs { std::chrono::duration_cast<std::chrono::nanoseconds>(SharedLookInterval).count() };
} // namespace

ProfileCache& ProfileCache::instance()
{
    static ProfileCache cache;
    return cache;
}

void ProfileCache::setTimestampStep(qint64 nanoseconds)
{
    timestampStepNs = qMax<qint64>(nanoseconds, 1);
}

void ProfileCache::setSharedLookInterval(std::chrono::nanoseconds interval)
{
    sharedLookNs = interval.count();
}

ProfileCache::Probe ProfileCache::probe(const QByteArray& nativePath)
{
    Probe result;
#if defined(Q_OS_UNIX)
    struct stat st
    {
    };
    if (::stat(nativePath.constData(), &st) != 0) {
        result.state = (errno == ENOENT || errno == ENOTDIR) ? FileState::Missing : FileState::Unreadable;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.state = FileState::Unreadable;
        return result;
    }
    result.state = FileState::Present;
    result.stamp = { qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
        qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec };
#else
    const QFileInfo info(QFile::decodeName(nativePath)); // no inode here: size and times only
    if (!info.exists()) {
        result.state = FileState::Missing;
        return result;
    }
    if (!info.isFile()) {
        result.state = FileState::Unreadable;
        return result;
    }
    result.state = FileState::Present;
    result.stamp = { 0, 0, info.size(), info.lastModified().toMSecsSinceEpoch() * 1'000'000,
        info.metadataChangeTime().toMSecsSinceEpoch() * 1'000'000 };
#endif
    // As a file system with coarser time stamps would have them.
    if (const qint64 step = timestampStepNs.load(); step > 1) {
        result.stamp.modifiedNs -= result.stamp.modifiedNs % step;
        result.stamp.changedNs -= result.stamp.changedNs % step;
    }
    return result;
}

// A modification time this close to now may be shared by a further change
// made within the same clock tick of the file system (2 s on FAT); such a
// file's bytes are compared before its parse is reused.
bool ProfileCache::isRecent(qint64 modifiedNs)
{
    using namespace std::chrono;
    const qint64 now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return now - modifiedNs < 2'000'000'000;
}

std::shared_ptr<const Profile> ProfileCache::emptyProfile()
{
    static const auto empty = std::make_shared<const Profile>();
    return empty;
}

LoadedProfile ProfileCache::load(const QString& path, Look look)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    const auto kept = m_entries.find(path);
    const bool haveEntry = kept != m_entries.end();
    // 1. A read right after the last look at this file shares that look.
    const std::chrono::nanoseconds shared(sharedLookNs.load());
    if (haveEntry && look == Look::MayShare && now - kept->lookedAt < shared)
        return { FileState::Present, kept->profile };
    // 2. Look at the file.
    const QByteArray nativePath = haveEntry ? kept->nativePath : QFile::encodeName(path);
    const Probe before = probe(nativePath);
    if (before.state != FileState::Present) {
        m_entries.remove(path);
        return { before.state, emptyProfile() };
    }
    // 3. A parse of a file with the same identity is reused, unless its
    //    time stamp is too recent to vouch for its bytes.
    const bool sameFile = haveEntry && kept->stamp == before.stamp;
    if (sameFile && !kept->recent) {
        kept->lookedAt = now;
        return { FileState::Present, kept->profile };
    }
    // 4. Read the bytes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_entries.remove(path);
        return { FileState::Unreadable, emptyProfile() };
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_entries.remove(path);
        return { FileState::Unreadable, emptyProfile() };
    }
    file.close();
    // 5. The same bytes as the kept parse: keep it; otherwise parse them.
    std::shared_ptr<const Profile> profile;
    if (sameFile && kept->profile->isParseOf(bytes)) {
        profile = kept->profile;
    } else {
        profile = std::make_shared<const Profile>(parse(std::move(bytes)));
        ++m_parseCount;
    }
    // A text the program cannot read is as good as no read at all: it is
    // never written over.
    if (!profile->isUnderstood()) {
        m_entries.remove(path);
        return { FileState::Unreadable, emptyProfile() };
    }
    // 6. Remember the parse under the identity the file has after the
    //    read; a change during the read makes the next read compare again.
    const Probe after = probe(nativePath);
    if (after.state != FileState::Present) {
        m_entries.remove(path);
        return { FileState::Present, profile };
    }
    if (m_entries.size() >= MaxEntries && !haveEntry)
        m_entries.clear();
    const bool recent = !(after.stamp == before.stamp) || isRecent(after.stamp.modifiedNs);
    m_entries.insert(path, { nativePath, after.stamp, recent, now, profile });
    return { FileState::Present, profile };
}

} // namespace nivaro::PrivateProfile
