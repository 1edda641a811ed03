#include "composer/AdArchive.h"

#include "composer/CodePage.h"
#include "composer/IniSnapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <optional>

namespace nivaro {

namespace {

const QString ArchiveSection = QStringLiteral("ARCHIVE");

// How long a save waits for another copy of the program to finish its own.
constexpr int LockWaitMs = 5000;

// Holds the archive's lock file while a step reads and writes the file. A
// folder where no lock file can be made cannot take the archive's writes
// either, so the step then goes on unlocked (and reaches memory only).
class ArchiveLock {
public:
    explicit ArchiveLock(const QString& archivePath)
        : m_lock(archivePath + QStringLiteral(".lock"))
    {
        m_lock.setStaleLockTime(30000);
        m_held = m_lock.tryLock(LockWaitMs);
        m_busy = !m_held && m_lock.error() == QLockFile::LockFailedError;
    }
    // Another running copy holds the lock.
    bool busy() const { return m_busy; }

private:
    QLockFile m_lock;
    bool m_held = false;
    bool m_busy = false;
};

// The field names as the composer's labels show them.
struct NamedValue {
    const char16_t* label;
    const QString* value;
};

std::optional<QString> unstorableMessage(const AdFields& ad, const QString& section)
{
    const NamedValue values[] = {
        { u"Имя", &ad.name },         { u"Город", &ad.city },    { u"Адрес", &ad.address },
        { u"Телефон", &ad.phone },    { u"Факс", &ad.fax },      { u"E-Mail", &ad.email },
        { u"Web", &ad.www },          { u"Объявление", &ad.desc }, { u"Раздел", &section },
    };
    const CodePage codePage;
    for (const NamedValue& v : values) {
        const QString& text = *v.value;
        std::optional<qsizetype> at = codePage.firstUnencodable(text);
        // A line break or NUL would end the value's line in the file.
        for (qsizetype i = 0; i < text.size() && (!at || i < *at); ++i) {
            if (text[i] == u'\n' || text[i] == u'\r' || text[i] == u'\0') {
                at = i;
                break;
            }
        }
        if (!at)
            continue;
        const qsizetype n = text[*at].isHighSurrogate() && *at + 1 < text.size() ? 2 : 1;
        const QString shown = text[*at].unicode() < 0x20 ? QStringLiteral("перевод строки")
                                                         : QStringLiteral("«%1»").arg(text.mid(*at, n));
        return QStringLiteral("Поле «%1» содержит знак %2, который нельзя сохранить в архиве. "
                              "Объявление не сохранено.")
            .arg(QString::fromUtf16(v.label), shown);
    }
    return std::nullopt;
}

void fillRecord(cObjav& record, const AdFields& ad, const QString& key, const QString& section)
{
    record.setData(key);
    record.setSection(section);
    record.setSenderName(ad.name);
    record.setCity(ad.city);
    record.setAddress(ad.address);
    record.setPhone(ad.phone);
    record.setFax(ad.fax);
    record.setEMail(ad.email);
    record.setWWW(ad.www);
    record.setMessage(ad.desc);
}

} // namespace

AdArchive::AdArchive(Clock clock, QLocale locale)
    : m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , m_locale(std::move(locale))
{
}

QString AdArchive::defaultFilePath()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (!programFolder.isEmpty() && QFileInfo(programFolder).isWritable())
        return QDir(programFolder).filePath(QString::fromLatin1(FileName));
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    return QDir(dataFolder).filePath(QString::fromLatin1(FileName));
}

QString AdArchive::archiveKeyText(const QDateTime& when, const QLocale& locale)
{
    // The regional long time format may carry a time zone ("t"); the key
    // keeps hours, minutes and seconds only.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(u't');
    timeFormat = timeFormat.trimmed();
    if (!timeFormat.contains(QStringLiteral("ss")))
        timeFormat = QStringLiteral("HH:mm:ss");
    QString key = locale.toString(when.date(), QLocale::ShortFormat) + u' '
        + locale.toString(when.time(), timeFormat);
    // The key names a section and stands before "=" in the list: it must
    // hold none of "[", "]", "=" and fit the file's code page.
    const bool usable = !key.contains(u'[') && !key.contains(u']') && !key.contains(u'=')
        && !CodePage().firstUnencodable(key);
    if (!usable)
        key = when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    return key;
}

const cObjav* AdArchive::find(const QString& key) const
{
    const auto it = m_index.constFind(key.toCaseFolded());
    return it == m_index.constEnd() ? nullptr : &m_records[*it];
}

QString AdArchive::listEntry(const cObjav& record)
{
    return record.Data() + QStringLiteral(" = ") + record.Section();
}

QString AdArchive::keyOfEntry(const QString& entry)
{
    const qsizetype eq = entry.indexOf(u'=');
    return (eq < 0 ? entry : entry.left(eq)).trimmed();
}

QStringList AdArchive::listEntries() const
{
    QStringList entries;
    entries.reserve(m_records.size());
    for (qsizetype i = m_records.size() - 1; i >= 0; --i)
        entries.append(listEntry(m_records[i]));
    return entries;
}

QStringList AdArchive::numberedKeys(const IniSnapshot& file) const
{
    // Numbers from 1 up to the first empty one.
    QStringList keys;
    for (int n = 1;; ++n) {
        const QString key = file.value(ArchiveSection, QString::number(n));
        if (key.isEmpty())
            break;
        keys.append(key);
    }
    return keys;
}

