#include "app/Startup.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>
#include <unistd.h>

namespace nivaro {

namespace {

const char* const VerboseVariable = "NIVARO_VERBOSE";

void writeError(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// What the program's message handler knows of the start.
struct LoggingState {
    QtMessageHandler next = nullptr;
    bool verbose = false;
    // While the application object is made, Qt's messages are held back: when
    // the display cannot be reached they are replaced by the program's own.
    // Only the thread that makes it writes these; others may read the flag.
    std::atomic<bool> startingPlatform = false;
    bool displayUnreachable = false;
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString text;
    };
    QList<Held> held;
};

LoggingState& loggingState()
{
    static LoggingState state;
    return state;
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);

void replay(const QList<LoggingState::Held>& held)
{
    for (const LoggingState::Held& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        handleMessage(message.type, context, message.text);
    }
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    LoggingState& state = loggingState();
    const char* category = context.category ? context.category : "default";
    if (state.startingPlatform) {
        if (std::strcmp(category, "qt.qpa.xcb") == 0 && text.startsWith(QLatin1String("could not connect to display")))
            state.displayUnreachable = true;
        if (type != QtFatalMsg) {
            state.held.append({ type, category, text });
            return;
        }
        // The start cannot go on either way; only the words differ.
        state.startingPlatform = false;
        const QList<LoggingState::Held> held = std::exchange(state.held, {});
        if (state.displayUnreachable) {
            if (state.verbose)
                replay(held);
            writeError(noDisplayMessage(qEnvironmentVariable("DISPLAY")));
            ::_exit(NoDisplayStatus);
        }
        replay(held);
    }
    // Shown when XDG_RUNTIME_DIR is not set (a start under su, sudo or
    // xvfb-run): Qt then uses a folder of its own in /tmp, which works.
    if (!state.verbose && type == QtWarningMsg
        && text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    state.next(type, context, text);
}

// The platform the application object will start: the -platform option, else
// QT_QPA_PLATFORM; empty for Qt's default.
QString platformName(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

// Whether the environment names a display for the platform that will start.
// Qt's default on this system is X11 (xcb), or Wayland in a Wayland session;
// other platforms (offscreen, vnc, …) need none, and a named display that
// cannot be reached is found by the platform itself.
bool environmentNamesDisplay(const QString& platform)
{
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (platform.isEmpty())
        return x11 || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (platform == u"xcb" || platform.startsWith(QLatin1String("xcb:")))
        return x11;
    return true;
}

} // namespace

void prepareProcess()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

StartOptions readStartOptions(int argc, char** argv)
{
    StartOptions options;
    const QByteArray verbose = qgetenv(VerboseVariable);
    options.verbose = !verbose.isEmpty() && verbose != "0";
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--verbose") == 0) {
            options.verbose = true;
        } else if (options.request == StartOptions::Request::Run) {
            if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)
                options.request = StartOptions::Request::Help;
            else if (std::strcmp(argument, "--version") == 0)
                options.request = StartOptions::Request::Version;
        }
    }
    return options;
}

CommandLineHelp programHelp()
{
    return {
        QStringLiteral("nivaro"),
        { QStringLiteral("[OPTION]...") },
        QStringLiteral("Show the catalogue of web bulletin boards, open them in one uniform look,\n"
                       "and compose one advertisement for every ticked board (interface in Russian).\n"
                       "Options of Qt (-platform, -style, ...) and of the browser engine are passed on."),
        { QCommandLineOption(QStringLiteral("verbose"),
                             QStringLiteral("show the notices of the browser engine and of Qt on standard error")) },
        {
            { QString::fromLatin1(VerboseVariable), QStringLiteral("set to 1: the same as --verbose") },
            { QStringLiteral("DISPLAY"), QStringLiteral("the X display to open the window on") },
            { QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("scale of the whole window: 2 doubles every size") },
            { QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("Qt's logging rules; they override the quiet start") },
            { QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
              QStringLiteral("switches for the browser engine; a --log-level there is kept") },
        },
        {
            { 0, QStringLiteral("OK") },
            { NoDisplayStatus, QStringLiteral("there is no graphical display to open the window on") },
        },
    };
}

