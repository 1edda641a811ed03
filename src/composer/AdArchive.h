#pragma once

#include "composer/AdFields.h"
#include "storage/cINI.h"
#include "storage/cObjav.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

namespace nivaro {

// The archive of written ads: the file "Messages.ini" (Windows-1251 INI) and
// its picture in memory. Section "ARCHIVE" numbers the ads ("1" = key, "2" =
// key, ... up to the first empty number); each ad has a section named by its
// archive key, the date and time text of its first save.
//
// Beyond the plain layout the archive keeps every ad's entry safe:
// - the number of a new ad is the first free number in the file at the
//   moment of saving, found under a lock file beside the archive, so two
//   running copies of the program never take the same number;
// - a new key that is already taken (two ads saved within one second, or a
//   key another copy wrote) gets " (2)", " (3)" ... appended;
// - an ad saved again keeps the number the file gives its key, whatever
//   gaps a hand-edited file has, and two numbers naming one key load once;
// - values are read and written whole, however long;
// - an ad that the file's code page cannot hold is refused before anything
//   is written;
// - a file saved by another editor (UTF-8, UTF-16 or UTF-32, with a byte
//   order mark or, for the wide ones, without; LF or CR line ends) is read
//   as it is and written back, at the next save, in
//   the archive's own layout (Windows-1251, CR LF) with every character it
//   held, or, when one of them has no place in the code page, the save is
//   refused with a message naming it; a file in no encoding the program
//   understands is never written;
// - a numbered entry the loader cannot read (its value starts with a NUL,
//   or its section has no "Date") keeps its number: a new ad never takes it.
class AdArchive
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr const char* FileName = "Messages.ini";
    // Ends the list entry of an ad kept in memory only (UTF-8).
    static constexpr const char* NotWrittenMark = " (не записано)";

    explicit AdArchive(Clock clock = {}, QLocale locale = QLocale::system());

    // "Messages.ini" in the folder of the setting Archive/Folder when one is
    // set and can hold it, else in the program's folder when that folder can
    // be written, is not one of the system's program folders (/usr/bin and
    // the like, which every user of an installed program shares) and is not
    // a build folder (whose cleaning would delete the ads: an archive found
    // there is copied to the data folder once), otherwise in the user's data
    // folder (created when needed).
    static QString defaultFilePath();
    // The same for a program that lies in `programFolder`.
    static QString defaultFilePath(const QString& programFolder);

    // Binds the file and fills the archive from it; a missing or empty list
    // is started with the entry "1" = "". A file that is there but cannot be
    // read loads nothing and is never written: loadProblem() says so.
    void LoadArchive(const QString& filePath);
    // What the user is to be told of the last load; empty when all went well.
    QString loadProblem() const { return m_loadProblem; }
    static QString unreadableArchiveText(const QString& filePath);

    const cINI& ArchiveFile() const { return m_file; }
    QString filePath() const { return m_file.FilePath(); }

    // The records in the order of their archive numbers.
    const QList<cObjav>& records() const { return m_records; }
    const cObjav* find(const QString& key) const;

    // The list entries, the highest number at the top.
    QStringList listEntries() const;
    // "key = section caption · firm · first words": the key first, so that
    // two ads of one day and section still look apart, and keyOfEntry finds it.
    static QString listEntry(const cObjav& record);
    // Whether the record's date, section, firm or text holds every word of
    // `typed` (split at white space), letter case ignored.
    static bool matches(const cObjav& record, QStringView typed);
    // The key of a list entry: its text before the first "=", trimmed.
    static QString keyOfEntry(const QString& entry);

    struct SaveResult
    {
        enum class Status {
            Saved, // in the file and in memory
            MemoryOnly, // the file could not be written; kept for this run
            Unstorable, // a character the file cannot hold; nothing changed
            Busy, // another copy holds the archive; nothing changed
        };
        Status status = Status::Saved;
        QString key; // the ad's archive key (for Saved and MemoryOnly)
        QString entry; // its list entry; marked with NotWrittenMark for MemoryOnly
        int number = 0; // its archive number in the file (0 when not written)
        QString message; // for Unstorable, Busy and MemoryOnly: what to tell the user
    };

    // Saves the ad now in the fields; `currentKey` empty makes a new ad.
    // The caller has checked the fields.
    [[nodiscard]] SaveResult SaveAd(const AdFields& ad, const QString& currentKey, const QString& sectionCaption);

    struct DeleteResult
    {
        bool deleted = false;
        QString message; // when not deleted: what to tell the user
    };
    // Removes the ad with `key` from the file and from memory. Only its own
    // section goes: its numbered entry stays (a number is never given to
    // another ad, and the loader passes over a number without its section),
    // every other line of the file keeps its bytes, encoding and line ends,
    // and the file is replaced whole or not at all.
    [[nodiscard]] DeleteResult DeleteAd(const QString& key);

    // The key text for a first save at `when`: the program's date and time
    // text (dateTimeText), or the Russian form where that would hold a
    // character a key cannot.
    static QString archiveKeyText(const QDateTime& when, const QLocale& locale);

private:
    QString freeKey(const QStringList& numbered, const QString& wanted) const;

    Clock m_clock;
    QLocale m_locale;
    cINI m_file;
    QString m_loadProblem;
    QList<cObjav> m_records;
    QHash<QString, qsizetype> m_index; // case-folded key -> position in m_records (case-folded)
};

} // namespace nivaro
