#include "platform/WordProcessorHandOff.h"

#include "platform/Settings.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingMessages.h"
#include "support/StandInWordProcessor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

// Declares a code page other than UTF-8 and holds Cyrillic text and an entity, so a wrong
// encoding, a stale declaration or a decoded "&amp;" would each show in the bytes received.
const QString Page = QStringLiteral(
    "<html><head><meta charset=\"windows-1251\"></head><body><p>Лес: доска 1 &amp; 2</p></body></html>");

TEST(WordProcessorHandOff, HandsThePageToTheWordProcessorInAPrivateFile)
{
    StandInWordProcessor standIn;
    ASSERT_TRUE(standIn.isValid());
    DetachedProgramLauncher launcher;
    RecordingMessages messages;
    // Declared outside the block because the path is needed after handOff is destroyed.
    QString folder;
    {
        WordProcessorHandOff handOff(
            { standIn.program(), QStringLiteral("--writer"), QStringLiteral("--infilter=HTML (StarWriter)") }, launcher,
            messages);

        ASSERT_TRUE(handOff.handOver(Page));
        // The program runs detached, so handOver() can return before it has read anything. Waiting
        // also keeps the folder in place until the page has been read.
        ASSERT_TRUE(standIn.waitForRun());

        const QStringList args = standIn.arguments();
        ASSERT_EQ(args.size(), 3);
        EXPECT_EQ(args[0], QStringLiteral("--writer"));
        EXPECT_EQ(args[1], QStringLiteral("--infilter=HTML (StarWriter)")); // one argument, space and all
        const QString file = args[2];
        EXPECT_TRUE(file.startsWith(handOff.folder() + QLatin1Char('/')));
        // The process number in the name is what lets removeLeftovers() tell a running program's
        // folder from an abandoned one.
        EXPECT_TRUE(QFileInfo(handOff.folder())
                        .fileName()
                        .startsWith(QStringLiteral("nivaro-%1-").arg(QCoreApplication::applicationPid())));
        EXPECT_TRUE(file.endsWith(QStringLiteral(".html")));
        // UTF-8 with a byte order mark, and declared so in place of the code
        // page the board sent it in.
        EXPECT_EQ(standIn.receivedFile(),
            QByteArrayLiteral("\xEF\xBB\xBF")
                + QStringLiteral(
                    "<html><head><meta charset=\"utf-8\"></head><body><p>Лес: доска 1 &amp; 2</p></body></html>")
                      .toUtf8());
        // Qt reports the owner's rights a second time as the User flags when the current user owns
        // the file, so this amounts to mode 0600. The folder below is 0700, since entering it
        // needs the execute bit.
        EXPECT_EQ(QFileInfo(file).permissions(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        EXPECT_EQ(QFileInfo(handOff.folder()).permissions(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                | QFileDevice::WriteUser | QFileDevice::ExeUser);
        EXPECT_TRUE(messages.shown.isEmpty());

        folder = handOff.folder();
    }
    // The folder goes with the hand-off, at the end of the run.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(WordProcessorHandOff, SaysSoWhenTheWordProcessorCannotStart)
{
    struct Row
    {
        const char* name;
        QStringList command;
        QString expected;
    };
    // Each also says what to do, and where the setting is.
    const QString whatToDo = QStringLiteral("Установите LibreOffice Writer или укажите команду своего "
                                            "текстового процессора в настройке Commands/WordProcessor "
                                            "(файл %1).")
                                 .arg(programSettings()->fileName());
    // An empty command has no program to quote, so it gets a message of its own rather than the
    // failed start one.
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
            // Checked only for a non-empty name, because QDir takes an empty path as the current
            // directory.
            EXPECT_TRUE(QDir(handOff.folder()).isEmpty());
        }
    }
}

TEST(WordProcessorHandOff, CommandComesFromTheSettingsSplitWithoutAShell)
{
    auto settings = programSettings();
    // With the key gone the built-in default is read. The sync() writes the change out, so the
    // result does not depend on commandFromSettings() using this same settings object.
    settings->remove(WordProcessorHandOff::settingKey());
    settings->sync();
    EXPECT_EQ(WordProcessorHandOff::commandFromSettings(),
        (QStringList { QStringLiteral("soffice"), QStringLiteral("--writer"), QStringLiteral("-n"),
            QStringLiteral("--infilter=HTML (StarWriter)") }));

    settings->setValue(
        WordProcessorHandOff::settingKey(), QStringLiteral("\"/opt/my writer/bin/writer\" --new $HOME;rm"));
    settings->sync();
    // The quotes hold the path with its space together and are then dropped. "$HOME;rm" stays one
    // literal argument: nothing is expanded and the semicolon ends no command.
    EXPECT_EQ(WordProcessorHandOff::commandFromSettings(),
        (QStringList {
            QStringLiteral("/opt/my writer/bin/writer"), QStringLiteral("--new"), QStringLiteral("$HOME;rm") }));
    // NamesTheProgramItStarts reads this setting too and expects the default.
    settings->remove(WordProcessorHandOff::settingKey());
}

TEST(WordProcessorHandOff, ThePageDeclaresTheOneEncodingItIsWrittenIn)
{
    const QString utf8 = QStringLiteral("<meta charset=\"utf-8\">");
    // The new tag goes right after the opening head tag, failing that after the html tag, failing
    // that at the very start. Old declarations in the head or before the html tag are taken out,
    // while those in the body stay. In the second row a scan that stopped at the first '>' would
    // cut the tag inside 'a>b' and leave its tail in the page.
    const struct
    {
        const char* name;
        QString page;
        QString expected;
    } rows[] = {
        { "http-equiv in capitals, and other metas kept",
            QStringLiteral("<HTML><HEAD><META NAME=keywords CONTENT=\"лес\"><META HTTP-EQUIV=\"Content-Type\" "
                           "CONTENT=\"text/html; charset=windows-1251\"><title>a</title></HEAD><BODY>б</BODY></HTML>"),
            QStringLiteral(
                "<HTML><HEAD>%1<META NAME=keywords CONTENT=\"лес\"><title>a</title></HEAD><BODY>б</BODY></HTML>")
                .arg(utf8) },
        { "two declarations, a quoted '>' in one",
            QStringLiteral("<html><head id=\"h\"><meta charset=koi8-r><meta content='a>b; charset=koi8-r' "
                           "http-equiv='content-type'></head><body></body></html>"),
            QStringLiteral("<html><head id=\"h\">%1</head><body></body></html>").arg(utf8) },
        { "what scripts, titles and comments hold, and the body, stay as written",
            QStringLiteral("<html><head><!-- <meta charset=x> --><title><meta charset=t></title><script>"
                           "var s = '<meta charset=koi8-r>';</script></head><body><meta charset=b></body></html>"),
            QStringLiteral("<html><head>%1<!-- <meta charset=x> --><title><meta charset=t></title><script>"
                           "var s = '<meta charset=koi8-r>';</script></head><body><meta charset=b></body></html>")
                .arg(utf8) },
        { "a meta before <html>", QStringLiteral("<meta charset=cp1251><html><body>x</body></html>"),
            QStringLiteral("<html>%1<body>x</body></html>").arg(utf8) },
        { "no head, no html", QStringLiteral("<p>x</p>"), utf8 + QStringLiteral("<p>x</p>") },
    };
    for (const auto& row : rows)
        EXPECT_EQ(WordProcessorHandOff::declaredAsUtf8(row.page), row.expected) << row.name;
}

TEST(WordProcessorHandOff, NamesTheProgramItStarts)
{
    EXPECT_EQ(WordProcessorHandOff::programTitle(WordProcessorHandOff::commandFromSettings()),
        QStringLiteral("LibreOffice Writer"));
    // Other programs go by their file name, without folder or arguments.
    EXPECT_EQ(WordProcessorHandOff::programTitle({ QStringLiteral("/usr/bin/abiword"), QStringLiteral("--x") }),
        QStringLiteral("abiword"));
    EXPECT_EQ(WordProcessorHandOff::programTitle({}), QString());
}

TEST(WordProcessorHandOff, RemovesTheFoldersOfRunsThatEndedWithoutRemovingThem)
{
    // A directory of its own, so the clearing does not touch the real temporary folder.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // A process number that no process has now: a child that has ended.
    QProcess child;
    child.start(QStringLiteral("true"), {});
    // Read before the wait, because QProcess gives 0 once the child has finished. The wait also
    // reaps the child, so its number no longer belongs to a process.
    const qint64 deadPid = child.processId();
    ASSERT_TRUE(child.waitForFinished());
    const QString dead = QStringLiteral("nivaro-%1-AbC123").arg(deadPid);
    const QString alive = QStringLiteral("nivaro-%1-XyZ789").arg(QCoreApplication::applicationPid());
    // Shares the prefix but has no process number, so it must be left alone.
    const QString other = QStringLiteral("nivaro-notes");
    for (const QString& name : { dead, alive, other }) {
        // The nested folder and the page make sure that removal has to work on a tree that is not
        // empty.
        ASSERT_TRUE(QDir(temp.path()).mkpath(name + QStringLiteral("/sub")));
        QFile page(temp.filePath(name + QStringLiteral("/page-1.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    }
    // The result counts folders, not files: just the dead run's one.
    EXPECT_EQ(WordProcessorHandOff::removeLeftovers(temp.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(dead)));
    EXPECT_TRUE(QFileInfo::exists(temp.filePath(alive + QStringLiteral("/page-1.html"))));
    EXPECT_TRUE(QFileInfo::exists(temp.filePath(other + QStringLiteral("/page-1.html"))));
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
    // The page has to outlast handOver(), since a started program may open it later; it is still
    // there because handOff is.
    EXPECT_TRUE(QFile::exists(launcher.started[0].arguments[1]));
}

} // namespace