CommandLineHelp programHelpInRussian()
{
    CommandLineHelp help {
        QStringLiteral("nivaro"),
        { QStringLiteral("[ПАРАМЕТР]...") },
        QStringLiteral("Показывает каталог досок объявлений в интернете, открывает их в едином виде\n"
                       "и составляет одно объявление для всех отмеченных досок.\n"
                       "Параметры Qt (-platform, -style, ...) и браузерного движка передаются им."),
        { QCommandLineOption(QStringLiteral("verbose"),
                             QStringLiteral("выводить сообщения браузерного движка и Qt в стандартный поток ошибок")) },
        {
            { QString::fromLatin1(VerboseVariable), QStringLiteral("значение 1: то же, что --verbose") },
            { QStringLiteral("DISPLAY"), QStringLiteral("X-дисплей, на котором открывается окно") },
            { QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("масштаб всего окна: 2 удваивает все размеры") },
            { QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("правила журнала Qt; они отменяют тихий запуск") },
            { QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
              QStringLiteral("ключи браузерного движка; --log-level в них сохраняется") },
        },
        {
            { 0, QStringLiteral("всё в порядке") },
            { NoDisplayStatus, QStringLiteral("нет графического дисплея, на котором можно открыть окно") },
        },
    };
    help.labels = CommandLineHelp::russianLabels();
    return help;
}

QString programHelpText()
{
    return programHelpInRussian().text() + u'\n' + programHelp().text();
}

void setStartupLogging(bool verbose)
{
    LoggingState& state = loggingState();
    state.verbose = verbose;
    state.next = qInstallMessageHandler(handleMessage);
    if (verbose)
        return;
    // Chromium: fatal errors only (0 info, 1 warning, 2 error, 3 fatal). Its
    // child processes are given the same level.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level")) {
        flags += flags.isEmpty() ? "--log-level=3" : " --log-level=3";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    // The engine's notices: the sandbox left off (a plain qInfo) and the
    // block of OpenGL parameters. The program itself writes no qInfo.
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\nqt.webenginecontext.info=false"));
}

QString noDisplayMessage(const QString& display)
{
    const QString ru = display.isEmpty()
        ? QStringLiteral("переменная DISPLAY не задана")
        : QStringLiteral("нет связи с дисплеем «%1» из переменной DISPLAY").arg(display);
    const QString en = display.isEmpty()
        ? QStringLiteral("DISPLAY is not set")
        : QStringLiteral("cannot connect to display '%1' named by DISPLAY").arg(display);
    return QStringLiteral(
               "nivaro: программе нужен графический дисплей, а его нет: %1.\n"
               "Запустите программу в графическом сеансе, укажите дисплей в переменной DISPLAY\n"
               "(например, DISPLAY=:0 nivaro) или запустите её на виртуальном дисплее: xvfb-run nivaro\n"
               "nivaro: a graphical display is needed, and there is none: %2.\n"
               "Start the program in a graphical session, name the display in DISPLAY\n"
               "(for example DISPLAY=:0 nivaro), or run it on a virtual display: xvfb-run nivaro\n")
        .arg(ru, en);
}

std::unique_ptr<QApplication> startApplication(int& argc, char** argv)
{
    if (!environmentNamesDisplay(platformName(argc, argv))) {
        writeError(noDisplayMessage(QString()));
        return nullptr;
    }
    LoggingState& state = loggingState();
    if (!state.next)
        state.next = qInstallMessageHandler(handleMessage);
    state.startingPlatform = true;
    auto app = std::make_unique<QApplication>(argc, argv);
    state.startingPlatform = false;
    replay(std::exchange(state.held, {}));
    return app;
}

} // namespace nivaro
