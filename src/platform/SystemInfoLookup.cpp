/*
 * Chooses a system information viewer and starts it, with one message for every way this can fail.
 * StartSysInfo asks viewer(), which tries the registry's recorded path first and the shared tools
 * folder second. The registry that searches PATH reports no such folder, so with it only the first
 * step can give a viewer.
 */
#include "platform/SystemInfoLookup.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace nivaro {

std::optional<QString> SystemInfoLookup::viewer() const
{
    // 1. A recorded full path is the viewer, as it stands.
    if (const auto path = m_registry.viewerPath())
        return *path;
    // 2. Otherwise the viewer's program inside the shared tools folder, if it exists.
    if (const auto folder = m_registry.sharedToolsFolder()) {
        const QString candidate = *folder + QLatin1Char('/') + QLatin1String(SharedToolsViewerName);
        if (m_registry.fileExists(candidate))
            return candidate;
    }
    // 3. No viewer.
    return std::nullopt;
}

void SystemInfoLookup::StartSysInfo()
{
    const auto path = viewer();
    // An empty recorded path passes through viewer() and is stopped here, before the launcher sees
    // it.
    if (path && !path->isEmpty() && m_launcher.start(*path, {}))
        return;
    m_messages.plain(QString::fromLatin1(SystemInfoUnavailable));
}

QStringList PathSystemInfoRegistry::candidates()
{
    return { QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
             QStringLiteral("gnome-system-monitor"), QStringLiteral("plasma-systemmonitor"),
             QStringLiteral("ksysguard") };
}

std::optional<QString> PathSystemInfoRegistry::viewerPath() const
{
    for (const QString& name : candidates()) {
        // The result is empty for a name not found on PATH, so the earliest installed candidate
        // wins.
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return std::nullopt;
}

bool PathSystemInfoRegistry::fileExists(const QString& path) const
{
    return QFileInfo(path).isFile();
}

} // namespace nivaro
