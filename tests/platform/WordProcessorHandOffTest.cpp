#include "platform/WordProcessorHandOff.h"

#include "platform/Settings.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingMessages.h"
#include "support/StandInWordProcessor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace nivaro;

namespace {

const QString Page = QStringLiteral(
    "<html><head><meta charset=\"windows-1251\"></head><body><p>Лес: доска 1 &amp; 2</p></body></html>");

TEST(WordProcessorHandOff, HandsThePageToTheWordProcessorInAPrivateFile)
{
    StandInWordProcessor standIn;
    ASSERT_TRUE(standIn.isValid());
    DetachedProgramLauncher launcher;
    RecordingMessages messages;
    QString folder;
    {
    WordProcessorHandOff handOff({ standIn.program(), QStringLiteral("--writer"),
                                   QStringLiteral("--infilter=HTML (StarWriter)") },
                                 launcher, messages);

    ASSERT_TRUE(handOff.handOver(Page));
    ASSERT_TRUE(standIn.waitForRun());

    const QStringList args = standIn.arguments();
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0], QStringLiteral("--writer"));
    EXPECT_EQ(args[1], QStringLiteral("--infilter=HTML (StarWriter)")); // one argument, space and all
    const QString file = args[2];
    EXPECT_TRUE(file.startsWith(handOff.folder() + QLatin1Char('/')));
    EXPECT_TRUE(file.endsWith(QStringLiteral(".html")));
    // UTF-8 with a byte order mark, whatever the page's meta tag says.
    EXPECT_EQ(standIn.receivedFile(), QByteArrayLiteral("\xEF\xBB\xBF") + Page.toUtf8());
    EXPECT_EQ(QFileInfo(file).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser);
    EXPECT_EQ(QFileInfo(handOff.folder()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                  | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    EXPECT_TRUE(messages.shown.isEmpty());

    folder = handOff.folder();
    }
    // The folder goes with the hand-off, at the end of the run.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(WordProcessorHandOff, SaysSoWhenTheWordProcessorCannotStart)
{
    struct Row {
        const char* name;
        QStringList command;
        QString expected;
    };
    // Each also says what to do, and where the setting is.
    const QString whatToDo = QStringLiteral("Установите LibreOffice Writer или укажите команду своего "
                                            "текстового процессора в настройке Commands/WordProcessor "
                                            "(файл %1).")
                                 .arg(programSettings()->fileName());
    const QList<Row> rows = {
        { "missing program", { QStringLiteral("/nonexistent/soffice"), QStringLiteral("--writer") },
          QStringLiteral("Не удалось запустить текстовый процессор «/nonexistent/soffice». ") + whatToDo },
        { "empty setting", {},
          QStringLiteral("Текстовый процессор не задан: настройка Commands/WordProcessor пуста. ") + whatToDo },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DetachedProgramLauncher launcher;
        RecordingMessages messages;
        WordProcessorHandOff handOff(row.command, launcher, messages);
        EXPECT_FALSE(handOff.handOver(Page));
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].kind, RecordingMessages::Shown::Warning);
        EXPECT_EQ(messages.last(), row.expected);
        // Nothing is left behind for a program that never ran.
        if (!handOff.folder().isEmpty()) {
            EXPECT_TRUE(QDir(handOff.folder()).isEmpty());
        }
    }
}

TEST(WordProcessorHandOff, CommandComesFromTheSettingsSplitWithoutAShell)
{
    auto settings = programSettings();
    settings->remove(WordProcessorHandOff::settingKey());
    settings->sync();
    EXPECT_EQ(WordProcessorHandOff::commandFromSettings(),
              (QStringList { QStringLiteral("soffice"), QStringLiteral("--writer"), QStringLiteral("-n"),
                             QStringLiteral("--infilter=HTML (StarWriter)") }));

    settings->setValue(WordProcessorHandOff::settingKey(),
                       QStringLiteral("\"/opt/my writer/bin/writer\" --new $HOME;rm"));
    settings->sync();
    EXPECT_EQ(WordProcessorHandOff::commandFromSettings(),
              (QStringList { QStringLiteral("/opt/my writer/bin/writer"), QStringLiteral("--new"),
                             QStringLiteral("$HOME;rm") }));
    settings->remove(WordProcessorHandOff::settingKey());
}

TEST(WordProcessorHandOff, PathGoesLastAfterTheSettingsArguments)
{
    RecordingLauncher launcher;
    RecordingMessages messages;
    WordProcessorHandOff handOff({ QStringLiteral("soffice"), QStringLiteral("-n") }, launcher, messages);
    ASSERT_TRUE(handOff.handOver(Page));
    ASSERT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(launcher.started[0].program, QStringLiteral("soffice"));
    ASSERT_EQ(launcher.started[0].arguments.size(), 2);
    EXPECT_EQ(launcher.started[0].arguments[0], QStringLiteral("-n"));
    EXPECT_TRUE(QFile::exists(launcher.started[0].arguments[1]));
}

} // namespace
