#include "platform/PrivateProfile.h"

#include "platform/AtomicSave.h"
#include "platform/ProfileCache.h"
#include "platform/ProfileText.h"

#include <QMutexLocker>
#include <functional>
#include <optional>

namespace nivaro::PrivateProfile {

namespace {

bool named(const QString& name)
{
    return !trimBlanks(QStringView(name)).isEmpty();
}

// The new text of the file for an edit of its parse, or nothing when the
// edit changes nothing.
using Edit = std::function<std::optional<QByteArray>(const Profile&)>;

WriteResult apply(const QString& path, const Edit& edit, FileLayout layout = FileLayout::AsItIs)
{
    if (path.isEmpty())
        return WriteResult::FileNotWritten;
    ProfileCache& files = ProfileCache::instance();
    QMutexLocker lock(&files.mutex);
    // 1. Read the file as it is now; a file that is there but cannot be read
    //    is never replaced.
    const LoadedProfile current = files.load(path, Look::Fresh);
    if (current.state == FileState::Unreadable)
        return WriteResult::FileNotWritten;
    // 2. Asked for the program's own layout, a file in another one is
    //    converted first, every character kept, or it is not written.
    const Profile* profile = current.profile.get();
    std::optional<Profile> converted;
    if (layout == FileLayout::Own && current.state == FileState::Present && !profile->isOwnLayout()) {
        converted = inOwnLayout(*profile, nullptr);
        if (!converted)
            return WriteResult::FileTextNotStorable;
        profile = &*converted;
    }
    // 3. Work out the new contents; nothing to change, nothing written.
    std::optional<QByteArray> text = edit(*profile);
    if (!text && converted)
        text = converted->bytes;
    if (!text)
        return WriteResult::Written;
    // 4. Replace the file, in its encoding.
    files.forget(path);
    return replaceFile(path, profile->fileBytes(*text)) ? WriteResult::Written : WriteResult::FileNotWritten;
}

} // namespace

QString readString(const QString& section, const QString& key, const QString& givenDefault, const QString& filePath)
{
    // The default comes back without its trailing blanks, as the function
    // this stands in for gives it.
    qsizetype defaultEnd = givenDefault.size();
    while (defaultEnd > 0 && givenDefault[defaultEnd - 1] == u' ')
        --defaultEnd;
    const QString defaultValue = givenDefault.left(defaultEnd);
    // 1. No section or key name: the default.
    if (!named(section) || !named(key))
        return defaultValue;
    // 2. The file as it is now.
    ProfileCache& files = ProfileCache::instance();
    QMutexLocker lock(&files.mutex);
    const LoadedProfile file = files.load(filePath, Look::MayShare);
    // 3. The value of the first key of that name in the first section of that name.
    return valueOf(*file.profile, section, key, files.decoder).value_or(defaultValue);
}

QStringList readStrings(const QList<StringRead>& reads, const QString& filePath)
{
    QStringList values;
    values.reserve(reads.size());
    ProfileCache& files = ProfileCache::instance();
    QMutexLocker lock(&files.mutex);
    const LoadedProfile file = files.load(filePath, Look::MayShare);
    for (const StringRead& read : reads) {
        if (!named(read.section) || !named(read.key)) {
            values.append(QString());
            continue;
        }
        values.append(valueOf(*file.profile, read.section, read.key, files.decoder).value_or(QString()));
    }
    return values;
}

bool hasSection(const QString& section, const QString& filePath)
{
    if (!named(section))
        return false;
    ProfileCache& files = ProfileCache::instance();
    QMutexLocker lock(&files.mutex);
    return files.load(filePath, Look::MayShare).profile->section(section) != nullptr;
}

QStringList readNumberedStrings(const QString& section, const QString& filePath)
{
    if (!named(section))
        return {};
    ProfileCache& files = ProfileCache::instance();
    QMutexLocker lock(&files.mutex);
    const LoadedProfile file = files.load(filePath, Look::Fresh);
    return numberedValues(*file.profile, section, files.decoder);
}

SectionBuffer readSection(const QString& section, qsizetype bufferSize, const QString& filePath)
{
    const QChar nul(0);
    SectionBuffer result;
    if (bufferSize < 2) {
        result.buffer = QString(qMax<qsizetype>(bufferSize, 0), nul);
        return result;
    }
    // 1. Every line of the first section of that name, blank and comment lines
    //    left out, each followed by a NUL.
    QString list;
    if (named(section)) {
        ProfileCache& files = ProfileCache::instance();
        QMutexLocker lock(&files.mutex);
        const LoadedProfile file = files.load(filePath, Look::MayShare);
        list = sectionList(*file.profile, section, files.decoder);
    }
    // 2. It fits with the closing NUL: all of it. Nothing at all: two NULs.
    if (list.size() + 1 <= bufferSize) {
        result.copied = list.size();
        result.buffer = list.isEmpty() ? QString(2, nul) : list + nul;
        return result;
    }
    // 3. Otherwise it is cut after bufferSize - 2 characters, then two NULs.
    result.copied = bufferSize - 2;
    result.buffer = list.first(bufferSize - 2) + nul + nul;
    return result;
}

WriteResult writeString(const QString& section, const QString& key, const QString& value, const QString& filePath)
{
    return writeStrings({ { section, key, value } }, filePath);
}

WriteResult writeStrings(const QList<StringWrite>& writes, const QString& filePath, FileLayout layout)
{
    // 1. When the file cannot hold one of the names or values, nothing is
    //    written.
    if (!areStorable(writes))
        return WriteResult::TextNotStorable;
    // 2. All of them in one edit of the file.
    return apply(
        filePath, [&](const Profile& profile) { return edited(profile, writes); }, layout);
}

bool isUnreadable(const QString& filePath)
{
    ProfileCache& files = ProfileCache::instance();
    QMutexLocker lock(&files.mutex);
    return files.load(filePath, Look::Fresh).state == FileState::Unreadable;
}

std::optional<UnkeptCharacter> findUnkeptCharacter(const QString& filePath)
{
    ProfileCache& files = ProfileCache::instance();
    QMutexLocker lock(&files.mutex);
    const LoadedProfile file = files.load(filePath, Look::Fresh);
    if (file.profile->encoding == FileEncoding::Windows1251)
        return std::nullopt;
    UnkeptCharacter unkept;
    if (inOwnLayout(*file.profile, &unkept))
        return std::nullopt;
    return unkept;
}

WriteResult deleteKey(const QString& section, const QString& key, const QString& filePath)
{
    return apply(filePath, [&](const Profile& profile) { return withoutKey(profile, section, key); });
}

WriteResult deleteSection(const QString& section, const QString& filePath)
{
    return apply(filePath, [&](const Profile& profile) { return withoutSection(profile, section); });
}

quint64 parseCountForTests()
{
    ProfileCache& files = ProfileCache::instance();
    QMutexLocker lock(&files.mutex);
    return files.parseCount();
}

void failNextWritesForTests(int count)
{
    failNextReplacementsForTests(count);
}

void setTimestampResolutionForTests(qint64 nanoseconds)
{
    ProfileCache::setTimestampStep(nanoseconds);
}

void setSharedLookIntervalForTests(std::chrono::nanoseconds interval)
{
    ProfileCache::setSharedLookInterval(interval);
}

void clearCacheForTests()
{
    ProfileCache& files = ProfileCache::instance();
    QMutexLocker lock(&files.mutex);
    files.clear();
}

} // namespace nivaro::PrivateProfile
