/*
 * Turns the build's version macros into a plain value object and composes its display strings, the
 * version line building on the version number.
 */
#include "platform/ProgramInfo.h"

#include "NivaroVersion.h"

namespace nivaro {

ProgramInfo ProgramInfo::current()
{
    // Initialised by position, so this order must match the field declarations.
    return { NIVARO_VERSION_MAJOR, NIVARO_VERSION_MINOR, NIVARO_VERSION_PATCH, QStringLiteral(NIVARO_TITLE),
        QStringLiteral(NIVARO_DESCRIPTION), QStringLiteral(NIVARO_LEGAL_NOTICE) };
}

QString ProgramInfo::versionNumber() const
{
    // Each arg() fills the lowest placeholder left.
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision);
}

QString ProgramInfo::versionLine() const
{
    return QStringLiteral("Version ") + versionNumber();
}

QString ProgramInfo::aboutCaption() const
{
    return QStringLiteral("About ") + title;
}

} // namespace nivaro
