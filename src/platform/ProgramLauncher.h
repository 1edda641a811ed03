#pragma once

#include <QString>
#include <QStringList>

namespace nivaro {

// Starts outside programs (the word processor, the system information
// viewer). Programs are started directly, with an argument list and without
// a shell, so nothing in an argument can change what runs. Tests stand in for
// it to see what would have been started.
class ProgramLauncher
{
public:
    virtual ~ProgramLauncher() = default;
    // Starts `program` (a path, or a name looked up on PATH) and leaves it
    // running on its own; false when it could not be started.
    [[nodiscard]] virtual bool start(const QString& program, const QStringList& arguments) = 0;
};

// The real launcher: a detached process that outlives the program.
class DetachedProgramLauncher final : public ProgramLauncher
{
public:
    [[nodiscard]] bool start(const QString& program, const QStringList& arguments) override;
};

} // namespace nivaro
