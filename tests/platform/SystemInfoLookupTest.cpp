/*
 * Exercises the start of a system information viewer with a fake registry, a recording launcher
 * and a recording message sink. A recorded viewer path is taken first, then a fixed file name in a
 * shared folder, and failing both a message is shown. With a summary callback set, that message
 * gives the reason followed by a text of system facts. Further tests run the PATH search on a
 * temporary directory and check the summary text, with fixed facts and with those of the running
 * machine.
 */
#include "platform/SystemInfoLookup.h"

#include "support/RecordingLauncher.h"
#include "support/RecordingMessages.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace nivaro;

namespace {

// A nullopt path or folder stands for an entry that is not recorded. File questions are answered
// from `existing`, not from the disk.
struct FakeRegistry final : SystemInfoRegistry
{
    std::optional<QString> path;
    std::optional<QString> folder;
    QStringList existing;
    // Mutable because fileExists() is const in the interface yet has to log its call. Order and
    // repeats are kept, so a needless second file test shows up in the comparison.
    mutable QStringList tested;

    std::optional<QString> viewerPath() const override { return path; }
    std::optional<QString> sharedToolsFolder() const override { return folder; }
    bool fileExists(const QString& p) const override
    {
        tested.append(p);
        return existing.contains(p);
    }
};

struct Case
{
    const char* name;
    std::optional<QString> path;
    std::optional<QString> folder;
    QStringList existing;
    bool launcherSucceeds;
    QString expectStarted; // empty: the message instead
    QStringList expectTested;
};

class StartSysInfo : public ::testing::TestWithParam<Case>
{
};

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

    EXPECT_EQ(registry.tested, c.expectTested);
    if (c.expectStarted.isEmpty()) {
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].kind, RecordingMessages::Shown::Plain);
        EXPECT_EQ(messages.last(), QStringLiteral("System Information Is Unavailable At This Time"));
    } else {
        EXPECT_TRUE(messages.shown.isEmpty());
    }
    // One attempt is expected when the viewer starts and also when the launcher refuses. In the
    // refused case expectStarted is empty, so the program is compared with *c.path; a new row with
    // a failing launcher must therefore set a path.
    if (!c.expectStarted.isEmpty() || !c.launcherSucceeds) {
        ASSERT_EQ(launcher.started.size(), 1);
        EXPECT_EQ(launcher.started[0].program, c.launcherSucceeds ? c.expectStarted : *c.path);
        EXPECT_TRUE(launcher.started[0].arguments.isEmpty());
    } else {
        EXPECT_TRUE(launcher.started.isEmpty());
    }
}

const QString Viewer = QStringLiteral("/opt/tools/sysinfo viewer");
const QString Folder = QStringLiteral("/opt/shared tools");
// Must stay below Folder: constants like these are initialised in the order they are written in
// the file.
const QString InFolder = Folder + QStringLiteral("/MSINFO32.EXE");

// The last argument turns each row's name into the test's suffix, so names must be unique and hold
// just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Registry, StartSysInfo,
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
    // PATH belongs to the whole process, so its value is kept here and put back at the end for the
    // tests that follow.
    const QByteArray savedPath = qgetenv("PATH");
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    qputenv("PATH", QFile::encodeName(bin.path()));
    PathSystemInfoRegistry registry;
    EXPECT_EQ(registry.viewerPath(), std::nullopt);

    // Two of the list installed: the earlier one in the list wins.
    const QStringList list = PathSystemInfoRegistry::candidates();
    ASSERT_GE(list.size(), 2);
    // Created in reverse order, so that being first on disk cannot be the reason list[0] wins.
    for (const QString& name : { list[1], list[0] }) {
        QFile viewer(bin.filePath(name));
        ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
        viewer.write("#!/bin/sh\n");
        viewer.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The same registry object found nothing above, so this also shows that an earlier empty
    // result is not remembered.
    EXPECT_EQ(registry.viewerPath(), bin.filePath(list[0]));
    EXPECT_EQ(registry.sharedToolsFolder(), std::nullopt);
    qputenv("PATH", savedPath);
}

} // namespace

