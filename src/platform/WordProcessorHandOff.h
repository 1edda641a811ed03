#pragma once

#include "platform/ProgramLauncher.h"
#include "platform/UserMessages.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace nivaro {

// Hands a page to the word processor as a new document. The page's markup is
// written to a private file (a folder and a file only the user may read) and
// the word processor is started on it with an argument list, never through a
// shell. The command is the setting "Commands/WordProcessor", a command line
// to which the file's path is added as the last argument; by default
// LibreOffice Writer, importing the file as HTML into a new untitled document.
class WordProcessorHandOff
{
public:
    // `command` is the program followed by its arguments.
    WordProcessorHandOff(QStringList command, ProgramLauncher& launcher, UserMessages& messages);
    ~WordProcessorHandOff();

    // A command changed in the settings holds from the next hand-off on.
    void setCommand(QStringList command) { m_command = std::move(command); }
    const QStringList& command() const { return m_command; }

    static QString settingKey() { return QStringLiteral("Commands/WordProcessor"); }
    static QString defaultCommandLine();
    // The command from the program's settings, split into program and
    // arguments (quotes group words, as in a shell, but nothing is expanded).
    static QStringList commandFromSettings();

    // What the user knows the command as: "LibreOffice Writer" for the
    // default, else the program's file name.
    static QString programTitle(const QStringList& command);

    // `html` with every charset declaration of its head taken out and one
    // for UTF-8 put first in it: the file is written in UTF-8, whatever code
    // page the board sent the page in.
    static QString declaredAsUtf8(const QString& html);

    // Writes `html` (declared as UTF-8) to a new private file and starts the
    // word processor on it. On failure the user is told why, in an information message, and the
    // result is false.
    [[nodiscard]] bool handOver(const QString& html);

    // The folder that holds the handed-over pages; it and the files in it
    // are removed when this object goes, at the end of the run (the word
    // processor has long read them by then). Its name holds the process's
    // number, so that a later run removes the folder of a run that was killed.
    QString folder() const;

    // Removes the hand-off folders in `tempPath` that the user owns and whose
    // run has ended; returns how many.
    static int removeLeftovers(const QString& tempPath);

private:
    [[nodiscard]] bool ensureFolder();

    QStringList m_command;
    ProgramLauncher& m_launcher;
    UserMessages& m_messages;
    std::unique_ptr<QTemporaryDir> m_folder;
};

} // namespace nivaro
