#pragma once

// The text of a private-profile file, worked on as its bytes: how the bytes
// are told apart into lines, sections and keys, what a read finds in them, and
// the new bytes an edit makes of them. Nothing here touches the disk; the
// kept parses (ProfileCache) and the replacement of the file (AtomicSave)
// are their own parts.
//
// The text
// - is 8-bit text in the Windows-1251 code page; names and values are
//   converted from and to Unicode at every access. A file that starts with a
//   byte order mark of UTF-8 (once or more), UTF-16 or UTF-32, or whose NUL
//   bytes fall as those of UTF-16 or UTF-32 text without one do, is text in
//   that encoding: it is worked on as UTF-8 (whose bytes below 0x80 are
//   ASCII, as Windows-1251's are, so the same byte-wise parse serves) and
//   written back in its own encoding. A file of many NUL bytes in no such
//   pattern is not understood: it reads as empty and is never written;
// - is a list of lines ending in CR LF, LF or CR alone (the last line may
//   lack its line break); a NUL ends a name or a value, as in the platform's
//   C strings;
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
// An edit keeps every other line byte for byte (comments, blank lines, other
// sections, their line breaks); the lines it writes or rewrites end in CR LF,
// a rewritten last line that had no line break included.

#include "platform/PrivateProfile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <optional>

namespace nivaro::PrivateProfile {

inline constexpr const char* CodePageName = "windows-1251";

// The platform's blanks: white space, and the DOS end-of-file mark.
bool isBlank(char c);
bool isBlank(QChar c);
QStringView trimBlanks(QStringView text);
QByteArrayView trimBlanks(QByteArrayView text);

// The form under which names are compared: blanks trimmed, letter case folded.
QString foldedName(QStringView name);

// The text in the code page, or nothing when a character is not in it.
std::optional<QByteArray> encode(QStringView text);

// The encoding of a file's text; Unknown for one the program does not understand.
enum class FileEncoding { Windows1251, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Unknown };

// Whether a section or key name can be written: not blank, storable, and a key
// that reads back as a key (no "=", not starting with "[" or ";").
bool isStorableName(QStringView name);
bool isStorableKey(QStringView key);

enum class LineKind { Blank, Comment, Header, Entry, Text };

struct Line
{
    LineKind kind = LineKind::Blank;
    qsizetype begin = 0; // first byte of the line
    qsizetype end = 0; // one past its last byte, its line break left out
    qsizetype next = 0; // first byte of the following line; == end on a last line without a break
    qsizetype nameBegin = 0; // bytes of the trimmed name (Header, Entry) or text (Text)
    qsizetype nameEnd = 0;
    QString name; // as decoded, not folded
    // Entry only: the bytes of the trimmed value, and the value as a read
    // gives it once one has asked for it. A value is decoded at its first
    // read, not at the parse: a write, which parses the whole file, needs no
    // value at all. Kept parses are shared, so this is filled in only under
    // the cache's mutex, which every read holds.
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0;
    mutable std::optional<QString> value;
};

struct Section
{
    qsizetype header = 0; // index of its "[name]" line
    qsizetype end = 0; // index one past its last line
    qsizetype lastKeyLine = -1; // index of its last Entry or Text line
    QHash<QString, qsizetype> keys; // folded key name -> its first line
};

// The parse of a file: the one place where its lines are told apart.
struct Profile
{
    FileEncoding encoding = FileEncoding::Windows1251;
    // The text: the file's bytes for Windows-1251, else the file's text in
    // UTF-8 without its byte order mark.
    QByteArray bytes;
    // The file's bytes as read, for a file whose text had to be converted
    // (UTF-16, UTF-32, or UTF-8 behind more than one byte order mark); empty
    // otherwise.
    QByteArray sourceBytes;
    // Whether a file in UTF-16 or UTF-32 starts with its byte order mark
    // (written back as it was).
    bool byteOrderMark = true;
    // Some line ends in something other than CR LF (LF or CR alone, or no
    // line break at the end of the file).
    bool otherLineEnds = false;
    QList<Line> lines;
    QList<Section> sections; // in file order, duplicates included
    QHash<QString, qsizetype> sectionIndex; // folded name -> its first section

    const Section* section(QStringView name) const;
    const Line* key(const Section& in, QStringView name) const;
    QByteArrayView text(const Line& line) const;
    QByteArrayView nameBytes(const Line& line) const;
    // Up to a NUL, which ends a value as it ends a C string.
    QByteArrayView valueBytes(const Line& line) const;

    // Whether these are the bytes the parse was made of.
    bool isParseOf(const QByteArray& fileBytes) const;
    // The file's bytes for a text made in this parse's terms (its encoding).
    QByteArray fileBytes(const QByteArray& text) const;
    // Whether the file is in the program's own layout: Windows-1251, every
    // line ending in CR LF.
    bool isOwnLayout() const { return encoding == FileEncoding::Windows1251 && !otherLineEnds; }
    // Whether the program can read the file's text at all.
    bool isUnderstood() const { return encoding != FileEncoding::Unknown; }
};

// The parse of a file's bytes.
[[nodiscard]] Profile parse(QByteArray fileBytes);

// The names and values of parses in their own encodings; stateless, for one
// thread at a time.
class TextDecoder
{
public:
    QString decode(const Profile& profile, QByteArrayView bytes);

private:
    QStringDecoder m_codePage { CodePageName, QStringConverter::Flag::Stateless };
    QStringDecoder m_utf8 { QStringConverter::Utf8,
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom };
};

// The file in the program's own layout: every line in Windows-1251 and ending
// in CR LF, every other byte as it was; nothing, and where, when a character
// of the file is not in the code page.
[[nodiscard]] std::optional<Profile> inOwnLayout(const Profile& profile, UnkeptCharacter* unkept);

// The value a read gives for the key: the first key of that name in the
// first section of that name, without matching quotes around it; nothing
// when the section or the key is missing or the key has no "=". The decoder
// is the caller's, stateless; the value is kept in the line for later reads.
[[nodiscard]] std::optional<QString> valueOf(
    const Profile& profile, const QString& section, const QString& key, TextDecoder& decoder);

// The section list as the platform's section read makes it: every line of the
// first section of that name, blank and comment lines left out, each followed
// by a NUL; empty for a missing or empty section.
[[nodiscard]] QString sectionList(const Profile& profile, const QString& section, TextDecoder& decoder);

// The values of the keys "1", "2", "3" ... of the section, up to the first
// missing one or one with nothing after its "=".
[[nodiscard]] QStringList numberedValues(const Profile& profile, const QString& section, TextDecoder& decoder);

// Whether every name and value of the writes can be stored.
[[nodiscard]] bool areStorable(const QList<StringWrite>& writes);

// The new text of the file after the writes (storable ones), in their order,
// or nothing when they change nothing. Each write does what a single write does on the file as
// the writes before it left it: an existing key's line is rewritten in place,
// the name spelt as in the file; a new key goes after the last key line of its
// section (after the keys that earlier writes added there); a new section goes
// at the end of the file, after those that earlier writes added.
[[nodiscard]] std::optional<QByteArray> edited(const Profile& profile, const QList<StringWrite>& writes);

// The text without the first key of that name in the first section of that
// name (its whole line), or nothing when there is no such key.
[[nodiscard]] std::optional<QByteArray> withoutKey(const Profile& profile, const QString& section, const QString& key);

// The text without the first section of that name (its header and every line
// up to the next section), or nothing when there is no such section.
[[nodiscard]] std::optional<QByteArray> withoutSection(const Profile& profile, const QString& section);

} // namespace nivaro::PrivateProfile
