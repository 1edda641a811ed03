#pragma once

// The program's own private-profile file functions: reading one value, reading
// one section and writing or deleting a value, a key or a section of an INI
// file, with the behaviour of the Windows functions of that name, so that a
// file written by the Windows program reads the same here and a file written
// here reads the same there.
//
// The file
// - holds 8-bit text in the Windows-1251 code page; names and values are
//   converted from and to Unicode at every access;
// - is a list of lines ending in CR LF or LF (the last line may lack its line
//   break); a NUL byte ends a name or a value, as in the platform's C strings;
// - has sections: a line whose first non-blank character is "[" and which has a
//   "]" opens the section named by the text between the "[" and the last "]",
//   blanks trimmed; the lines up to the next such line belong to it. Lines
//   before the first section belong to no section and are never read;
// - has keys: in a section, a line "name = value"; only the first "=" splits,
//   blanks around the name and the value are trimmed;
// - has comment lines, whose first non-blank character is ";": never a key, and
//   left out of the section list, as the platform's own profile code does.
//   Blank lines are left out of the section list too. A line without "=" is a
//   key without a value: a value read of it gives the default, the section list
//   returns it as it is, a write gives it a value;
// - compares names of sections and keys without regard to letter case, for
//   Cyrillic as for Latin letters, after trimming blanks of the names asked for;
// - may hold a section twice, or a key twice in a section: the first one counts
//   for every read and write, the later one is never seen.
//
// Every read sees the file as it is now: every earlier write, through any
// caller, and every change by another program made at least SharedLookInterval
// before the read. Underneath, the parse of a file is kept and reused while the
// file's identity (device, inode, size, change and modification times to the
// nanosecond) stays the same; while the modification time is too recent to
// tell a second change within the same clock tick, the bytes are read again
// and compared before the parse is reused. A look at the identity is a system
// call, which costs more than the read of a kept value (about 2 us against
// well under 1 us on a virtual machine): reads that follow the last look at a
// file within SharedLookInterval share it, so that a burst of reads (the
// archive loaded value by value) looks once every SharedLookInterval. A write
// always looks afresh, so it never works on contents older than the file's.
//
// Every write replaces the file as a whole through a temporary file beside it,
// renamed over it: a write that fails (read-only file or folder, missing
// folder, full disk) leaves the file exactly as it was. A write keeps every
// other line of the file byte for byte (comments, blank lines, other sections,
// their line breaks); the lines it writes end in CR LF. A file whose owner may
// not write it counts as read-only, like the platform's read-only attribute,
// which holds for an administrator too.
//
// Safe to call from any thread; calls on the same file are serialised.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <chrono>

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
};

// Whether the text can be stored as a value: every character is in the file's
// code page, and it holds no line break and no NUL. A caller writing several
// values checks them all first, so that it writes all of them or none.
[[nodiscard]] bool isStorable(QStringView text);

// GetPrivateProfileString: the value of the key in the section, a value in
// matching double or single quotes without them; the default when the file,
// the section or the key is missing, the key has no "=", or the file cannot be
// read. The value comes back whole, however long.
[[nodiscard]] QString readString(const QString& section, const QString& key,
                                 const QString& defaultValue, const QString& filePath);

// GetPrivateProfileSection into a buffer of bufferSize characters.
struct SectionBuffer {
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
[[nodiscard]] SectionBuffer readSection(const QString& section, qsizetype bufferSize,
                                        const QString& filePath);

// WritePrivateProfileString with a key and a value: sets the key's value,
// creating the file, the section and the key when missing. An existing key's
// line is rewritten in place; a new key goes after the last key line of its
// section; a new section is appended at the end of the file. A value that
// would not read back as it is (blanks at its ends, or enclosed in matching
// quotes) is written inside one more pair of double quotes, which the read
// takes off again, as the platform's does.
[[nodiscard]] WriteResult writeString(const QString& section, const QString& key,
                                      const QString& value, const QString& filePath);

// One value for readStrings: the key in the section.
struct StringRead {
    QString section;
    QString key;
};

// Several readString calls with the empty default in one: the values in the
// order asked for, all of them from one look at the file, so that they come
// from the same contents of it and a long run of reads costs one look.
[[nodiscard]] QStringList readStrings(const QList<StringRead>& reads, const QString& filePath);

// Whether the file holds a section of that name, an empty one included.
[[nodiscard]] bool hasSection(const QString& section, const QString& filePath);

// The values of the keys "1", "2", "3" ... of the section, each as readString
// gives it, up to the first of them that is missing or empty: a numbered list
// in one call. It looks at the file afresh, as a write does, so that a caller
// holding a lock under which other programs write the file sees every write
// they made before it took the lock, and picks a free number by it.
[[nodiscard]] QStringList readNumberedStrings(const QString& section, const QString& filePath);

// One value for writeStrings: the key in the section.
struct StringWrite {
    QString section;
    QString key;
    QString value;
};

// Several writeString calls in one: the file ends up byte for byte as that
// many calls in that order would leave it, but it is read and replaced once.
// Every name and value is checked first: when one of them cannot be stored,
// nothing is written at all; when the file cannot be replaced, none of the
// values is in it.
[[nodiscard]] WriteResult writeStrings(const QList<StringWrite>& writes, const QString& filePath);

// WritePrivateProfileString with a key and a null value: removes the key's line.
[[nodiscard]] WriteResult deleteKey(const QString& section, const QString& key,
                                    const QString& filePath);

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
