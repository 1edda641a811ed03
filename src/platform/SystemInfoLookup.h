#pragma once

#include "platform/ProgramLauncher.h"
#include "platform/UserMessages.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace nivaro {

// Where the system information viewer is recorded. On the platform the
// program was first written for these were two registry values; here the
// real implementation (`PathSystemInfoRegistry`) looks on PATH, and tests
// answer with a fake.
class SystemInfoRegistry {
public:
    virtual ~SystemInfoRegistry() = default;
    // The viewer's full path, where it is recorded; used as it is.
    virtual std::optional<QString> viewerPath() const = 0;
    // The folder of shared tools that should hold the viewer's program
    // (`SharedToolsViewerName`), where it is recorded.
    virtual std::optional<QString> sharedToolsFolder() const = 0;
    virtual bool fileExists(const QString& path) const = 0;
};

// The viewer's file name inside the shared tools folder.
inline constexpr char SharedToolsViewerName[] = "MSINFO32.EXE";

// The text shown whenever the viewer cannot be started.
inline constexpr char SystemInfoUnavailable[] = "System Information Is Unavailable At This Time";

// Finds and starts the system information viewer.
class SystemInfoLookup {
public:
    SystemInfoLookup(const SystemInfoRegistry& registry, ProgramLauncher& launcher,
                     UserMessages& messages)
        : m_registry(registry)
        , m_launcher(launcher)
        , m_messages(messages)
    {
    }

    // The viewer to start: the recorded path without any file test, else the
    // viewer in the shared tools folder when that file exists, else nothing.
    std::optional<QString> viewer() const;

    // Starts the viewer, or tells the user, in one plain message, that it is
    // unavailable (not recorded, file missing, or it would not start).
    void StartSysInfo();

private:
    const SystemInfoRegistry& m_registry;
    ProgramLauncher& m_launcher;
    UserMessages& m_messages;
};

// This platform's answer: the first system information viewer of a short
// list that is installed on PATH. There is no shared tools folder here.
class PathSystemInfoRegistry final : public SystemInfoRegistry {
public:
    // The viewers looked for, in order of preference.
    static QStringList candidates();

    std::optional<QString> viewerPath() const override;
    std::optional<QString> sharedToolsFolder() const override { return std::nullopt; }
    bool fileExists(const QString& path) const override;
};

} // namespace nivaro
