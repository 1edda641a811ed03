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
class WordProcessorHandOff {
public:
    // `command` is the program followed by its arguments.
    WordProcessorHandOff(QStringList command, ProgramLauncher& launcher, UserMessages& messages);
    ~WordProcessorHandOff();

    static QString settingKey() { return QStringLiteral("Commands/WordProcessor"); }
    static QString defaultCommandLine();
    // The command from the program's settings, split into program and
    // arguments (quotes group words, as in a shell, but nothing is expanded).
    static QStringList commandFromSettings();

    // Writes `html` to a new private file and starts the word processor on
    // it. On failure the user is told why, in an information message, and the
    // result is false.
    [[nodiscard]] bool handOver(const QString& html);

    // The folder that holds the handed-over pages; it and the files in it
    // are removed when this object goes, at the end of the run (the word
    // processor has long read them by then).
    QString folder() const;

private:
    [[nodiscard]] bool ensureFolder();

    QStringList m_command;
    ProgramLauncher& m_launcher;
    UserMessages& m_messages;
    std::unique_ptr<QTemporaryDir> m_folder;
};

} // namespace nivaro
