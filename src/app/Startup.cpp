#include "app/Startup.h"

#include "platform/Log.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <utility>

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
struct LoggingState
{
    QtMessageHandler next = nullptr;
    bool verbose = false;
    // While the application object is made, Qt's messages are held back: when
    // the display cannot be reached they are replaced by the program's own.
    // Only the thread that makes it writes these; others may read the flag.
    std::atomic<bool> startingPlatform = false;
    bool displayUnreachable = false;
    struct Held
    {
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

namespace {

// The options QGuiApplication and QApplication take from the command line
// (with one dash or two), and whether each is followed by a value.
struct QtOption
{
    const char* name;
    bool takesValue;
};
constexpr QtOption QtOptions[] = {
    { "platform", true },
    { "platformpluginpath", true },
    { "platformtheme", true },
    { "plugin", true },
    { "qwindowgeometry", true },
    { "qwindowicon", true },
    { "qwindowtitle", true },
    { "display", true },
    { "geometry", true },
    { "title", true },
    { "name", true },
    { "style", true },
    { "stylesheet", true },
    { "session", true },
    { "qmljsdebugger", true },
    { "reverse", false },
    { "widgetcount", false },
    { "nograb", false },
    { "dograb", false },
    { "sync", false },
    { "testability", false },
};

// The Qt option `argument` names ("-style", "--style=Fusion"), or null.
const QtOption* qtOption(const QByteArray& argument, bool* valueAttached)
{
    QByteArray name = argument;
    if (name.startsWith("--"))
        name.remove(0, 2);
    else if (name.startsWith('-'))
        name.remove(0, 1);
    else
        return nullptr;
    const qsizetype equals = name.indexOf('=');
    *valueAttached = equals >= 0;
    if (equals >= 0)
        name.truncate(equals);
    for (const QtOption& option : QtOptions) {
        if (name == option.name && (option.takesValue || !*valueAttached))
            return &option;
    }
    return nullptr;
}

} // namespace

StartOptions readStartOptions(int argc, char** argv)
{
    StartOptions options;
    const QByteArray verbose = qgetenv(VerboseVariable);
    options.verbose = !verbose.isEmpty() && verbose != "0";
    bool helpAsked = false;
    bool versionAsked = false;
    const auto wrong = [&options](const QString& ru, const QString& en) {
        if (options.request == StartOptions::Request::WrongCommandLine)
            return;
        options.request = StartOptions::Request::WrongCommandLine;
        options.problemRu = ru;
        options.problemEn = en;
    };
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        const QString shown = QString::fromLocal8Bit(argument);
        if (argument == "--webEngineArgs")
            break;
        if (argument == "--verbose") {
            options.verbose = true;
        } else if (argument == "--help" || argument == "-h") {
            helpAsked = true;
        } else if (argument == "--version") {
            versionAsked = true;
        } else if (bool attached = false; const QtOption* option = qtOption(argument, &attached)) {
            if (option->takesValue && !attached) {
                if (i + 1 >= argc)
                    wrong(QStringLiteral("после «%1» нет значения").arg(shown),
                        QStringLiteral("missing value after '%1'").arg(shown));
                ++i;
            }
        } else if (argument.startsWith('-')) {
            wrong(QStringLiteral("неизвестный параметр «%1»").arg(shown),
                QStringLiteral("unknown option '%1'").arg(shown));
        } else {
            wrong(QStringLiteral("лишний аргумент «%1»").arg(shown),
                QStringLiteral("unexpected argument '%1'").arg(shown));
        }
    }
    // Help asked for beside a mistake is still help.
    if (helpAsked)
        options.request = StartOptions::Request::Help;
    else if (versionAsked && options.request == StartOptions::Request::Run)
        options.request = StartOptions::Request::Version;
    return options;
}

QString wrongCommandLineText(const StartOptions& options)
{
    return QStringLiteral("nivaro: %1\nПодробнее: nivaro --help\nnivaro: %2\n")
               .arg(options.problemRu, options.problemEn)
        + programHelp().tryHelpLine() + u'\n';
}

CommandLineHelp programHelp()
{
    return {
        QStringLiteral("nivaro"),
        { QStringLiteral("[OPTION]...") },
        QStringLiteral("Show the catalogue of web bulletin boards, open them in one uniform look,\n"
                       "and compose one advertisement for every ticked board (interface in Russian).\n"
                       "Options of Qt (-platform, -style, ...) are passed on, and so is everything\n"
                       "after --webEngineArgs, to the browser engine."),
        { QCommandLineOption(QStringLiteral("verbose"),
            QStringLiteral("show the notices of the browser engine and of Qt, and the program's own log "
                           "(each page's road step by step, each send), on standard error")) },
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
            { WrongCommandLine, QStringLiteral("the command line is wrong") },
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
                       "Параметры Qt (-platform, -style, ...) передаются Qt, а всё, что стоит\n"
                       "после --webEngineArgs, передаётся браузерному движку."),
        { QCommandLineOption(QStringLiteral("verbose"),
            QStringLiteral("выводить сообщения браузерного движка и Qt, а также журнал программы "
                           "(путь каждой страницы по шагам, каждую отправку) в стандартный поток ошибок")) },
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
            { WrongCommandLine, QStringLiteral("командная строка неверна") },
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
    if (verbose) {
        enableProgramLog();
        return;
    }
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
    return QStringLiteral("nivaro: программе нужен графический дисплей, а его нет: %1.\n"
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
