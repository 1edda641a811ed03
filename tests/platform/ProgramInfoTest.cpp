/*
 * Checks the version line built from three numbers, and that the program's current details carry
 * the version string defined in NivaroVersion.h.
 */
#include "platform/ProgramInfo.h"

#include "NivaroVersion.h"

#include <gtest/gtest.h>

using namespace nivaro;

TEST(ProgramInfo, VersionLineHasTheThreeNumbersWithoutLeadingZeros)
{
    struct Row
    {
        int major, minor, revision;
        const char* expected;
    };
    // No part is dropped for being zero: 10, 2, 0 gives "Version 10.2.0".
    for (const Row& row :
        { Row { 1, 0, 3, "Version 1.0.3" }, Row { 10, 2, 0, "Version 10.2.0" }, Row { 0, 0, 0, "Version 0.0.0" } }) {
        ProgramInfo info;
        info.major = row.major;
        info.minor = row.minor;
        info.revision = row.revision;
        EXPECT_EQ(info.versionLine(), QString::fromLatin1(row.expected));
    }
}

TEST(ProgramInfo, CurrentComesFromTheProjectVersion)
{
    const ProgramInfo info = ProgramInfo::current();
    // Joined to the literal at compile time, so the macro has to be a string literal.
    EXPECT_EQ(info.versionLine(), QStringLiteral("Version " NIVARO_VERSION_STRING));
    EXPECT_EQ(info.title, QStringLiteral("Nivaro"));
    EXPECT_EQ(info.aboutCaption(), QStringLiteral("About Nivaro"));
    EXPECT_FALSE(info.description.isEmpty());
    EXPECT_FALSE(info.legalNotice.isEmpty());
}
