// The program and its tools as a user starts them from a terminal: --help and
// --version in the system's usual form, clear refusals of a wrong command
// line, a start without a display, and a start that prints nothing alarming.

#include "NivaroVersion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

namespace {

const QString Program = QStringLiteral(NIVARO_PROGRAM);
const QString IntegrateTool = QStringLiteral(NIVARO_INTEGRATE_TOOL);
const QString SampleBoardsTool = QStringLiteral(NIVARO_SAMPLE_BOARDS_TOOL);

struct ProcessRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The environment of a user's terminal, with a home of the test's own so
// that no start touches the settings of the account running the tests.
QProcessEnvironment userEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.remove(QStringLiteral("NIVARO_VERBOSE"));
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    return environment;
}

ProcessRun run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        return {};
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()) };
}

struct CommandLines : ::testing::Test
{
    QTemporaryDir home;
    QProcessEnvironment environment = userEnvironment(home);
    ProcessRun run(const QString& program, const QStringList& arguments)
    {
        return ::run(program, arguments, environment);
    }
};

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

TEST_F(CommandLines, HelpAndVersionOfEveryProgram)
{
    for (const QString& program : { Program, IntegrateTool, SampleBoardsTool }) {
        const QString name = nameOf(program);
        SCOPED_TRACE(name.toStdString());
        for (const QString& help : { QStringLiteral("--help"), QStringLiteral("-h") }) {
            const ProcessRun answer = run(program, { help });
            EXPECT_EQ(answer.exitCode, 0);
            // The program's interface is Russian, and so is its help, which
            // the English one follows; the tools speak English.
            const QString english = QStringLiteral("Usage: %1 ").arg(name);
            if (program == Program) {
                EXPECT_TRUE(answer.out.startsWith(QStringLiteral("Использование: %1 ").arg(name)))
                    << answer.out.toStdString();
                EXPECT_TRUE(answer.out.contains(QStringLiteral("\n\n") + english)) << answer.out.toStdString();
                for (const char* part :
                    { "\nПараметры:\n", "  -h, --help     показать эту справку и выйти", "\nПеременные окружения:\n",
                        "\nКод завершения:\n  0  если всё в порядке,\n  1  если нет графического" })
                    EXPECT_TRUE(answer.out.contains(QString::fromUtf8(part))) << part;
                // The Russian part comes first, whole.
                EXPECT_LT(answer.out.indexOf(QStringLiteral("Код завершения:")), answer.out.indexOf(english));
            } else {
                EXPECT_TRUE(answer.out.startsWith(english)) << answer.out.toStdString();
                EXPECT_FALSE(answer.out.contains(QStringLiteral("Использование")));
            }
            for (const char* part : { "\nOptions:\n", "  -h, --help ", "      --version ", "\nExit status:\n  0  if " })
                EXPECT_TRUE(answer.out.contains(QLatin1String(part))) << part;
            EXPECT_EQ(answer.err, QString());
            for (const QString& line : answer.out.split(u'\n'))
                EXPECT_LE(line.size(), 79) << line.toStdString();
        }
        const ProcessRun version = run(program, { QStringLiteral("--version") });
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_TRUE(
            version.out.startsWith(QStringLiteral("%1 (Nivaro) %2\n").arg(name, QStringLiteral(NIVARO_VERSION_STRING))))
            << version.out.toStdString();
        EXPECT_EQ(version.err, QString());
    }
    // What is particular to each.
    EXPECT_TRUE(run(Program, { QStringLiteral("--help") }).out.contains(QStringLiteral("      --verbose ")));
    EXPECT_TRUE(run(Program, { QStringLiteral("--help") }).out.contains(QStringLiteral("  NIVARO_VERBOSE ")));
    EXPECT_TRUE(run(IntegrateTool, { QStringLiteral("--help") }).out.contains(QStringLiteral("      --address=URL ")));
    EXPECT_TRUE(
        run(SampleBoardsTool, { QStringLiteral("--help") }).out.contains(QStringLiteral("      --port-base=N ")));
}

