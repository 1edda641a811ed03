#pragma once

#include "platform/ProgramLauncher.h"
#include "platform/UserMessages.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace nivaro {

// Where the system information viewer is recorded. On the platform the
// program was first written for these were two registry values; here the
// real implementation (`PathSystemInfoRegistry`) looks on PATH, and tests
// answer with a fake.
class SystemInfoRegistry
{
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

// What the program can tell of the system itself, where no viewer runs.
struct SystemFacts
{
    QString system; // "Debian GNU/Linux 12 (bookworm)"
    QString kernel; // "6.1.0-18-amd64"
    QString architecture; // "x86_64"
    QString qtVersion; // the Qt the program runs on
    QString engineVersion; // "Qt WebEngine 6.4.2 (Chromium 102…)"; empty when unknown
    QString screen; // "1280 × 900, 96 точек на дюйм"; empty when unknown
    qint64 memoryTotal = -1; // bytes; -1 when unknown
    qint64 memoryAvailable = -1;
    QString program; // "Nivaro 1.0.3"

    // The facts this process can read itself: system, kernel, architecture,
    // Qt and memory (from /proc/meminfo). Engine, screen and program are the
    // caller's to add.
    static SystemFacts ofThisSystem();
};

// The facts as the program's own short summary, in Russian, one per line.
QString systemSummaryText(const SystemFacts& facts);

// Finds and starts the system information viewer.
class SystemInfoLookup
{
public:
    SystemInfoLookup(const SystemInfoRegistry& registry, ProgramLauncher& launcher, UserMessages& messages)
        : m_registry(registry)
        , m_launcher(launcher)
        , m_messages(messages)
    { }

    // The viewer to start: the recorded path without any file test, else the
    // viewer in the shared tools folder when that file exists, else nothing.
    std::optional<QString> viewer() const;

    // Starts the viewer, or tells the user, in one plain message, that it is
    // unavailable (not recorded, file missing, or it would not start). With
    // a summary set, the user is shown that instead, as information, after a
    // line that says why no viewer runs.
    void StartSysInfo();

    // Where the system has no viewer, what the program tells of it itself.
    void setSummary(std::function<SystemFacts()> facts) { m_facts = std::move(facts); }

private:
    const SystemInfoRegistry& m_registry;
    ProgramLauncher& m_launcher;
    UserMessages& m_messages;
    std::function<SystemFacts()> m_facts;
};

// This platform's answer: the first system information viewer of a short
// list that is installed on PATH. There is no shared tools folder here.
class PathSystemInfoRegistry final : public SystemInfoRegistry
{
public:
    // The viewers looked for, in order of preference.
    static QStringList candidates();

    std::optional<QString> viewerPath() const override;
    std::optional<QString> sharedToolsFolder() const override { return std::nullopt; }
    bool fileExists(const QString& path) const override;
};

} // namespace nivaro
