#include "platform/WordProcessorHandOff.h"

#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cerrno>
#include <signal.h>
#include <unistd.h>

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

const QString FolderPrefix = QStringLiteral("nivaro-");

// Where the tag that starts at `from` (at its "<") ends, just past its ">";
// quoted attribute values may hold ">". -1 when the text ends first.
qsizetype tagEnd(const QString& html, qsizetype from)
{
    QChar quote;
    for (qsizetype i = from + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return -1;
}

bool startsWithTag(const QString& html, qsizetype at, QLatin1StringView name)
{
    if (html.size() < at + 1 + name.size() + 1 || html[at] != u'<')
        return false;
    if (QStringView(html).mid(at + 1, name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    const QChar after = html[at + 1 + name.size()];
    return after.isSpace() || after == u'>' || after == u'/';
}

// Whether a meta tag's markup declares a charset: a charset attribute, or
// http-equiv="Content-Type" with a content that names one.
bool declaresCharset(QStringView tag)
{
    static const QRegularExpression charsetAttribute(
        QStringLiteral("\\scharset\\s*="), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression contentType(
        QStringLiteral("http-equiv\\s*=\\s*[\"']?\\s*content-type"), QRegularExpression::CaseInsensitiveOption);
    return charsetAttribute.match(tag).hasMatch() || contentType.match(tag).hasMatch();
}

} // namespace

QString WordProcessorHandOff::programTitle(const QStringList& command)
{
    const QString name = command.isEmpty() ? QString() : QFileInfo(command.first()).fileName();
    if (name == u"soffice" || name == u"libreoffice" || name == u"lowriter")
        return QStringLiteral("LibreOffice Writer");
    return name;
}

QString WordProcessorHandOff::declaredAsUtf8(const QString& html)
{
    // The head is markup the page's serialisation wrote: tags in order, text
    // only inside title, script, style and the like, whose content is skipped.
    QString out;
    out.reserve(html.size() + 32);
    qsizetype copied = 0;
    // Where the declaration goes in `out`: just past <head ...>, else past
    // <html ...>, else first.
    qsizetype insertAt = -1;
    qsizetype htmlEnd = -1;
    qsizetype removed = 0;
    qsizetype i = 0;
    while ((i = html.indexOf(u'<', i)) >= 0) {
        if (startsWithTag(html, i, QLatin1StringView("body"))
            || html.mid(i, 7).compare(u"</head>", Qt::CaseInsensitive) == 0)
            break;
        if (html.mid(i, 4) == u"<!--") {
            const qsizetype close = html.indexOf(QStringLiteral("-->"), i + 4);
            if (close < 0)
                break;
            i = close + 3;
            continue;
        }
        const qsizetype end = tagEnd(html, i);
        if (end < 0)
            break;
        if (startsWithTag(html, i, QLatin1StringView("head")) && insertAt < 0) {
            insertAt = end - removed;
        } else if (startsWithTag(html, i, QLatin1StringView("html")) && htmlEnd < 0) {
            htmlEnd = end - removed;
        } else if (startsWithTag(html, i, QLatin1StringView("meta"))) {
            if (declaresCharset(QStringView(html).mid(i, end - i))) {
                out += QStringView(html).mid(copied, i - copied);
                removed += end - i;
                copied = end;
            }
        } else {
            bool skipped = false;
            for (const char* raw : { "script", "style", "title", "textarea", "noscript", "template", "xmp" }) {
                const QLatin1StringView name(raw);
                if (!startsWithTag(html, i, name))
                    continue;
                const qsizetype close = html.indexOf(QStringLiteral("</") + name, end, Qt::CaseInsensitive);
                i = close < 0 ? html.size() : close;
                skipped = true;
                break;
            }
            if (skipped)
                continue;
        }
        i = end;
    }
    out += QStringView(html).mid(copied);
    const QString declaration = QStringLiteral("<meta charset=\"utf-8\">");
    const qsizetype at = insertAt >= 0 ? insertAt : htmlEnd >= 0 ? htmlEnd : 0;
    out.insert(at, declaration);
    return out;
}

WordProcessorHandOff::WordProcessorHandOff(QStringList command, ProgramLauncher& launcher, UserMessages& messages)
    : m_command(std::move(command))
    , m_launcher(launcher)
    , m_messages(messages)
{ }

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

int WordProcessorHandOff::removeLeftovers(const QString& tempPath)
{
    int removed = 0;
    const QDir temp(tempPath);
    const QFileInfoList folders = temp.entryInfoList(
        { FolderPrefix + QStringLiteral("*") }, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& folder : folders) {
        // "nivaro-<pid>-XXXXXX", made by this user.
        const QStringList parts = folder.fileName().split(u'-');
        bool isNumber = false;
        const qint64 pid = parts.size() == 3 ? parts[1].toLongLong(&isNumber) : 0;
        if (!isNumber || pid <= 0 || folder.ownerId() != ::getuid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (QDir(folder.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

bool WordProcessorHandOff::ensureFolder()
{
    if (m_folder && m_folder->isValid())
        return true;
    // Folders of runs that ended without removing theirs (killed, or the
    // machine switched off) go before this run makes its own.
    removeLeftovers(QDir::tempPath());
    // QTemporaryDir makes the folder for its owner only.
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + u'/' + FolderPrefix
        + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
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
    // UTF-8, told by the byte order mark and by the page's one charset
    // declaration alike, so that no importer reads it in another code page.
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + declaredAsUtf8(html).toUtf8();
    if (!m_folder || !m_folder->isValid() || !file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        if (file.isOpen())
            file.remove();
        m_messages.warning(QStringLiteral("Не удалось сохранить страницу для текстового процессора."));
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