TEST_F(CommandLines, AWrongCommandLineIsRefusedWithAPointerToHelp)
{
    const struct
    {
        const char* name;
        QString program;
        QStringList arguments;
        QString complaint;
    } rows[] = {
        { "unknown option", IntegrateTool, { QStringLiteral("--adress=http://x/") },
            QStringLiteral("Unknown option 'adress'.") },
        { "no address", IntegrateTool, { QStringLiteral("page.html") }, QStringLiteral("--address URL is required") },
        { "two pages", IntegrateTool,
            { QStringLiteral("--address=http://x/"), QStringLiteral("a"), QStringLiteral("b") },
            QStringLiteral("one page at most") },
        { "option without its value", SampleBoardsTool, { QStringLiteral("--port-base") },
            QStringLiteral("Missing value after '--port-base'.") },
        { "port out of range", SampleBoardsTool, { QStringLiteral("--port-base=65530") },
            QStringLiteral("--port-base needs a port from 1 to 65524") },
        { "not a number", SampleBoardsTool, { QStringLiteral("--port-base"), QStringLiteral("x") },
            QStringLiteral("--port-base needs a port from 1 to 65524") },
        { "stray argument", SampleBoardsTool, { QStringLiteral("serve") },
            QStringLiteral("unexpected argument 'serve'") },
    };
    for (const auto& row : rows) {
        const QString name = nameOf(row.program);
        const ProcessRun answer = run(row.program, row.arguments);
        EXPECT_EQ(answer.exitCode, 2) << row.name;
        EXPECT_EQ(
            answer.err, QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(name, row.complaint))
            << row.name;
        EXPECT_EQ(answer.out, QString()) << row.name;
    }
}

TEST_F(CommandLines, TheProgramRefusesWhatNeitherItNorQtTakes)
{
    const struct
    {
        QStringList arguments;
        QString ru;
        QString en;
    } wrong[] = {
        { { QStringLiteral("--bogus") }, QStringLiteral("неизвестный параметр «--bogus»"),
            QStringLiteral("unknown option '--bogus'") },
        { { QStringLiteral("-reverse"), QStringLiteral("board.html") }, QStringLiteral("лишний аргумент «board.html»"),
            QStringLiteral("unexpected argument 'board.html'") },
        { { QStringLiteral("-style") }, QStringLiteral("после «-style» нет значения"),
            QStringLiteral("missing value after '-style'") },
    };
    for (const auto& row : wrong) {
        const ProcessRun answer = run(Program, row.arguments);
        EXPECT_EQ(answer.exitCode, 2) << row.en.toStdString();
        EXPECT_EQ(answer.err,
            QStringLiteral("nivaro: %1\nПодробнее: nivaro --help\nnivaro: %2\n"
                           "Try 'nivaro --help' for more information.\n")
                .arg(row.ru, row.en));
        EXPECT_EQ(answer.out, QString());
    }
    // Qt's options keep their values, the engine's switches follow
    // --webEngineArgs, and help beside a mistake is still help.
    const QString version = QStringLiteral("nivaro (Nivaro) ");
    EXPECT_TRUE(run(Program,
        { QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("--platform=offscreen"),
            QStringLiteral("-reverse"), QStringLiteral("--version") })
                    .out.startsWith(version));
    EXPECT_TRUE(run(Program,
        { QStringLiteral("--version"), QStringLiteral("--webEngineArgs"), QStringLiteral("--disable-gpu"),
            QStringLiteral("x") })
                    .out.startsWith(version));
    const ProcessRun help = run(Program, { QStringLiteral("--bogus"), QStringLiteral("--help") });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("  2  если командная строка неверна.")));
}

TEST_F(CommandLines, WithoutADisplayTheProgramSaysWhatToDo)
{
    // A terminal without a graphical session, and one whose DISPLAY names a
    // display that is not there.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const struct
    {
        const char* name;
        QString display;
        QString reasonRu;
        QString reasonEn;
    } rows[] = {
        { "DISPLAY not set", QString(), QStringLiteral("переменная DISPLAY не задана"),
            QStringLiteral("DISPLAY is not set") },
        { "no such display", QStringLiteral(":65432"), QStringLiteral("нет связи с дисплеем «:65432»"),
            QStringLiteral("cannot connect to display ':65432'") },
    };
    for (const auto& row : rows) {
        if (row.display.isEmpty())
            environment.remove(QStringLiteral("DISPLAY"));
        else
            environment.insert(QStringLiteral("DISPLAY"), row.display);
        const ProcessRun start = run(Program, {});
        EXPECT_EQ(start.exitCode, 1) << row.name;
        for (const QString& part : { QStringLiteral("nivaro: программе нужен графический дисплей"), row.reasonRu,
                 QStringLiteral("nivaro: a graphical display is needed"), row.reasonEn,
                 QStringLiteral("DISPLAY=:0 nivaro"), QStringLiteral("xvfb-run nivaro") })
            EXPECT_TRUE(start.err.contains(part)) << row.name << ": " << part.toStdString() << "\n"
                                                  << start.err.toStdString();
        // Qt's own advice does not fit a program that is installed well.
        EXPECT_FALSE(start.err.contains(QStringLiteral("Reinstalling"))) << row.name;
        EXPECT_FALSE(start.err.contains(QStringLiteral("qt.qpa"))) << row.name;
    }
}

