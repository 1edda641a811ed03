// Test entry for widget and browser tests: the offscreen platform, a
// QApplication, then GoogleTest.
#include "app/Startup.h"
#include "support/TestIsolation.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    nivaro::prepareProcess();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("NivaroTests"));
    QCoreApplication::setApplicationName(QStringLiteral("NivaroTests"));
    // Settings and data folders of the test run stay apart from the user's
    // own and from those of other test programs.
    TestIsolation isolation;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
