// Test entry for window-free tests: a QCoreApplication for event loops and
// timers, then GoogleTest.
#include "support/TestIsolation.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("NivaroTests"));
    QCoreApplication::setApplicationName(QStringLiteral("NivaroTests"));
    // Settings and data folders of the test run stay apart from the user's
    // own and from those of other test programs.
    TestIsolation isolation;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
