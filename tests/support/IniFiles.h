#pragma once

// Helpers for tests on INI files: their bytes as they are on disk.

#include "platform/PrivateProfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace iniFiles {

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Reads made after a change by another program see it once this has passed.
inline void waitPastSharedLook()
{
    std::this_thread::sleep_for(2 * nivaro::PrivateProfile::SharedLookInterval);
}

// Writes in place, as another program would (no temporary file, same inode).
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    waitPastSharedLook();
}

// The Windows-1251 bytes of a text.
inline QByteArray cp1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder.encode(text);
    EXPECT_FALSE(encoder.hasError()) << text.toStdString();
    return bytes;
}

inline QByteArray cp1251(const char* utf8)
{
    return cp1251(QString::fromUtf8(utf8));
}

inline QByteArray fixture(const char* name)
{
    return readBytes(QStringLiteral(NIVARO_FIXTURES "/ini/") + QString::fromLatin1(name));
}

// Permission bits do not stop the superuser.
inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}

inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace iniFiles
