#include "composer/AdArchive.h"

#include "composer/CodePage.h"
#include "composer/PostingHistory.h"
#include "composer/ProgramOptions.h"
#include "composer/WriteFailure.h"
#include "platform/DateTimeText.h"
#include "platform/Log.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <iterator>
#include <optional>

namespace nivaro {

namespace {

const QString ArchiveSection = QStringLiteral("ARCHIVE");

// How long a save waits for another copy of the program to finish its own.
constexpr int LockWaitMs = 5000;

// Holds the archive's lock file while a step reads and writes the file. A
// folder where no lock file can be made cannot take the archive's writes
// either, so the step then goes on unlocked (and reaches memory only).
class ArchiveLock
{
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

// The field names as the composer's labels show them, and the keys the
// fields are stored under.
struct FieldLabel
{
    const char16_t* label;
    const char* key;
};
constexpr FieldLabel FieldLabels[] = {
    { u"Имя", "Name" },
    { u"Город", "City" },
    { u"Адрес", "Address" },
    { u"Телефон", "Phone" },
    { u"Факс", "Fax" },
    { u"E-Mail", "E-Mail" },
    { u"Web", "WWW" },
    { u"Объявление", "Message" },
    { u"Раздел", "Section" },
};

QString refusal(const QString& where, const QString& shown)
{
    return QStringLiteral("%1 содержит знак %2, который нельзя сохранить в архиве. "
                          "Объявление не сохранено.")
        .arg(where, shown);
}

std::optional<QString> unstorableMessage(const AdFields& ad, const QString& section)
{
    const QString* values[]
        = { &ad.name, &ad.city, &ad.address, &ad.phone, &ad.fax, &ad.email, &ad.www, &ad.desc, &section };
    static_assert(std::size(values) == std::size(FieldLabels));
    const CodePage codePage;
    for (qsizetype field = 0; field < qsizetype(std::size(values)); ++field) {
        const QString& text = *values[field];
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
        return refusal(QStringLiteral("Поле «%1»").arg(QString::fromUtf16(FieldLabels[field].label)), shown);
    }
    return std::nullopt;
}

// A character that the file (saved by another editor, in another encoding)
// holds and that the archive's own code page cannot: the same refusal as for
// a field, saying which ad's field or which line of the file holds it.
QString unkeptMessage(const PrivateProfile::UnkeptCharacter& unkept)
{
    const QString shown = QStringLiteral("«%1»").arg(unkept.character);
    if (unkept.key.isEmpty() || unkept.section.isEmpty()
        || unkept.section.compare(ArchiveSection, Qt::CaseInsensitive) == 0)
        return refusal(QStringLiteral("Строка %1 файла архива").arg(unkept.line), shown);
    QString label = unkept.key;
    for (const FieldLabel& field : FieldLabels) {
        if (unkept.key.compare(QLatin1String(field.key), Qt::CaseInsensitive) == 0)
            label = QString::fromUtf16(field.label);
    }
    return refusal(QStringLiteral("Поле «%1» объявления «%2» в файле архива").arg(label, unkept.section), shown);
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

// The folders where the system's package manager and local installs put
// programs. Root can write them, yet an archive there would be shared by
// every user and lost with the next upgrade.
bool isSystemProgramFolder(const QString& folder)
{
    static const char* const systemFolders[] = {
        "/usr/bin",
        "/usr/sbin",
        "/usr/local/bin",
        "/usr/local/sbin",
        "/bin",
        "/sbin",
        "/usr/games",
    };
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    for (const char* systemFolder : systemFolders) {
        const QString path = QString::fromLatin1(systemFolder);
        if (canonical == path || canonical == QFileInfo(path).canonicalFilePath())
            return true;
    }
    return false;
}

// A folder of a CMake build (the program run by "make run"): one of its
// parents holds CMakeCache.txt.
bool isBuildFolder(const QString& folder)
{
    QDir dir(folder);
    for (int up = 0; up < 6; ++up) {
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            return true;
        if (!dir.cdUp())
            break;
    }
    return false;
}

} // namespace

AdArchive::AdArchive(Clock clock, QLocale locale)
    : m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , m_locale(std::move(locale))
{ }

QString AdArchive::defaultFilePath()
{
    return defaultFilePath(QCoreApplication::applicationDirPath());
}

QString AdArchive::defaultFilePath(const QString& programFolder)
{
    const QString fileName = QString::fromLatin1(FileName);
    // A folder chosen in the settings comes first: a user may keep the
    // archive on a shared or backed-up disk. One that cannot hold it is told
    // at start (ProgramOptions) and passed over here.
    const QString chosenFolder = programSettings()->value(QStringLiteral("Archive/Folder")).toString().trimmed();
    if (!chosenFolder.isEmpty() && !archiveFolderProblem(chosenFolder))
        return QDir(chosenFolder).filePath(fileName);
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // A program run from its build folder keeps the user's ads where the next
    // "make clean" cannot reach them; an archive an earlier run left beside
    // the program is taken along once, with the history and the seen ads.
    if (!programFolder.isEmpty() && isBuildFolder(programFolder)) {
        QDir().mkpath(dataFolder);
        const QDir from(programFolder);
        const QDir to(dataFolder);
        if (!to.exists(fileName) && from.exists(fileName)) {
            for (const char* name : { FileName, "PostingHistory.jsonl", "SeenAds.txt" }) {
                const QString file = QString::fromLatin1(name);
                if (from.exists(file) && !to.exists(file))
                    QFile::copy(from.filePath(file), to.filePath(file));
            }
        }
        return to.filePath(fileName);
    }
    if (!programFolder.isEmpty() && QFileInfo(programFolder).isWritable() && !isSystemProgramFolder(programFolder))
        return QDir(programFolder).filePath(fileName);
    QDir().mkpath(dataFolder);
    return QDir(dataFolder).filePath(fileName);
}

QString AdArchive::archiveKeyText(const QDateTime& when, const QLocale& locale)
{
    QString key = dateTimeText(when, locale);
    // The key names a section and stands before "=" in the list: it must
    // hold none of "[", "]", "=" and fit the file's code page.
    const bool usable
        = !key.contains(u'[') && !key.contains(u']') && !key.contains(u'=') && !CodePage().firstUnencodable(key);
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
    QString entry = record.Data() + QStringLiteral(" = ") + record.Section();
    if (!record.SenderName().isEmpty())
        entry += QStringLiteral(" · ") + record.SenderName();
    if (!record.Message().isEmpty())
        entry += QStringLiteral(" · ") + PostingHistory::firstWords(record.Message(), 40);
    return entry;
}

bool AdArchive::matches(const cObjav& record, QStringView typed)
{
    const QString haystack = (record.Data() + u' ' + record.Section() + u' ' + record.SenderName() + u' '
        + record.City() + u' ' + record.Message())
                                 .toCaseFolded();
    const QStringList words = typed.toString().toCaseFolded().split(u' ', Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (!haystack.contains(word))
            return false;
    }
    return true;
}

AdArchive::DeleteResult AdArchive::DeleteAd(const QString& key)
{
    DeleteResult result;
    const auto it = m_index.constFind(key.toCaseFolded());
    if (it == m_index.constEnd()) {
        result.message = QStringLiteral("Объявления «%1» нет в архиве.").arg(key);
        return result;
    }
    ArchiveLock lock(filePath());
    if (lock.busy()) {
        result.message = QStringLiteral("Архив объявлений занят другой копией программы. "
                                        "Объявление не удалено, попробуйте ещё раз.");
        return result;
    }
    const QString name = m_records[*it].Data();
    if (m_file.HasSection(name) && !m_file.DeleteSection(name)) {
        result.message = QStringLiteral("Объявление не удалено из файла %1: %2.")
                             .arg(QDir::toNativeSeparators(filePath()), describeWriteFailure(filePath()));
        return result;
    }
    // Memory follows the file; the positions after it move up by one.
    m_records.removeAt(*it);
    m_index.clear();
    for (qsizetype i = 0; i < m_records.size(); ++i)
        m_index.insert(m_records[i].Data().toCaseFolded(), i);
    result.deleted = true;
    return result;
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

QString AdArchive::unreadableArchiveText(const QString& filePath)
{
    return QStringLiteral("Файл архива объявлений %1 не удалось прочитать: он не открывается или записан "
                          "в кодировке, которую программа не понимает. Программа не изменяет этот файл; "
                          "объявления, сохранённые сейчас, останутся только до выхода из программы.")
        .arg(QDir::toNativeSeparators(filePath));
}

void AdArchive::LoadArchive(const QString& filePath)
{
    // 1. Bind the file.
    m_file.setFilePath(filePath);
    m_records.clear();
    m_index.clear();

    m_loadProblem.clear();
    // A file that is there but cannot be read is left as it is: nothing is
    // loaded from it and nothing will be written to it.
    if (m_file.IsUnreadable()) {
        qCDebug(lcStorage).noquote() << "archive" << QDir::toNativeSeparators(filePath)
                                     << "cannot be read; it is left as it is";
        m_loadProblem = unreadableArchiveText(filePath);
        return;
    }
    ArchiveLock lock(filePath);
    // The numbered list: "1" = key, "2" = key, ... up to the first empty number.
    const QStringList numbered = m_file.GetNumberedVals(ArchiveSection);

    // 2. A missing or empty list is started with "1" = "" (creating the file).
    if (numbered.isEmpty() && m_file.GetSection(ArchiveSection).isEmpty()) {
        if (!lock.busy())
            (void)m_file.CreateSection(ArchiveSection, QStringLiteral("1"), QString());
        return;
    }

    // 3. One record per number whose section has a "Date"; a number whose
    // section has none is passed over, and a key named by two numbers is
    // one ad, loaded once. All the values come from one look at the file.
    static const QString Names[] = {
        QStringLiteral("Date"),
        QStringLiteral("Address"),
        QStringLiteral("City"),
        QStringLiteral("E-Mail"),
        QStringLiteral("Fax"),
        QStringLiteral("Message"),
        QStringLiteral("Name"),
        QStringLiteral("Phone"),
        QStringLiteral("WWW"),
        QStringLiteral("Section"),
    };
    constexpr qsizetype Fields = std::size(Names);
    QList<PrivateProfile::StringRead> reads;
    reads.reserve(numbered.size() * Fields);
    for (const QString& key : numbered) {
        for (const QString& name : Names)
            reads.append({ key, name });
    }
    const QStringList values = m_file.GetVals(reads);
    m_records.reserve(numbered.size());
    for (qsizetype i = 0; i < numbered.size(); ++i) {
        const QString* value = values.constData() + i * Fields;
        const QString& date = value[0];
        if (date.isEmpty() || m_index.contains(date.toCaseFolded()))
            continue;
        cObjav record;
        record.setData(date);
        record.setAddress(value[1]);
        record.setCity(value[2]);
        record.setEMail(value[3]);
        record.setFax(value[4]);
        record.setMessage(value[5]);
        record.setSenderName(value[6]);
        record.setPhone(value[7]);
        record.setWWW(value[8]);
        record.setSection(value[9]);
        m_index.insert(date.toCaseFolded(), m_records.size());
        m_records.append(std::move(record));
    }
    qCDebug(lcStorage).noquote() << "archive" << QDir::toNativeSeparators(filePath) << "read:" << m_records.size()
                                 << "ads";
}

QString AdArchive::freeKey(const QStringList& numbered, const QString& wanted) const
{
    auto taken = [&](const QString& key) {
        return m_index.contains(key.toCaseFolded()) || m_file.HasSection(key)
            || numbered.contains(key, Qt::CaseInsensitive);
    };
    QString key = wanted;
    for (int n = 2; taken(key); ++n)
        key = wanted + QStringLiteral(" (%1)").arg(n);
    return key;
}

AdArchive::SaveResult AdArchive::SaveAd(const AdFields& ad, const QString& currentKey, const QString& sectionCaption)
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
    const QStringList numbered = m_file.GetNumberedVals(ArchiveSection);
    // A file saved by another editor is written back in the archive's own
    // layout; a character of it that layout cannot keep refuses the save.
    if (const auto unkept = m_file.FindUnkeptCharacter()) {
        result.status = Status::Unstorable;
        result.message = unkeptMessage(*unkept);
        return result;
    }

    // 1. The key: the current one, or a new, unused one made now.
    QString key = currentKey;
    if (key.isEmpty())
        key = freeKey(numbered, archiveKeyText(m_clock(), m_locale));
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
    result.entry = listEntry(m_records[m_index.value(key.toCaseFolded())]);

    // 4. The file: the list entry and the ten values in one write, which
    // lands whole or not at all; a write that fails ends the save with the
    // ad kept in memory only.
    const QList<PrivateProfile::StringWrite> values = {
        { ArchiveSection, QString::number(number), key },
        { key, QStringLiteral("Date"), key },
        { key, QStringLiteral("Section"), sectionCaption },
        { key, QStringLiteral("Name"), ad.name },
        { key, QStringLiteral("City"), ad.city },
        { key, QStringLiteral("Address"), ad.address },
        { key, QStringLiteral("Phone"), ad.phone },
        { key, QStringLiteral("Fax"), ad.fax },
        { key, QStringLiteral("E-Mail"), ad.email },
        { key, QStringLiteral("WWW"), ad.www },
        { key, QStringLiteral("Message"), ad.desc },
    };
    const bool written = m_file.CreateKeys(values, PrivateProfile::FileLayout::Own);
    qCDebug(lcStorage).noquote() << "archive" << QDir::toNativeSeparators(filePath()) << "entry" << number
                                 << (written ? "written" : "not written");
    result.status = written ? Status::Saved : Status::MemoryOnly;
    result.number = written ? number : 0;
    if (!written) {
        // The user must know the ad is not in the file, or it is gone at exit.
        result.entry += QString::fromUtf8(NotWrittenMark);
        result.message = QStringLiteral("Объявление не записано в файл %1: %2.\n\nОно останется в списке с "
                                        "пометкой «не записано» только до закрытия программы. Устраните "
                                        "причину и нажмите «Сохранить» ещё раз.")
                             .arg(QDir::toNativeSeparators(filePath()), describeWriteFailure(filePath()));
    }
    return result;
}

} // namespace nivaro
