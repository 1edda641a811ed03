#include "platform/WordProcessorHandOff.h"

#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

namespace nivaro {

namespace {

// What the user can do about it: the word processor the program expects,
// or the setting that names another one, and where that setting lives.
QString whatToDo()
{
    return QStringLiteral("Установите LibreOffice Writer или укажите команду своего текстового "
                          "процессора в настройке %1 (файл %2).")
        .arg(WordProcessorHandOff::settingKey(), programSettings()->fileName());
}

QString cannotStart(const QString& program)
{
    if (program.isEmpty())
        return QStringLiteral("Текстовый процессор не задан: настройка %1 пуста. ")
                   .arg(WordProcessorHandOff::settingKey())
            + whatToDo();
    return QStringLiteral("Не удалось запустить текстовый процессор «%1». ").arg(program) + whatToDo();
}

} // namespace

WordProcessorHandOff::WordProcessorHandOff(QStringList command, ProgramLauncher& launcher,
                                           UserMessages& messages)
    : m_command(std::move(command))
    , m_launcher(launcher)
    , m_messages(messages)
{
}

WordProcessorHandOff::~WordProcessorHandOff() = default;

QString WordProcessorHandOff::defaultCommandLine()
{
    // -n opens the file as a template: the user gets a new untitled document,
    // not one bound to the temporary file.
    return QStringLiteral("soffice --writer -n \"--infilter=HTML (StarWriter)\"");
}

QStringList WordProcessorHandOff::commandFromSettings()
{
    const auto settings = programSettings();
    const QString line = settings->value(settingKey(), defaultCommandLine()).toString();
    return QProcess::splitCommand(line);
}

QString WordProcessorHandOff::folder() const
{
    return m_folder ? m_folder->path() : QString();
}

bool WordProcessorHandOff::ensureFolder()
{
    if (m_folder && m_folder->isValid())
        return true;
    // QTemporaryDir makes the folder for its owner only.
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/nivaro-XXXXXX"));
    return m_folder->isValid();
}

bool WordProcessorHandOff::handOver(const QString& html)
{
    if (m_command.isEmpty() || m_command.first().isEmpty()) {
        m_messages.warning(cannotStart(QString()));
        return false;
    }

    // 1. The page into a new private file. QTemporaryFile creates it readable
    //    and writable by its owner only; it stays for the word processor.
    QTemporaryFile file;
    if (ensureFolder()) {
        file.setFileTemplate(m_folder->filePath(QStringLiteral("page-XXXXXX.html")));
        file.setAutoRemove(false);
    }
    // The byte order mark tells the importer the encoding, whatever the
    // page's own meta tag still says about the code page it was sent in.
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + html.toUtf8();
    if (!m_folder || !m_folder->isValid() || !file.open() || file.write(bytes) != bytes.size()
        || !file.flush()) {
        if (file.isOpen())
            file.remove();
        m_messages.warning(
            QStringLiteral("Не удалось сохранить страницу для текстового процессора."));
        return false;
    }
    const QString path = file.fileName();
    file.close();

    // 2. The word processor on that file.
    QStringList arguments = m_command.mid(1);
    arguments.append(path);
    if (!m_launcher.start(m_command.first(), arguments)) {
        QFile::remove(path);
        m_messages.warning(cannotStart(m_command.first()));
        return false;
    }
    return true;
}

} // namespace nivaro