namespace {

SystemFacts sampleFacts()
{
    SystemFacts facts;
    facts.system = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    facts.kernel = QStringLiteral("6.1.0-18-amd64");
    facts.architecture = QStringLiteral("x86_64");
    facts.qtVersion = QStringLiteral("6.4.2");
    facts.engineVersion = QStringLiteral("Qt WebEngine 6.4.2 (Chromium 102)");
    facts.screen = QStringLiteral("1280 × 900, 96 точек на дюйм");
    // The cast comes first because 16 GiB does not fit a 32-bit int. 400 MiB is about 0.39 GiB,
    // hence 16,4 after rounding. The 700 MiB below stays under one GiB and is printed in
    // megabytes.
    facts.memoryTotal = qint64(16) * 1024 * 1024 * 1024 + qint64(400) * 1024 * 1024; // 16,4 ГБ
    facts.memoryAvailable = qint64(700) * 1024 * 1024;
    facts.program = QStringLiteral("Nivaro 1.0.3");
    return facts;
}

// Where this system has no viewer, or the one found will not start, the user
// gets the program's own summary as information, after a line saying why.
TEST(StartSysInfoWithSummary, TellsWhyAndShowsTheSummaryInstead)
{
    struct SummaryCase
    {
        const char* name;
        std::optional<QString> path;
        bool launcherSucceeds;
        QString why; // empty: the viewer started, nothing shown
    };
    const QString notInstalled = QStringLiteral("Программа сведений о системе не установлена (например, пакет %1).")
                                     .arg(PathSystemInfoRegistry::candidates().constFirst());
    // The failure text quotes just the file name: "/opt/tools/sysinfo viewer" becomes "sysinfo
    // viewer".
    const SummaryCase cases[] = {
        { "NoViewer", std::nullopt, true, notInstalled },
        { "ViewerWillNotStart", Viewer, false,
            QStringLiteral("Не удалось запустить программу сведений о системе «sysinfo viewer».") },
        { "ViewerStarts", Viewer, true, {} },
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRegistry registry;
        registry.path = c.path;
        RecordingLauncher launcher;
        launcher.succeeds = c.launcherSucceeds;
        RecordingMessages messages;
        // Counts how often the facts are gathered: once when a summary is shown, not at all when
        // the viewer starts. Declared before `lookup`, whose callback refers to it.
        int asked = 0;
        SystemInfoLookup lookup(registry, launcher, messages);
        lookup.setSummary([&] {
            ++asked;
            return sampleFacts();
        });

        lookup.StartSysInfo();

        if (c.why.isEmpty()) {
            EXPECT_TRUE(messages.shown.isEmpty());
            EXPECT_EQ(asked, 0);
            continue;
        }
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].kind, RecordingMessages::Shown::Information);
        // The expected text uses systemSummaryText() itself, so this checks how reason and summary
        // are joined; the summary's own wording is checked in the SystemSummary tests.
        EXPECT_EQ(messages.last(), c.why + QStringLiteral("\n\n") + systemSummaryText(sampleFacts()));
        EXPECT_EQ(asked, 1);
    }
}

TEST(SystemSummary, SaysEachKnownFactOnItsOwnLineAndLeavesOutTheUnknown)
{
    EXPECT_EQ(systemSummaryText(sampleFacts()),
        QStringLiteral("Система: Debian GNU/Linux 12 (bookworm), ядро 6.1.0-18-amd64 (x86_64)\n"
                       "Программа: Nivaro 1.0.3\n"
                       "Qt: 6.4.2\n"
                       "Браузерный движок: Qt WebEngine 6.4.2 (Chromium 102)\n"
                       "Экран: 1280 × 900, 96 точек на дюйм\n"
                       "Память: всего 16,4 ГБ, свободно 700 МБ"));

    // An unknown system name still gets its line, as "неизвестна", while the other empty facts
    // lose theirs.
    SystemFacts bare;
    bare.qtVersion = QStringLiteral("6.4.2");
    EXPECT_EQ(systemSummaryText(bare), QStringLiteral("Система: неизвестна\nQt: 6.4.2"));

    // With the available memory left at its default, just the "свободно" part goes and the total
    // stays.
    SystemFacts noFree = bare;
    noFree.memoryTotal = qint64(512) * 1024 * 1024;
    EXPECT_EQ(systemSummaryText(noFree), QStringLiteral("Система: неизвестна\nQt: 6.4.2\nПамять: всего 512 МБ"));
}

TEST(SystemSummary, ReadsThisSystemsOwnFacts)
{
    const SystemFacts facts = SystemFacts::ofThisSystem();
    EXPECT_FALSE(facts.system.isEmpty());
    EXPECT_FALSE(facts.architecture.isEmpty());
    // qVersion() reports the Qt library loaded at run time, which can differ from the one compiled
    // against.
    EXPECT_EQ(facts.qtVersion, QString::fromLatin1(qVersion()));
    EXPECT_GT(facts.memoryTotal, 0);
    EXPECT_GE(facts.memoryAvailable, 0);
    EXPECT_LE(facts.memoryAvailable, facts.memoryTotal);
}

} // namespace
