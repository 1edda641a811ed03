/*
 * Checks which system information viewer gets started, and that the user gets one plain message
 * when none can be. The table-driven test runs the lookup against a fake registry, a recording
 * launcher and recording messages, so no program is started. The last test uses the real registry
 * class, with PATH pointing to a temporary folder.
 */
#include "platform/SystemInfoLookup.h"

#include "support/RecordingLauncher.h"
#include "support/RecordingMessages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <optional>

using namespace nivaro;

namespace {

// Answers from preset values and notes every path it is asked about, so a test can tell that no
// file was looked for. The list is mutable because fileExists is const.
struct FakeRegistry final : SystemInfoRegistry {
    std::optional<QString> path;
    std::optional<QString> folder;
    QStringList existing;
    mutable QStringList tested;

    std::optional<QString> viewerPath() const override { return path; }
    std::optional<QString> sharedToolsFolder() const override { return folder; }
    bool fileExists(const QString& p) const override
    {
        tested.append(p);
        return existing.contains(p);
    }
};

// One row of the table. A row whose launcher fails must have a path, since the test reads it to
// check what was tried.
struct Case {
    const char* name;
    std::optional<QString> path;
    std::optional<QString> folder;
    QStringList existing;
    bool launcherSucceeds;
    QString expectStarted; // empty: the message instead
    QStringList expectTested;
};

class StartSysInfo : public ::testing::TestWithParam<Case> { };

TEST_P(StartSysInfo, StartsTheViewerOrSaysItIsUnavailable)
{
    const Case& c = GetParam();
    FakeRegistry registry;
    registry.path = c.path;
    registry.folder = c.folder;
    registry.existing = c.existing;
    RecordingLauncher launcher;
    launcher.succeeds = c.launcherSucceeds;
    RecordingMessages messages;

    SystemInfoLookup(registry, launcher, messages).StartSysInfo();

    // Compares the whole list, so an extra, missing or repeated file test fails the row.
    EXPECT_EQ(registry.tested, c.expectTested);
    if (c.expectStarted.isEmpty()) {
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].kind, RecordingMessages::Shown::Plain);
        EXPECT_EQ(messages.last(), QStringLiteral("System Information Is Unavailable At This Time"));
    } else {
        EXPECT_TRUE(messages.shown.isEmpty());
    }
    // A launcher that fails is still called once, so both a start and a message are expected
    // there. With nothing to start, it must not be called at all.
    if (!c.expectStarted.isEmpty() || !c.launcherSucceeds) {
        ASSERT_EQ(launcher.started.size(), 1);
        EXPECT_EQ(launcher.started[0].program, c.launcherSucceeds ? c.expectStarted : *c.path);
        EXPECT_TRUE(launcher.started[0].arguments.isEmpty());
    } else {
        EXPECT_TRUE(launcher.started.isEmpty());
    }
}

// The blanks in both paths would show any splitting of the path into arguments, of which there
// must be none.
const QString Viewer = QStringLiteral("/opt/tools/sysinfo viewer");
const QString Folder = QStringLiteral("/opt/shared tools");
const QString InFolder = Folder + QStringLiteral("/MSINFO32.EXE");

// Row names become part of the test names, where googletest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Registry, StartSysInfo,
    ::testing::Values(
        // The recorded path is used exactly, with no file test, even when the folder is there too.
        Case { "RecordedPathUsedWithoutFileTest", Viewer, Folder, {}, true, Viewer, {} },
        Case { "FolderWithViewerFile", std::nullopt, Folder, { InFolder }, true, InFolder, { InFolder } },
        Case { "FolderWithoutViewerFile", std::nullopt, Folder, {}, true, {}, { InFolder } },
        Case { "NeitherRecorded", std::nullopt, std::nullopt, {}, true, {}, {} },
        Case { "ViewerWillNotStart", Viewer, std::nullopt, {}, false, {}, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathSystemInfoRegistry, FindsTheFirstInstalledViewerOfItsList)
{
    const QByteArray savedPath = qgetenv("PATH");
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    // With this folder as the whole PATH, viewers installed on the machine cannot be found. The
    // change holds for the whole process, hence the saved value.
    qputenv("PATH", QFile::encodeName(bin.path()));
    PathSystemInfoRegistry registry;
    EXPECT_EQ(registry.viewerPath(), std::nullopt);

    // Two of the list installed: the earlier one in the list wins.
    const QStringList list = PathSystemInfoRegistry::candidates();
    ASSERT_GE(list.size(), 2);
    // Created in reverse, so that the order of creation cannot pass for the order of the list.
    for (const QString& name : { list[1], list[0] }) {
        QFile viewer(bin.filePath(name));
        ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
        viewer.write("#!/bin/sh\n");
        viewer.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The registry object is older than the files, so the search has to happen at the call and not
    // on construction.
    EXPECT_EQ(registry.viewerPath(), bin.filePath(list[0]));
    EXPECT_EQ(registry.sharedToolsFolder(), std::nullopt);
    qputenv("PATH", savedPath);
}

} // namespace
