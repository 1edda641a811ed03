#include "about/frmAbout.h"

#include "support/RecordingLauncher.h"
#include "support/RecordingMessages.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace nivaro;

namespace {

struct FixedRegistry final : SystemInfoRegistry {
    std::optional<QString> path;
    std::optional<QString> viewerPath() const override { return path; }
    std::optional<QString> sharedToolsFolder() const override { return std::nullopt; }
    bool fileExists(const QString&) const override { return false; }
};

ProgramInfo sampleInfo()
{
    ProgramInfo info;
    info.major = 1;
    info.minor = 0;
    info.revision = 3;
    info.title = QStringLiteral("Nivaro");
    info.description = QStringLiteral("Описание программы");
    info.legalNotice = QStringLiteral("© Правовая строка");
    return info;
}

TEST(frmAbout, ShowsTitleVersionDescriptionAndNotice)
{
    FixedRegistry registry;
    RecordingLauncher launcher;
    RecordingMessages messages;
    SystemInfoLookup lookup(registry, launcher, messages);
    QWidget owner;
    owner.setWindowIcon(QIcon(QStringLiteral(":/about/banner.svg")));
    frmAbout box(sampleInfo(), lookup, &owner);

    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Nivaro"));
    EXPECT_EQ(box.lblTitle->text(), QStringLiteral("Nivaro"));
    EXPECT_EQ(box.lblVersion->text(), QStringLiteral("Version 1.0.3"));
    EXPECT_EQ(box.lblDescription->text(), QStringLiteral("Описание программы"));
    EXPECT_EQ(box.lblCopy->text(), QStringLiteral("© Правовая строка"));
    EXPECT_FALSE(box.Label1->text().isEmpty());
    EXPECT_FALSE(box.lblDisclaimer->text().isEmpty());
    EXPECT_EQ(box.cmdOK->text(), QStringLiteral("OK"));
    EXPECT_TRUE(box.cmdOK->isDefault());
    EXPECT_EQ(box.cmdSysInfo->text(), QStringLiteral("&System Info..."));
    EXPECT_EQ(box.lblTitle->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    // The banner is the bundled picture, at its own size; the icon is the owner's.
    EXPECT_EQ(box.picIcon->pixmap().size(), QSize(350, 91));
    EXPECT_EQ(box.picIcon->size(), QSize(350, 91));
    EXPECT_FALSE(box.Image1->pixmap().isNull());
    EXPECT_EQ(box.size(), QSize(387, 348));
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
}

TEST(frmAbout, CurrentProgramInfoReachesTheVersionLabel)
{
    FixedRegistry registry;
    RecordingLauncher launcher;
    RecordingMessages messages;
    SystemInfoLookup lookup(registry, launcher, messages);
    frmAbout box(ProgramInfo::current(), lookup);
    EXPECT_EQ(box.lblVersion->text(), QStringLiteral("Version 1.0.3"));
}

TEST(frmAbout, SystemInfoButtonStartsTheViewerOrSaysItIsUnavailable)
{
    for (const bool installed : { true, false }) {
        SCOPED_TRACE(installed ? "viewer installed" : "no viewer");
        FixedRegistry registry;
        if (installed)
            registry.path = QStringLiteral("/usr/bin/hardinfo");
        RecordingLauncher launcher;
        RecordingMessages messages;
        SystemInfoLookup lookup(registry, launcher, messages);
        frmAbout box(sampleInfo(), lookup);

        QTest::mouseClick(box.cmdSysInfo, Qt::LeftButton);

        if (installed) {
            ASSERT_EQ(launcher.started.size(), 1);
            EXPECT_EQ(launcher.started[0].program, QStringLiteral("/usr/bin/hardinfo"));
            EXPECT_TRUE(messages.shown.isEmpty());
        } else {
            EXPECT_TRUE(launcher.started.isEmpty());
            EXPECT_EQ(messages.last(), QStringLiteral("System Information Is Unavailable At This Time"));
        }
    }
}

TEST(frmAbout, OkClosesTheBox)
{
    FixedRegistry registry;
    RecordingLauncher launcher;
    RecordingMessages messages;
    SystemInfoLookup lookup(registry, launcher, messages);
    frmAbout box(sampleInfo(), lookup);
    box.show();
    QTest::mouseClick(box.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

} // namespace
