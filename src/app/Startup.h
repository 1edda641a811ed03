#pragma once

#include "platform/CommandLineHelp.h"

#include <QString>
#include <memory>

class QApplication;

namespace nivaro {

// Process-wide settings that must be made before the QApplication exists:
// the embedded browser's sandbox (kept on, except for root, where Chromium
// refuses to start with it) and OpenGL context sharing for the browser.
void prepareProcess();

// What the command line asks of the program itself. The rest of it belongs to
// Qt and the browser engine, which take their own options (-platform, -style,
// Chromium switches) from it.
struct StartOptions
{
    enum class Request { Run, Help, Version, WrongCommandLine };
    Request request = Request::Run;
    // --verbose, or NIVARO_VERBOSE set to anything but "" and "0".
    bool verbose = false;
    // For WrongCommandLine: what is wrong, in Russian and in English.
    QString problemRu;
    QString problemEn;
};
// Options of Qt's (-platform xcb, --style=Fusion, -reverse, ...) pass, with
// their values, and so does everything after --webEngineArgs, which the
// browser engine takes; anything else is a wrong command line.
StartOptions readStartOptions(int argc, char** argv);
// What the program prints on standard error for a wrong command line: the
// problem and the pointer to --help, in Russian and in English.
QString wrongCommandLineText(const StartOptions& options);

// The program's command line described in English (whose version text
// `nivaro --version` prints) and in Russian, the language of its interface.
CommandLineHelp programHelp();
CommandLineHelp programHelpInRussian();
// What `nivaro --help` prints: the Russian help, then the English one.
QString programHelpText();

// The exit status of a start without a graphical display.
inline constexpr int NoDisplayStatus = 1;

// The browser engine and Qt print notices at every start (the sandbox left
// off for root, the OpenGL set-up, Chromium's recoverable errors) that look
// like failures although all works. Unless `verbose`, they stay off standard
// error: Chromium logs only fatal errors, Qt's notices of the engine are
// dropped. A --log-level in QTWEBENGINE_CHROMIUM_FLAGS and QT_LOGGING_RULES
// are the user's own and are kept. Call before anything else logs.
void setStartupLogging(bool verbose);

// The message, in Russian and English, of a start without a graphical display:
// why (`display` is the value of DISPLAY, empty when it is not set), and how
// to get one. Ends with a newline.
QString noDisplayMessage(const QString& display);

// Creates the application object. Where the environment names no display,
// prints noDisplayMessage() and returns null; where the display cannot be
// reached, prints it instead of Qt's advice to reinstall and ends the process
// with NoDisplayStatus.
std::unique_ptr<QApplication> startApplication(int& argc, char** argv);

} // namespace nivaro
