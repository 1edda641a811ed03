#include "composer/ProgramOptions.h"

#include "composer/BoardCodepages.h"
#include "composer/CodePage.h"
#include "platform/Settings.h"
#include "platform/WordProcessorHandOff.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

namespace nivaro {

namespace {

const QString DefaultCodePage = QString::fromLatin1(CodePage::DefaultName);
const QString TimeLimitKey = QStringLiteral("Integration/ParseTimeLimitMs");
const QString PreviewKey = QStringLiteral("Composer/SendPreview");
const QString FolderKey = QStringLiteral("Archive/Folder");

QString codePageKey(SiteKind kind)
{
    return QStringLiteral("Sites/") + siteKindName(kind) + QStringLiteral("Codepage");
}

QString notTaken(const QString& key, const QString& value, const QString& why, const QString& used)
{
    return QStringLiteral("Настройка %1 = \"%2\" не принята: %3. Используется %4")
        .arg(key, shownSettingValue(value), why, used);
}

} // namespace

ProgramOptions::ProgramOptions()
{
    codePages.fill(DefaultCodePage);
}

ProgramOptions ProgramOptions::read(QSettings& settings, QStringList* problems)
{
    ProgramOptions options;
    options.sites = SiteTable::fromSettings(settings, problems);
    const BoardCodepages codePages = BoardCodepages::fromSettings(settings, problems);
    for (SiteKind kind : AllSiteKinds)
        options.codePages[static_cast<int>(kind)] = codePages.codePage(kind).name();
    if (settings.contains(FolderKey)) {
        const QString folder = settings.value(FolderKey).toString().trimmed();
        if (const auto problem = folder.isEmpty() ? std::nullopt : archiveFolderProblem(folder)) {
            if (problems)
                problems->append(notTaken(FolderKey, folder, *problem, QStringLiteral("папка архива по умолчанию")));
        } else {
            options.archiveFolder = folder;
        }
    }
    options.wordProcessor = settings.value(WordProcessorHandOff::settingKey()).toString().trimmed();
    if (settings.contains(TimeLimitKey)) {
        const QString text = settings.value(TimeLimitKey).toString().trimmed();
        if (const auto ms = parseTimeLimitValue(text))
            options.timeLimitMs = *ms;
        else if (problems)
            problems->append(notTaken(TimeLimitKey, text,
                QStringLiteral("нужно целое число миллисекунд от 1 до %1").arg(MaxTimeLimitMs),
                QString::number(DefaultTimeLimitMs)));
    }
    if (settings.contains(PreviewKey)) {
        const QString text = settings.value(PreviewKey).toString();
        if (const auto on = settingFlag(text))
            options.sendPreview = *on;
        else if (problems)
            problems->append(
                notTaken(PreviewKey, text, QStringLiteral("допустимы true и false"), QStringLiteral("true")));
    }
    return options;
}

ProgramOptions ProgramOptions::fromUserSettings(QStringList* problems)
{
    return read(*programSettings(), problems);
}

QStringList ProgramOptions::check() const
{
    QStringList out;
    for (SiteKind kind : AllSiteKinds) {
        if (!CodePage(codePages[static_cast<int>(kind)]).isValid())
            out.append(QStringLiteral("Кодировка «%1» для %2 неизвестна.")
                           .arg(codePages[static_cast<int>(kind)], siteKindName(kind)));
    }
    if (!archiveFolder.trimmed().isEmpty()) {
        if (const auto problem = archiveFolderProblem(archiveFolder.trimmed()))
            out.append(QStringLiteral("Папка архива %1 не подходит: %2.")
                           .arg(QDir::toNativeSeparators(archiveFolder.trimmed()), *problem));
    }
    if (timeLimitMs <= 0 || timeLimitMs > MaxTimeLimitMs)
        out.append(QStringLiteral("Предел времени обработки должен быть от 1 до %1 мс.").arg(MaxTimeLimitMs));
    return out;
}

bool ProgramOptions::write(QSettings& settings) const
{
    const SiteTable defaults = SiteTable::defaults();
    for (SiteKind kind : AllSiteKinds) {
        const QString key = QStringLiteral("Sites/") + siteKindName(kind);
        if (sites.baseAddress(kind) == defaults.baseAddress(kind))
            settings.remove(key);
        else
            settings.setValue(key, sites.baseAddress(kind));
        const QString& page = codePages[static_cast<int>(kind)];
        if (page.compare(DefaultCodePage, Qt::CaseInsensitive) == 0)
            settings.remove(codePageKey(kind));
        else
            settings.setValue(codePageKey(kind), page);
    }
    if (sites.netGuestbookUser() == defaults.netGuestbookUser())
        settings.remove(QStringLiteral("Sites/NetGuestbookUser"));
    else
        settings.setValue(QStringLiteral("Sites/NetGuestbookUser"), sites.netGuestbookUser());
    auto setOrRemove = [&](const QString& key, const QString& value) {
        if (value.trimmed().isEmpty())
            settings.remove(key);
        else
            settings.setValue(key, value.trimmed());
    };
    setOrRemove(FolderKey, archiveFolder);
    setOrRemove(WordProcessorHandOff::settingKey(), wordProcessor);
    if (timeLimitMs == DefaultTimeLimitMs)
        settings.remove(TimeLimitKey);
    else
        settings.setValue(TimeLimitKey, timeLimitMs);
    settings.setValue(PreviewKey, sendPreview);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

std::optional<QString> archiveFolderProblem(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return QStringLiteral("по этому пути находится файл, а не папка");
    if (!info.exists() && !QDir().mkpath(folder))
        return QStringLiteral("такую папку нельзя создать");
    // Asked of the folder itself: permissions alone do not tell a read-only
    // disk or a full one.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".nivaro-probe-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("в эту папку нельзя записывать");
    return std::nullopt;
}

std::optional<QString> setAsideUnreadableSettings(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    // Settings are text: a NUL or bytes that are not UTF-8 mean a file the
    // settings reader would take apart into junk and then write back.
    bool unreadable = bytes.contains('\0') || !QUtf8StringView(bytes).isValidUtf8();
    if (!unreadable) {
        QSettings settings(path, QSettings::IniFormat);
        unreadable = settings.status() == QSettings::FormatError;
    }
    if (!unreadable)
        return std::nullopt;
    const QString aside = path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(path, aside))
        return QStringLiteral("Файл настроек %1 не удалось прочитать, и его нельзя переименовать. Программа работает "
                              "с настройками по умолчанию и не будет записывать в этот файл.")
            .arg(QDir::toNativeSeparators(path));
    return QStringLiteral("Файл настроек %1 не удалось прочитать: в нём не текст настроек. Он сохранён как %2, "
                          "программа начинает с настроек по умолчанию.")
        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside));
}

} // namespace nivaro
