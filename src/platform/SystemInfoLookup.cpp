/*
 * Finds a system information viewer and starts it, falling back to a message when that fails. The
 * lookup asks the registry object for a path, and the launcher receives whatever it returns. If no
 * viewer starts and a summary function was set, its facts are formatted into Russian text and
 * shown after the reason; otherwise a fixed text appears. Facts that could not be read stay empty
 * or negative, and the formatter drops most of their lines.
 */
#include "platform/SystemInfoLookup.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>

namespace nivaro {

std::optional<QString> SystemInfoLookup::viewer() const
{
    // 1. A recorded full path is the viewer, as it stands.
    if (const auto path = m_registry.viewerPath())
        return *path;
    // 2. Otherwise the viewer's program inside the shared tools folder, if it exists.
    if (const auto folder = m_registry.sharedToolsFolder()) {
        const QString candidate = *folder + QLatin1Char('/') + QLatin1String(SharedToolsViewerName);
        if (m_registry.fileExists(candidate))
            return candidate;
    }
    // 3. No viewer.
    return std::nullopt;
}

void SystemInfoLookup::StartSysInfo()
{
    const auto path = viewer();
    // An empty recorded path counts as no viewer, so the launcher is not called with an empty
    // name.
    const bool found = path && !path->isEmpty();
    if (found && m_launcher.start(*path, {}))
        return;
    if (!m_facts) {
        m_messages.plain(QString::fromLatin1(SystemInfoUnavailable));
        return;
    }
    // A viewer that was found but failed to start is named by its file name alone; otherwise the
    // first candidate serves as the suggested package, so that list must not be empty.
    const QString why = found
        ? QStringLiteral("Не удалось запустить программу сведений о системе «%1».").arg(QFileInfo(*path).fileName())
        : QStringLiteral("Программа сведений о системе не установлена (например, пакет %1).")
              .arg(PathSystemInfoRegistry::candidates().constFirst());
    // The facts are gathered here, when they are needed, so the memory figures are current.
    m_messages.information(why + QStringLiteral("\n\n") + systemSummaryText(m_facts()));
}

namespace {

// "62,8 ГБ", "512 МБ": the way the desktop shows sizes, with a decimal comma.
QString sizeText(qint64 bytes)
{
    constexpr double MiB = 1024.0 * 1024.0;
    constexpr double GiB = MiB * 1024.0;
    // The units are binary: 1536 MiB gives "1,5 ГБ". Exactly 1 GiB already takes this branch,
    // while one byte less rounds to "1024 МБ" below.
    if (bytes >= GiB)
        return QString::number(bytes / GiB, 'f', 1).replace(u'.', u',') + QStringLiteral(" ГБ");
    return QString::number(qRound64(bytes / MiB)) + QStringLiteral(" МБ");
}

// The value in kB of `key` ("MemTotal:") in /proc/meminfo's text, in bytes.
qint64 meminfoValue(const QByteArray& text, const QByteArray& key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return -1;
    const qsizetype end = text.indexOf('\n', at);
    bool ok = false;
    // A length of -1 takes the rest of the text when the last line has no line break. For
    // "MemTotal: 2048 kB" the number left is 2048, which returns 2097152 bytes; text that is no
    // number returns -1.
    const qint64 kib
        = text.mid(at + key.size(), end < 0 ? -1 : end - at - key.size()).replace("kB", "").trimmed().toLongLong(&ok);
    return ok ? kib * 1024 : -1;
}

} // namespace

SystemFacts SystemFacts::ofThisSystem()
{
    SystemFacts facts;
    facts.system = QSysInfo::prettyProductName();
    facts.kernel = QSysInfo::kernelVersion();
    facts.architecture = QSysInfo::currentCpuArchitecture();
    facts.qtVersion = QString::fromLatin1(qVersion());
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    // If the file cannot be opened, both amounts keep their default of -1 and the summary has no
    // memory line.
    if (meminfo.open(QIODevice::ReadOnly)) {
        const QByteArray text = meminfo.readAll();
        facts.memoryTotal = meminfoValue(text, "MemTotal:");
        facts.memoryAvailable = meminfoValue(text, "MemAvailable:");
    }
    return facts;
}

QString systemSummaryText(const SystemFacts& facts)
{
    QStringList lines;
    QString system = facts.system.isEmpty() ? QStringLiteral("неизвестна") : facts.system;
    if (!facts.kernel.isEmpty())
        system += QStringLiteral(", ядро ") + facts.kernel;
    if (!facts.architecture.isEmpty())
        system += QStringLiteral(" (%1)").arg(facts.architecture);
    lines << QStringLiteral("Система: ") + system;
    if (!facts.program.isEmpty())
        lines << QStringLiteral("Программа: ") + facts.program;
    lines << QStringLiteral("Qt: ") + facts.qtVersion;
    if (!facts.engineVersion.isEmpty())
        lines << QStringLiteral("Браузерный движок: ") + facts.engineVersion;
    if (!facts.screen.isEmpty())
        lines << QStringLiteral("Экран: ") + facts.screen;
    // Zero total memory is treated as unknown, but zero available memory is a real reading and is
    // shown.
    if (facts.memoryTotal > 0) {
        QString memory = QStringLiteral("Память: всего ") + sizeText(facts.memoryTotal);
        if (facts.memoryAvailable >= 0)
            memory += QStringLiteral(", свободно ") + sizeText(facts.memoryAvailable);
        lines << memory;
    }
    return lines.join(u'\n');
}

QStringList PathSystemInfoRegistry::candidates()
{
    // The order matters twice: the first installed name wins, and the first entry is the one
    // suggested to the user.
    return { QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"), QStringLiteral("gnome-system-monitor"),
        QStringLiteral("plasma-systemmonitor"), QStringLiteral("ksysguard") };
}

std::optional<QString> PathSystemInfoRegistry::viewerPath() const
{
    for (const QString& name : candidates()) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return std::nullopt;
}

bool PathSystemInfoRegistry::fileExists(const QString& path) const
{
    // A folder of that name does not count, but a symbolic link to a file does.
    return QFileInfo(path).isFile();
}

} // namespace nivaro
