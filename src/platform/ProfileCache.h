#pragma once

// The kept parses of profile files, keyed by the file's identity, so that a
// run of reads parses a file once and every read still sees the file as it
// is now: every earlier write, through any caller, and every change by
// another program made at least the shared-look interval before the read.
//
// A parse is reused while the file's identity (device, inode, size, change
// and modification times to the nanosecond) stays the same; while the
// modification time is too recent to tell a second change within the same
// clock tick of the file system, the bytes are read again and compared
// before the parse is reused. A look at the identity is a system call, which
// costs more than the read of a kept value (bench/storage measures both), so
// reads that follow the last look at a file within the shared-look interval
// share it: a burst of reads (the archive loaded value by value) looks once
// per interval. A write always looks afresh, so it never works on contents
// older than the file's.

#include "platform/ProfileText.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <chrono>
#include <memory>

namespace nivaro::PrivateProfile {

enum class FileState { Missing, Present, Unreadable };

struct LoadedProfile
{
    FileState state = FileState::Missing;
    std::shared_ptr<const Profile> profile; // an empty parse for a missing or unreadable file
};

// Whether a read may take the last look at the file for its own.
enum class Look { MayShare, Fresh };

class ProfileCache
{
public:
    // The one cache of the process. Every use holds its mutex.
    static ProfileCache& instance();

    QMutex mutex;
    // For the values that reads take out of a kept parse, under the mutex.
    TextDecoder decoder;

    // The file as it is now: missing, unreadable, or its parse.
    LoadedProfile load(const QString& path, Look look);
    // The file is about to change under this process's own hand.
    void forget(const QString& path) { m_entries.remove(path); }
    void clear() { m_entries.clear(); }
    quint64 parseCount() const { return m_parseCount; }

    // Time stamps taken as a file system of that resolution keeps them.
    static void setTimestampStep(qint64 nanoseconds);
    static void setSharedLookInterval(std::chrono::nanoseconds interval);

private:
    struct Stamp
    {
        qint64 device = 0;
        qint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Probe
    {
        FileState state = FileState::Missing;
        Stamp stamp;
    };
    struct Entry
    {
        QByteArray nativePath;
        Stamp stamp;
        bool recent = true;
        std::chrono::steady_clock::time_point lookedAt;
        std::shared_ptr<const Profile> profile;
    };
    static constexpr qsizetype MaxEntries = 16;

    static Probe probe(const QByteArray& nativePath);
    static bool isRecent(qint64 modifiedNs);
    static std::shared_ptr<const Profile> emptyProfile();

    QHash<QString, Entry> m_entries;
    quint64 m_parseCount = 0;
};

} // namespace nivaro::PrivateProfile
