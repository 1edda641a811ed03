#pragma once

#include <QString>

namespace nivaro {

// The program's own title and version information, as the About box shows it.
struct ProgramInfo
{
    int major = 0;
    int minor = 0;
    int revision = 0;
    QString title;
    QString description;
    QString legalNotice;

    // This build's values, from the project version in CMake.
    static ProgramInfo current();

    // The three numbers, without leading zeros: "1.0.3".
    QString versionNumber() const;
    // "Version " and the number: "Version 1.0.3".
    QString versionLine() const;
    // "About " and the title.
    QString aboutCaption() const;
};

} // namespace nivaro
