#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QCommandLineParser;

namespace nivaro {

// What `--help` and `--version` print for the program and its tools, in the
// form users know from the system's own command-line tools: a usage line, a
// description, the options, the environment and the exit status.
struct CommandLineHelp
{
    // The words of the help's own frame, in one language.
    struct Labels
    {
        QString usage; // "Usage: "
        QString orUsage; // "  or:  ", the same width as `usage`
        QString options; // "Options:"
        QString environment; // "Environment:"
        QString exitStatus; // "Exit status:"
        QString ifWord; // "if", before each exit status's meaning
        QString help; // what -h/--help does
        QString version; // what --version does
    };
    static Labels englishLabels();
    static Labels russianLabels();

    struct Entry
    {
        QString name; // "NIVARO_VERBOSE"
        QString text;
    };
    struct Status
    {
        int code;
        QString meaning;
    };

    QString program; // "nivaro-integrate"
    QStringList usages; // each after "Usage: <program> "
    QString description; // one or more lines
    // The program's own options, with their descriptions and value names;
    // --help and --version follow them.
    QList<QCommandLineOption> options;
    QList<Entry> environment;
    QList<Status> exitStatus;
    Labels labels = englishLabels();

    // The whole `--help` text, ending with a newline.
    QString text() const;
    // The `--version` text: "<program> (Nivaro) <version>" and the legal notice.
    QString versionText() const;
    // The second line of a complaint about the command line.
    QString tryHelpLine() const;
};

// Exit status of a wrong command line, the same for every program.
inline constexpr int WrongCommandLine = 2;

// Parses `arguments` (the first is the program) with `parser`, to which it adds
// the options of `help`, -h/--help and --version. Answers --help and --version on standard output and
// a wrong command line on standard error; it then returns the exit status the
// program ends with. Returns nothing when the program should go on.
[[nodiscard]] std::optional<int> parseCommandLine(
    QCommandLineParser& parser, const QStringList& arguments, const CommandLineHelp& help);

// A complaint about the command line on standard error, with the hint to
// --help; returns WrongCommandLine.
int complainAboutCommandLine(const CommandLineHelp& help, const QString& problem);

} // namespace nivaro
