#include "app/about/frmAbout.h"

#include "support/RecordingLauncher.h"
#include "support/RecordingMessages.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

struct FixedRegistry final : SystemInfoRegistry
{
    std::optional<QString> path;
    std::optional<QString> viewerPath() const override { return path; }
    std::optional<QString> sharedToolsFolder() const override { return std::nullopt; }
    bool fileExists(const QString&) const override { return false; }
};

// What the box works with: a registry, a launcher and the user's messages.
struct AboutParts
{
    FixedRegistry registry;
    RecordingLauncher launcher;
    RecordingMessages messages;
    // Members are built in the order declared, so the lookup must stay below the three objects it
    // is built from.
    SystemInfoLookup lookup { registry, launcher, messages };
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
    AboutParts parts;
    SystemInfoLookup& lookup = parts.lookup;
    QWidget owner;
    // Set before the box is built, so that the owner already has an icon for the Image1 check
    // further down.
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
    // Equal smallest and largest sizes are what keep the user from resizing the box.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
}

TEST(frmAbout, CurrentProgramInfoReachesTheVersionLabel)
{
    AboutParts parts;
    SystemInfoLookup& lookup = parts.lookup;
    frmAbout box(ProgramInfo::current(), lookup);
    // Written out rather than taken from the version macro, so this text must change along with
    // the project's version.
    EXPECT_EQ(box.lblVersion->text(), QStringLiteral("Version 1.0.3"));
}

TEST(frmAbout, SystemInfoButtonStartsTheViewerOrSaysItIsUnavailable)
{
    // Both outcomes run with fresh recorders, so nothing from the first round can satisfy the
    // checks of the second.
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

// Where `widget`, as drawn on the screen, has ink: pixels that differ
// clearly from the box's background.
QRect inkOf(QWidget& widget, const QColor& background)
{
    const QImage image = widget.grab().toImage();
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int difference = std::max({ std::abs(c.red() - background.red()),
                std::abs(c.green() - background.green()), std::abs(c.blue() - background.blue()) });
            if (difference > 80)
                ink |= QRect(x * widget.width() / image.width(), y * widget.height() / image.height(), 1, 1);
        }
    }
    return ink;
}

TEST(frmAbout, EveryTextStaysWithinItsFrameInTheFontsInUse)
{
    AboutParts parts;
    SystemInfoLookup& lookup = parts.lookup;
    QWidget owner;
    frmAbout box(ProgramInfo::current(), lookup, &owner);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // The box keeps its size.
    EXPECT_EQ(box.size(), QSize(387, 348));

    const QColor background = box.palette().color(QPalette::Window);
    for (QLabel* label :
        { box.lblTitle, box.lblVersion, box.lblDescription, box.Label1, box.lblCopy, box.lblDisclaimer }) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_GE(label->font().pointSizeF(), 6.5);
        // Drawn: something shows, and a line cut by the frame's edge would
        // leave ink on its last row or column.
        const QRect ink = inkOf(*label, background);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_LT(ink.bottom(), label->height() - 1) << ink.bottom() << " of " << label->height();
        EXPECT_LT(ink.right(), label->width() - 1) << ink.right() << " of " << label->width();
        // Measured: all its lines fit.
        const QRect needed = label->fontMetrics().boundingRect(label->contentsRect(), Qt::TextWordWrap, label->text());
        EXPECT_LE(needed.height(), label->height());
    }
    // The buttons' texts with the style's margins on both sides.
    for (QPushButton* button : { box.cmdOK, box.cmdSysInfo }) {
        SCOPED_TRACE(button->objectName().toStdString());
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(text) + 2 * (margin + frame), button->width());
        EXPECT_LE(button->fontMetrics().height() + 2 * frame, button->height());
    }
    EXPECT_TRUE(box.textsFit());
}

TEST(frmAbout, AFixedBoxWithoutMinimiseOrMaximise)
{
    AboutParts parts;
    SystemInfoLookup& lookup = parts.lookup;
    QWidget owner;
    owner.setGeometry(200, 150, 800, 600);
    owner.show();
    frmAbout box(sampleInfo(), lookup, &owner);
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    // Centred on its owner.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // Allows for rounding when halving odd sizes: one unit off in both directions adds up to 2 and
    // passes.
    EXPECT_LE((box.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
}

TEST(frmAbout, OkClosesTheBox)
{
    AboutParts parts;
    SystemInfoLookup& lookup = parts.lookup;
    frmAbout box(sampleInfo(), lookup);
    box.show();
    // The box was opened with show() rather than exec(), so no nested event loop holds up the
    // test, and the result can be read straight after the click.
    QTest::mouseClick(box.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

} // namespace
