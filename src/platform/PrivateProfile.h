#pragma once

// The program's own private-profile file functions: reading one value, reading
// one section and writing or deleting a value, a key or a section of an INI
// file, with the behaviour of the Windows functions of that name, so that a
// file written by the Windows program reads the same here and a file written
// here reads the same there.
//
// Three parts stand behind these functions, each in its own file:
// - ProfileText: the file's text on its bytes: what is a line, a section and a
//   key, what a read finds, and the new bytes of an edit (every other line
//   kept byte for byte, the lines written ending in CR LF);
// - ProfileCache: the kept parse of each file, reused while the file's
//   identity stays the same, so that every read sees the file as it is now
//   (every earlier write, and every change by another program made at least
//   SharedLookInterval before the read) at the cost of one look at the file;
// - AtomicSave: every write replaces the file as a whole through a temporary
//   file renamed over it, so a write that fails leaves the file as it was.
//
// The files are the platform's: Windows-1251 text whose lines end in CR LF,
// LF or CR alone. A file that another editor saved with a byte order mark,
// of UTF-8 or of UTF-16 (either byte order), is read in that encoding and,
// unless a write asks for the program's own layout, written back in it.
//
// Where a file's text is ambiguous, this layer keeps rules of its own, each
// for a reason the program's files give it:
// - a section or key with an empty name ("[]", "=value") is never found: the
//   functions take no empty name to ask for, so nothing could read it;
// - names are trimmed of spaces, tabs and vertical tabs, the blanks editors
//   leave about a name;
// - a line is a section header only when its bracket is closed: "[Section"
//   cut short by an editor does not swallow the keys of the section above;
// - a header's name runs to its last "]": "[sec]whoops]" names "sec]whoops",
//   which is what such a line was written to name.
//
// Safe to call from any thread; calls on the same file are serialised.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <chrono>
#include <optional>

