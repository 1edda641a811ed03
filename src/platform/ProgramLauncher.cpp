/*
 * Starts a program as a detached process through QProcess, refusing an empty program name
 * beforehand.
 */
#include "platform/ProgramLauncher.h"

#include <QProcess>

namespace nivaro {

bool DetachedProgramLauncher::start(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments);
}

} // namespace nivaro