void AdArchive::LoadArchive(const QString& filePath)
{
    // 1. Bind the file.
    m_file.setFilePath(filePath);
    m_records.clear();
    m_index.clear();

    ArchiveLock lock(filePath);
    const IniSnapshot file = IniSnapshot::read(filePath);

    // 2. A missing or empty list is started with "1" = "" (creating the file).
    if (!file.sectionHasEntries(ArchiveSection)) {
        if (!lock.busy())
            (void)m_file.CreateSection(ArchiveSection, QStringLiteral("1"), QString());
        return;
    }

    // 3. One record per number whose section has a "Date"; a number whose
    // section has none is passed over, and a key named by two numbers is
    // one ad, loaded once.
    for (const QString& key : numberedKeys(file)) {
        const QString date = file.value(key, QStringLiteral("Date"));
        if (date.isEmpty() || m_index.contains(date.toCaseFolded()))
            continue;
        cObjav record;
        record.setData(date);
        record.setAddress(file.value(key, QStringLiteral("Address")));
        record.setCity(file.value(key, QStringLiteral("City")));
        record.setEMail(file.value(key, QStringLiteral("E-Mail")));
        record.setFax(file.value(key, QStringLiteral("Fax")));
        record.setMessage(file.value(key, QStringLiteral("Message")));
        record.setSenderName(file.value(key, QStringLiteral("Name")));
        record.setPhone(file.value(key, QStringLiteral("Phone")));
        record.setWWW(file.value(key, QStringLiteral("WWW")));
        record.setSection(file.value(key, QStringLiteral("Section")));
        m_index.insert(date.toCaseFolded(), m_records.size());
        m_records.append(std::move(record));
    }
}

QString AdArchive::freeKey(const IniSnapshot& file, const QString& wanted) const
{
    const QStringList numbered = numberedKeys(file);
    auto taken = [&](const QString& key) {
        return m_index.contains(key.toCaseFolded()) || file.hasSection(key)
            || numbered.contains(key, Qt::CaseInsensitive);
    };
    QString key = wanted;
    for (int n = 2; taken(key); ++n)
        key = wanted + QStringLiteral(" (%1)").arg(n);
    return key;
}

AdArchive::SaveResult AdArchive::SaveAd(const AdFields& ad, const QString& currentKey,
                                        const QString& sectionCaption)
{
    using Status = SaveResult::Status;
    SaveResult result;

    // A value the file cannot hold: refuse the whole ad, write nothing.
    if (auto message = unstorableMessage(ad, sectionCaption)) {
        result.status = Status::Unstorable;
        result.message = *message;
        return result;
    }

    // The number and the key come from the file as it is now, under its lock.
    ArchiveLock lock(filePath());
    if (lock.busy()) {
        result.status = Status::Busy;
        result.message = QStringLiteral("Архив объявлений занят другой копией программы. "
                                        "Объявление не сохранено, попробуйте ещё раз.");
        return result;
    }
    const IniSnapshot file = IniSnapshot::read(filePath());
    const QStringList numbered = numberedKeys(file);

    // 1. The key: the current one, or a new, unused one made now.
    QString key = currentKey;
    if (key.isEmpty())
        key = freeKey(file, archiveKeyText(m_clock(), m_locale));
    // 2. The number: the one the file gives this key, else the first free one.
    qsizetype at = -1;
    for (qsizetype i = 0; i < numbered.size() && !currentKey.isEmpty() && at < 0; ++i) {
        if (numbered[i].compare(key, Qt::CaseInsensitive) == 0)
            at = i;
    }
    const int number = static_cast<int>(at >= 0 ? at + 1 : numbered.size() + 1);

    // 3. Memory: a new record, or the existing one takes the new values.
    const auto existing = m_index.constFind(key.toCaseFolded());
    if (existing == m_index.constEnd()) {
        cObjav record;
        fillRecord(record, ad, key, sectionCaption);
        m_index.insert(key.toCaseFolded(), m_records.size());
        m_records.append(std::move(record));
    } else {
        fillRecord(m_records[*existing], ad, m_records[*existing].Data(), sectionCaption);
        key = m_records[*existing].Data();
    }
    result.key = key;
    result.entry = key + QStringLiteral(" = ") + sectionCaption;

    // 4. The file, one value at a time; a write that fails ends the save
    // with the ad kept in memory only.
    const std::pair<QString, QString> values[] = {
        { QStringLiteral("Date"), key },           { QStringLiteral("Section"), sectionCaption },
        { QStringLiteral("Name"), ad.name },       { QStringLiteral("City"), ad.city },
        { QStringLiteral("Address"), ad.address }, { QStringLiteral("Phone"), ad.phone },
        { QStringLiteral("Fax"), ad.fax },         { QStringLiteral("E-Mail"), ad.email },
        { QStringLiteral("WWW"), ad.www },         { QStringLiteral("Message"), ad.desc },
    };
    bool written = m_file.CreateSection(ArchiveSection, QString::number(number), key);
    for (const auto& [name, value] : values) {
        if (!written)
            break;
        written = m_file.CreateSection(key, name, value);
    }
    result.status = written ? Status::Saved : Status::MemoryOnly;
    result.number = written ? number : 0;
    return result;
}

} // namespace nivaro
