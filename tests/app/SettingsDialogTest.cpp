/*
 * Drives the settings dialog through its fields and calls save and probe directly, with refusals
 * collected by RecordingMessages. Saved values go to the program's settings store, which outlives
 * the dialog, so the first test clears its groups around its work. Probe results are read from the
 * label beside each address.
 */
#include "app/SettingsDialog.h"

#include "composer/ProgramOptions.h"
#include "platform/Settings.h"
#include "support/LoopbackServer.h"
#include "support/RecordingMessages.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace nivaro;

// The dialog refuses what cannot be taken, with the reason, and writes
// nothing then; what it saves the next start reads back.
TEST(SettingsDialog, RefusesABadFolderWithItsReasonAndSavesWhatIsGood)
{
    // Must come before the options are read, or a leftover address would fill the dialog and break
    // the check that nothing was written.
    programSettings()->remove(QStringLiteral("Sites"));
    RecordingMessages messages;
    SettingsDialog dialog(ProgramOptions::fromUserSettings(), messages);
    dialog.folderEdit()->setText(QStringLiteral("/proc/nonexistent/dir"));
    // A good address next to the bad folder shows that one refusal holds back the whole save.
    dialog.addressEdit(SiteKind::ForumSite)->setText(QStringLiteral("http://forum-host/"));
    EXPECT_FALSE(dialog.save());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.last().contains(
        QStringLiteral("Папка архива /proc/nonexistent/dir не подходит: такую папку нельзя создать")))
        << messages.last().toStdString();
    EXPECT_FALSE(programSettings()->contains(QStringLiteral("Sites/ForumSite")));

    // The forum address typed earlier stays in the dialog, and the last save is what finally
    // writes it.
    dialog.folderEdit()->clear();
    dialog.addressEdit(SiteKind::WebForum)->setText(QStringLiteral("ftp://nope/"));
    EXPECT_FALSE(dialog.save());
    EXPECT_TRUE(messages.last().contains(QStringLiteral("Адрес сайта WebForum «ftp://nope/» не подходит")))
        << messages.last().toStdString();

    // An empty address is accepted and reads back as the default one.
    dialog.addressEdit(SiteKind::WebForum)->clear();
    dialog.timeLimitBox()->setValue(9000);
    EXPECT_TRUE(dialog.save());
    QStringList problems;
    const ProgramOptions back = ProgramOptions::fromUserSettings(&problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    EXPECT_EQ(back.sites.baseAddress(SiteKind::ForumSite), QStringLiteral("http://forum-host/"));
    EXPECT_TRUE(back.sites.usesDefaultAddress(SiteKind::WebForum));
    EXPECT_EQ(back.timeLimitMs, 9000);
    programSettings()->remove(QStringLiteral("Sites"));
    programSettings()->remove(QStringLiteral("Integration"));
}

TEST(SettingsDialog, ProbeSaysWhatAnswered)
{
    LoopbackServer server { LoopbackServer::utf8Page("<title>Доска</title><p>Добро пожаловать</p>") };
    RecordingMessages messages;
    SettingsDialog dialog(ProgramOptions(), messages);
    // The spy's wait counts only signals that arrive while it is waiting, so these probes have to
    // answer later, from the event loop.
    QSignalSpy probed(&dialog, &SettingsDialog::probed);
    dialog.addressEdit(SiteKind::GuestbookHost)->setText(server.base());
    dialog.probe(SiteKind::GuestbookHost);
    ASSERT_TRUE(probed.wait(10000));
    EXPECT_EQ(
        dialog.probeLabel(SiteKind::GuestbookHost)->text(), QStringLiteral("Ответил: 200, «Доска Добро пожаловать»"));

    // Relies on nothing listening on port 9 of this machine, so that the connection is refused.
    dialog.addressEdit(SiteKind::TradeBoard)->setText(QStringLiteral("http://127.0.0.1:9/"));
    dialog.probe(SiteKind::TradeBoard);
    ASSERT_TRUE(probed.wait(10000));
    EXPECT_EQ(dialog.probeLabel(SiteKind::TradeBoard)->text(), QStringLiteral("Сервер отказал в соединении"));

    // No wait here: with no address the label must be set before probe returns.
    dialog.probe(SiteKind::ZBookHost); // left empty: the sample boards
    EXPECT_EQ(dialog.probeLabel(SiteKind::ZBookHost)->text(),
        QStringLiteral("Адрес не задан: отвечают учебные доски программы"));
}
