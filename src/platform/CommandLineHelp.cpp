/*
 * Builds the help and version texts of a command line program and handles the options common to
 * all of them. The help text and the parser take their options from the same lists, so what is
 * shown is what is accepted. parseCommandLine() prints and returns an exit status when the program
 * should end, or returns nothing when it should go on. The tables share one layout routine, which
 * measures the names first and then wraps the texts beside them.
 */
#include "platform/CommandLineHelp.h"

#include "NivaroVersion.h"

#include <QCommandLineParser>
#include <algorithm>
#include <cstdio>

namespace nivaro {

namespace {

constexpr qsizetype LineWidth = 79;

// The text goes out as UTF-8 whatever the locale, and is flushed at once so that it is out before
// the program ends.
void write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// "-h, --help", "--address=URL". An option without a short form lines up its
// long form under those of the options that have one ("      --version").
CommandLineHelp::Entry tableEntry(const QCommandLineOption& option)
{
    QStringList forms;
    for (const QString& name : option.names())
        forms.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    QString name = forms.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        name += u'=' + option.valueName();
    // The four spaces are as wide as "-h, ". Only the first name is tested, so an option's short
    // form has to be listed first.
    if (option.names().constFirst().size() > 1)
        name.prepend(QStringLiteral("    "));
    return { name, option.description() };
}

// Two columns: the names, then the texts, wrapped at word boundaries and
// continued under the text column.
void appendTable(QString& out, const QList<CommandLineHelp::Entry>& entries)
{
    qsizetype nameWidth = 0;
    for (const CommandLineHelp::Entry& entry : entries)
        nameWidth = std::max(nameWidth, entry.name.size());
    // Two spaces before the names and two after the longest: with "    --version" (13 characters)
    // as the longest name, texts start at column 17, counted from 0.
    const qsizetype textColumn = 2 + nameWidth + 2;
    for (const CommandLineHelp::Entry& entry : entries) {
        QString line = QStringLiteral("  ") + entry.name.leftJustified(nameWidth + 2);
        qsizetype used = 0;
        for (const QString& word : entry.text.split(u' ', Qt::SkipEmptyParts)) {
            // A line of 70 characters still takes a word of 8 (70 + 1 + 8 = 79) but not one of 9.
            // The first word of a line is never moved down, so a word too long for the column
            // overruns it instead of leaving an empty line.
            if (used > 0 && line.size() + 1 + word.size() > LineWidth) {
                out += line + u'\n';
                line = QString(textColumn, u' ');
                used = 0;
            }
            if (used > 0)
                line += u' ';
            line += word;
            ++used;
        }
        out += line + u'\n';
    }
}

// The order matters: parseCommandLine() picks help as the first and version as the second.
QList<QCommandLineOption> standardOptions(const CommandLineHelp::Labels& labels)
{
    return { QCommandLineOption({ QStringLiteral("h"), QStringLiteral("help") }, labels.help),
        QCommandLineOption(QStringLiteral("version"), labels.version) };
}

} // namespace

// The usage and "or" labels have equal width, 7 characters here and 15 in Russian, so that the
// program names line up below each other.
CommandLineHelp::Labels CommandLineHelp::englishLabels()
{
    return { QStringLiteral("Usage: "), QStringLiteral("  or:  "), QStringLiteral("Options:"),
        QStringLiteral("Environment:"), QStringLiteral("Exit status:"), QStringLiteral("if"),
        QStringLiteral("display this help and exit"), QStringLiteral("output version information and exit") };
}

CommandLineHelp::Labels CommandLineHelp::russianLabels()
{
    return { QStringLiteral("Использование: "), QStringLiteral("          или: "), QStringLiteral("Параметры:"),
        QStringLiteral("Переменные окружения:"), QStringLiteral("Код завершения:"), QStringLiteral("если"),
        QStringLiteral("показать эту справку и выйти"), QStringLiteral("показать сведения о версии и выйти") };
}

QString CommandLineHelp::text() const
{
    QString out;
    for (qsizetype i = 0; i < usages.size(); ++i)
        out += (i == 0 ? labels.usage : labels.orUsage) + program + u' ' + usages[i] + u'\n';
    if (!description.isEmpty())
        out += description + u'\n';

    QList<Entry> table;
    // The program's own options come first, help and version last.
    for (const QCommandLineOption& option : options + standardOptions(labels))
        table.append(tableEntry(option));
    out += u'\n' + labels.options + u'\n';
    appendTable(out, table);

    if (!environment.isEmpty()) {
        out += u'\n' + labels.environment + u'\n';
        appendTable(out, environment);
    }

    if (!exitStatus.isEmpty()) {
        out += u'\n' + labels.exitStatus + u'\n';
        QList<Entry> statuses;
        for (qsizetype i = 0; i < exitStatus.size(); ++i) {
            // The statuses read as one sentence over several rows: each ends in a comma, the last
            // in a full stop.
            const bool last = i + 1 == exitStatus.size();
            statuses.append({ QString::number(exitStatus[i].code),
                labels.ifWord + u' ' + exitStatus[i].meaning + (last ? u'.' : u',') });
        }
        appendTable(out, statuses);
    }
    return out;
}

QString CommandLineHelp::versionText() const
{
    // All four values go into a single arg() call, so a percent sign with a digit in one of them
    // is not taken for a place to fill.
    return QStringLiteral("%1 (%2) %3\n%4\n")
        .arg(program, QStringLiteral(NIVARO_TITLE), QStringLiteral(NIVARO_VERSION_STRING),
            QStringLiteral(NIVARO_LEGAL_NOTICE));
}

QString CommandLineHelp::tryHelpLine() const
{
    return QStringLiteral("Try '%1 --help' for more information.").arg(program);
}

// Writes to the error stream, which keeps the standard output free for results; the caller can
// return the value as its exit status.
int complainAboutCommandLine(const CommandLineHelp& help, const QString& problem)
{
    write(stderr, help.program + QStringLiteral(": ") + problem + u'\n' + help.tryHelpLine() + u'\n');
    return WrongCommandLine;
}

std::optional<int> parseCommandLine(
    QCommandLineParser& parser, const QStringList& arguments, const CommandLineHelp& help)
{
    const QList<QCommandLineOption> standard = standardOptions(help.labels);
    const QCommandLineOption& helpOption = standard[0];
    const QCommandLineOption& versionOption = standard[1];
    parser.addOptions(help.options + standard);
    // "-abc" is one option named "abc", as in the long options; the programs
    // have no bundled single-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Errors are looked at before help, so an unknown option next to --help gives the complaint
    // and not the help text.
    if (!parser.parse(arguments))
        return complainAboutCommandLine(help, parser.errorText());
    // With both --help and --version given, help wins.
    if (parser.isSet(helpOption)) {
        write(stdout, help.text());
        return 0;
    }
    if (parser.isSet(versionOption)) {
        write(stdout, help.versionText());
        return 0;
    }
    return std::nullopt;
}

} // namespace nivaro
