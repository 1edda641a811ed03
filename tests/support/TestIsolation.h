#pragma once

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

// Test programs run side by side (ctest -j): each gets settings and an archive
// folder of its own, created empty for the run and removed after it, so no
// program sees what another one, or an earlier run, left behind.
class TestIsolation
{
public:
    TestIsolation()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        const QString archive = QDir(m_folder.path()).filePath(QStringLiteral("archive"));
        QSettings(
            QSettings::IniFormat, QSettings::UserScope, QStringLiteral("NivaroTests"), QStringLiteral("NivaroTests"))
            .setValue(QStringLiteral("Archive/Folder"), archive);
    }

    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};