namespace {

// Whether a process runs whose parent is `pid`: the browser engine starts its
// helper processes once its start-up, and the notices of it, are done.
bool hasChildProcess(qint64 pid)
{
    const QString parent = QString::number(pid);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, not ")".
        const QString line = QString::fromLatin1(stat.readAll());
        const QStringList fields = line.mid(line.lastIndexOf(u')') + 2).split(u' ');
        if (fields.size() > 1 && fields[1] == parent)
            return true;
    }
    return false;
}

// Starts the program, waits until the browser engine runs and `enough` holds
// for what the program wrote to standard error, then ends it.
QString startupNotices(const QStringList& arguments, const QProcessEnvironment& environment,
    const std::function<bool(const QString&)>& enough)
{
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(Program, arguments);
    if (!program.waitForStarted())
        return QStringLiteral("not started");
    QString err;
    QElapsedTimer clock;
    clock.start();
    bool engineRuns = false;
    while (clock.elapsed() < 60000 && program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        err += QString::fromUtf8(program.readAllStandardError());
        engineRuns = engineRuns || hasChildProcess(program.processId());
        if (engineRuns && enough(err))
            break;
    }
    // A moment more for a notice that would follow the engine's start.
    program.waitForReadyRead(1000);
    err += QString::fromUtf8(program.readAllStandardError());
    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();
    program.waitForFinished();
    err += QString::fromUtf8(program.readAllStandardError());
    return engineRuns ? err : QStringLiteral("the browser engine did not start:\n") + err;
}

} // namespace

TEST_F(CommandLines, ANormalStartPrintsNoNoticesOfTheBrowserEngine)
{
    // The block of OpenGL parameters is what the engine always prints at its
    // start; asked to be verbose, the program lets it through.
    const QString verbose = startupNotices({ QStringLiteral("--verbose") }, environment,
        [](const QString& err) { return err.contains(QStringLiteral("GL Type:")); });
    EXPECT_TRUE(verbose.contains(QStringLiteral("qt.webenginecontext"))) << verbose.toStdString();
    environment.insert(QStringLiteral("NIVARO_VERBOSE"), QStringLiteral("1"));
    EXPECT_TRUE(startupNotices({}, environment, [](const QString& err) {
        return err.contains(QStringLiteral("GL Type:"));
    }).contains(QStringLiteral("qt.webenginecontext")));
    environment.remove(QStringLiteral("NIVARO_VERBOSE"));

    const QString quiet = startupNotices({}, environment, [](const QString&) { return true; });
    for (const char* notice : { "Sandboxing disabled", "qt.webenginecontext",
             "GL Type:", "Init Parameters:", "XDG_RUNTIME_DIR", ":ERROR:", "the browser engine did not start" })
        EXPECT_FALSE(quiet.contains(QLatin1String(notice))) << notice << "\n" << quiet.toStdString();
}

TEST_F(CommandLines, EndedByTheSessionTheProgramEndsAsByItsQuit)
{
    // SIGTERM (a session's end) and SIGHUP (a closed terminal) close the
    // window as Quit does: the unfinished ad is written to the settings.
    for (const int signal : { SIGTERM, SIGHUP }) {
        SCOPED_TRACE(signal);
        const QString settingsFile = home.filePath(QStringLiteral("config/Nivaro/Nivaro.ini"));
        QFile::remove(settingsFile);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(Program, {});
        ASSERT_TRUE(program.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 && program.state() == QProcess::Running && !hasChildProcess(program.processId()))
            program.waitForFinished(100);
        ASSERT_EQ(program.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(program.processId()), signal);
        EXPECT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        QFile settings(settingsFile);
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        EXPECT_TRUE(settings.readAll().contains("[InputForm]"));
    }
}

// Under a file-size limit too small for its settings, the end of the session
// still ends the program as Quit does: the refused write fails like one to a
// full disk, where the signal of the limit would have killed the process.
TEST_F(CommandLines, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram)
{
    const QString settingsFile = home.filePath(QStringLiteral("config/Nivaro/Nivaro.ini"));
    QFile::remove(settingsFile);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setChildProcessModifier([] {
        const rlimit limit { 64, 64 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    program.start(Program, {});
    ASSERT_TRUE(program.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000 && program.state() == QProcess::Running && !hasChildProcess(program.processId()))
        program.waitForFinished(100);
    ASSERT_EQ(program.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // Nothing cut was left in place of the settings.
    EXPECT_LE(QFileInfo(settingsFile).size(), 64);
}