namespace nivaro::PrivateProfile {

// Reads within this time of the last look at a file's identity share it.
inline constexpr std::chrono::microseconds SharedLookInterval { 100 };

enum class WriteResult {
    // The file holds the change (or already held it and was left alone).
    Written,
    // A name or value the file cannot hold: a character outside the code page,
    // a line break or a NUL; an empty section or key name, a key name holding
    // "=" or starting with "[" or ";". Nothing was written.
    TextNotStorable,
    // The file could not be read or replaced; it is as it was.
    FileNotWritten,
    // The write was to bring the file to the program's own layout, and the
    // file holds a character that Windows-1251 cannot; it is as it was.
    FileTextNotStorable,
};

// How a write leaves the rest of the file.
enum class FileLayout {
    // In its own encoding and with its own line breaks, byte for byte.
    AsItIs,
    // In the program's own layout: Windows-1251, every line ending in CR LF;
    // a file in another encoding or with other line breaks is converted as a
    // whole in the same replacement, every character kept, or not written.
    Own,
};

// A character that a file holds and that its conversion to the program's own
// layout could not keep.
struct UnkeptCharacter
{
    int line = 0; // its line, counted from 1
    QString section; // the section the line is in (empty before the first)
    QString key; // the key of the line (empty for a header or a comment)
    QString character; // the character (two UTF-16 units for one beyond the BMP)
};

// Whether the text can be stored as a value: every character is in the file's
// code page, and it holds no line break and no NUL. A caller writing several
// values checks them all first, so that it writes all of them or none.
[[nodiscard]] bool isStorable(QStringView text);

// GetPrivateProfileString: the value of the key in the section, a value in
// matching double or single quotes without them; the default when the file,
// the section or the key is missing, the key has no "=", or the file cannot be
// read (without its trailing spaces). The value comes back whole, however long.
[[nodiscard]] QString readString(
    const QString& section, const QString& key, const QString& defaultValue, const QString& filePath);

// GetPrivateProfileSection into a buffer of bufferSize characters.
struct SectionBuffer
{
    // What the buffer holds: every line of the section in file order, blank and
    // comment lines left out, each line as it is (name, "=", value, blanks
    // around them trimmed; a line without "=" trimmed), each followed by a NUL,
    // then one more NUL. When that does not fit, the list is cut after
    // bufferSize - 2 characters and followed by two NULs. A missing or empty
    // section gives two NULs.
    QString buffer;
    // The number of characters copied without the final NUL: 0 for a missing or
    // empty section, bufferSize - 2 when the list was cut.
    qsizetype copied = 0;
};
[[nodiscard]] SectionBuffer readSection(const QString& section, qsizetype bufferSize, const QString& filePath);

// WritePrivateProfileString with a key and a value: sets the key's value,
// creating the file, the section and the key when missing. An existing key's
// line is rewritten in place; a new key goes after the last key line of its
// section; a new section is appended at the end of the file. A value that
// would not read back as it is (blanks at its ends, or enclosed in matching
// quotes) is written inside one more pair of double quotes, which the read
// takes off again, as the platform's does.
[[nodiscard]] WriteResult writeString(
    const QString& section, const QString& key, const QString& value, const QString& filePath);

// One value for readStrings: the key in the section.
struct StringRead
{
    QString section;
    QString key;
};

// The first character of the file that its conversion to the program's own
// layout could not keep; nothing when every character can be kept (always so
// for a Windows-1251 file) or the file is missing or cannot be read.
[[nodiscard]] std::optional<UnkeptCharacter> findUnkeptCharacter(const QString& filePath);

// Several readString calls with the empty default in one: the values in the
// order asked for, all of them from one look at the file, so that they come
// from the same contents of it and a long run of reads costs one look.
[[nodiscard]] QStringList readStrings(const QList<StringRead>& reads, const QString& filePath);

// Whether the file holds a section of that name, an empty one included.
[[nodiscard]] bool hasSection(const QString& section, const QString& filePath);

// Whether the file is there but cannot be read: it does not open, or its
// text is in an encoding the program does not understand. Such a file reads
// as empty and every write to it fails, leaving it as it is.
[[nodiscard]] bool isUnreadable(const QString& filePath);

// The values of the keys "1", "2", "3" ... of the section, each as readString
// gives it, up to the first of them that is missing or has nothing after its
// "=": a numbered list in one call. A value that holds something and still
// reads as empty (a NUL first, a pair of quotes) comes back empty and does
// not end the list, so that a caller looking for a free number never takes
// that entry's. It looks at the file afresh, as a write does, so that a caller
// holding a lock under which other programs write the file sees every write
// they made before it took the lock, and picks a free number by it.
[[nodiscard]] QStringList readNumberedStrings(const QString& section, const QString& filePath);

// One value for writeStrings: the key in the section.
struct StringWrite
{
    QString section;
    QString key;
    QString value;
};

// Several writeString calls in one: the file ends up byte for byte as that
// many calls in that order would leave it, but it is read and replaced once.
// Every name and value is checked first: when one of them cannot be stored,
// nothing is written at all; when the file cannot be replaced, none of the
// values is in it.
[[nodiscard]] WriteResult writeStrings(
    const QList<StringWrite>& writes, const QString& filePath, FileLayout layout = FileLayout::AsItIs);

// WritePrivateProfileString with a key and a null value: removes the key's line.
[[nodiscard]] WriteResult deleteKey(const QString& section, const QString& key, const QString& filePath);

// WritePrivateProfileString with a null key: removes the section's header and
// every line up to the next section.
[[nodiscard]] WriteResult deleteSection(const QString& section, const QString& filePath);

// Test seams.
// How many times a file has been parsed since the program started.
[[nodiscard]] quint64 parseCountForTests();
// The next count writes fail halfway through writing the temporary file, as on
// a full disk or a crash.
void failNextWritesForTests(int count);
// Time stamps are taken as a file system of that resolution would keep them
// (2 s on FAT); 1 for the file system's own.
void setTimestampResolutionForTests(qint64 nanoseconds);
// Reads within that time of the last look share it (SharedLookInterval
// unless set).
void setSharedLookIntervalForTests(std::chrono::nanoseconds interval);
// Forgets every kept parse.
void clearCacheForTests();

} // namespace nivaro::PrivateProfile
