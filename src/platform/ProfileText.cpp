#include "platform/ProfileText.h"

#include <QStringEncoder>
#include <algorithm>
#include <cstring>

namespace nivaro::PrivateProfile {

namespace {

template <typename View> View trimmed(View text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The value as it goes into the file: one more pair of quotes where the read
// would otherwise take off its blanks or its quotes.
QString protectedValue(const QString& value)
{
    const bool blankEnd = !value.isEmpty() && (isBlank(value.front()) || isBlank(value.back()));
    const bool quoted
        = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
    return blankEnd || quoted ? u'"' + value + u'"' : value;
}

// One write with its names and value in the text's encoding.
struct EncodedWrite
{
    const StringWrite* write = nullptr;
    QByteArray section; // trimmed
    QByteArray key; // trimmed
    QByteArray value; // protected
};

// Storable text in the encoding of the parse's text.
QByteArray encodeFor(const Profile& profile, QStringView text)
{
    if (profile.encoding != FileEncoding::Windows1251)
        return text.toUtf8();
    return encode(text).value_or(QByteArray());
}

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// The text of a file in its encoding, told by its byte order mark or, where
// it has none, by where its NUL bytes fall.
struct FileText
{
    FileEncoding encoding = FileEncoding::Windows1251;
    QByteArray text; // Windows-1251, or UTF-8 without the byte order mark
    bool converted = false; // the text is not the file's own bytes
    bool byteOrderMark = true; // UTF-16 and UTF-32: the file starts with one
};

QStringConverter::Encoding converterOf(FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case FileEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    case FileEncoding::Utf32LE:
        return QStringConverter::Utf32LE;
    case FileEncoding::Utf32BE:
        return QStringConverter::Utf32BE;
    default:
        return QStringConverter::Utf8;
    }
}

// The wide encoding whose text these bytes (no byte order mark) look like:
// in an INI file much is ASCII, whose characters have NUL high bytes, so
// the NULs of UTF-16 fall on one side of every pair and those of UTF-32 on
// the upper half of every four bytes, while a Windows-1251 file has a NUL at
// most here and there (a value cut short). Nothing when the NULs are few, and
// Unknown when they are many in no such pattern.
std::optional<FileEncoding> wideEncodingByNuls(QByteArrayView bytes)
{
    const QByteArrayView head = bytes.first(std::min<qsizetype>(bytes.size(), 4096));
    qsizetype at[4] {};
    for (qsizetype i = 0; i < head.size(); ++i)
        if (head[i] == '\0')
            ++at[i % 4];
    const qsizetype nuls = at[0] + at[1] + at[2] + at[3];
    // A NUL here and there: a value cut short in Windows-1251 text (the
    // program's own writes add none, so they never turn such a file into
    // another kind).
    if (nuls * 10 < head.size())
        return std::nullopt;
    // Fewer than a quarter: no INI text, whose names, dates and signs are
    // ASCII, in a wide encoding either.
    if (nuls * 4 < head.size())
        return FileEncoding::Unknown;
    // Every character of UTF-32 below U+10000 has a NUL high pair of bytes.
    const qsizetype units = head.size() / 4;
    const qsizetype rest = head.size() % 4; // the bytes after the last whole unit
    const auto upTo = [&](int position) { return units + (rest > position ? 1 : 0); };
    if (units > 0 && at[2] == upTo(2) && at[3] == upTo(3) && at[0] < upTo(0))
        return FileEncoding::Utf32LE;
    if (units > 0 && at[0] == upTo(0) && at[1] == upTo(1) && at[3] < upTo(3))
        return FileEncoding::Utf32BE;
    const qsizetype even = at[0] + at[2];
    const qsizetype odd = at[1] + at[3];
    if (even == 0 && odd > 0)
        return FileEncoding::Utf16LE;
    if (odd == 0 && even > 0)
        return FileEncoding::Utf16BE;
    return FileEncoding::Unknown;
}

// The text of wide-encoded bytes in UTF-8, or nothing when they are not
// text of that encoding through and through (the file would not be written
// back as it was).
std::optional<QByteArray> wideText(QByteArrayView bytes, FileEncoding encoding)
{
    QStringDecoder decoder(converterOf(encoding), QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    QStringEncoder encoder(converterOf(encoding));
    if (QByteArray(encoder.encode(text)) != bytes)
        return std::nullopt;
    return text.toUtf8();
}

FileText textOf(const QByteArray& fileBytes)
{
    const QByteArrayView all(fileBytes);
    if (all.startsWith(Utf8Bom)) {
        // A file saved twice by an editor that adds its mark to whatever
        // it reads carries it more than once.
        qsizetype marks = 1;
        while (all.sliced(3 * marks).startsWith(Utf8Bom))
            ++marks;
        return { FileEncoding::Utf8, fileBytes.sliced(3 * marks), marks > 1 };
    }
    struct Mark
    {
        const char* bytes;
        qsizetype size;
        FileEncoding encoding;
    };
    // UTF-32's little-endian mark starts as UTF-16's does: it comes first.
    static const Mark marks[] = {
        { "\xFF\xFE\0\0", 4, FileEncoding::Utf32LE },
        { "\0\0\xFE\xFF", 4, FileEncoding::Utf32BE },
        { "\xFF\xFE", 2, FileEncoding::Utf16LE },
        { "\xFE\xFF", 2, FileEncoding::Utf16BE },
    };
    for (const Mark& mark : marks) {
        if (!all.startsWith(QByteArrayView(mark.bytes, mark.size)))
            continue;
        if (auto text = wideText(all.sliced(mark.size), mark.encoding))
            return { mark.encoding, std::move(*text), true, true };
        break;
    }
    const std::optional<FileEncoding> wide = wideEncodingByNuls(all);
    if (!wide)
        return { FileEncoding::Windows1251, fileBytes };
    if (*wide != FileEncoding::Unknown) {
        // And it reads as INI text: a section or a key somewhere.
        auto text = wideText(all, *wide);
        if (text && (text->contains('[') || text->contains('=')))
            return { *wide, std::move(*text), true, false };
    }
    return { FileEncoding::Unknown, QByteArray(), true };
}

// The keys that a run of writes adds to one place of the file, in the order
// of their first write, each with its last value.
struct NewKeys
{
    struct Key
    {
        QByteArray name;
        QByteArray value;
    };
    QList<Key> keys;
    QHash<QString, qsizetype> index; // folded name, as a read of the file would see it

    void set(const EncodedWrite& w)
    {
        const auto it = index.constFind(foldedName(w.write->key));
        if (it != index.cend()) {
            keys[*it].value = w.value;
            return;
        }
        index.insert(foldedName(w.write->key), keys.size());
        keys.append({ w.key, w.value });
    }
    qsizetype size() const
    {
        qsizetype bytes = 0;
        for (const Key& key : keys)
            bytes += key.name.size() + key.value.size() + 3;
        return bytes;
    }
    void appendTo(QByteArray& out) const
    {
        for (const Key& key : keys) {
            out += key.name;
            out += '=';
            out += key.value;
            out += "\r\n";
        }
    }
};

} // namespace

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

bool isBlank(QChar c)
{
    return c.unicode() < 0x80 && isBlank(char(c.unicode()));
}

QStringView trimBlanks(QStringView text)
{
    return trimmed(text);
}

QByteArrayView trimBlanks(QByteArrayView text)
{
    return trimmed(text);
}

QString foldedName(QStringView name)
{
    return trimBlanks(name).toString().toCaseFolded();
}

namespace {
// Where the text first holds a character that the code page lacks.
std::optional<qsizetype> firstNotInCodePage(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        if (!encode(text.sliced(i, n)))
            return i;
        i += n - 1;
    }
    return std::nullopt;
}
} // namespace

std::optional<QByteArray> encode(QStringView text)
{
    QStringEncoder encoder(CodePageName);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.isValid() || encoder.hasError())
        return std::nullopt;
    return bytes;
}

bool isStorable(QStringView text)
{
    if (text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0)))
        return false;
    return encode(text).has_value();
}

bool isStorableName(QStringView name)
{
    return !trimBlanks(name).isEmpty() && isStorable(name);
}

bool isStorableKey(QStringView key)
{
    const QStringView name = trimBlanks(key);
    return isStorableName(key) && !name.contains(u'=') && !name.startsWith(u'[') && !name.startsWith(u';');
}

// ---------------------------------------------------------------------------
// The parse.

const Section* Profile::section(QStringView name) const
{
    const auto it = sectionIndex.constFind(foldedName(name));
    return it == sectionIndex.cend() ? nullptr : &sections[*it];
}

const Line* Profile::key(const Section& in, QStringView name) const
{
    const auto it = in.keys.constFind(foldedName(name));
    return it == in.keys.cend() ? nullptr : &lines[*it];
}

QByteArrayView Profile::text(const Line& line) const
{
    return QByteArrayView(bytes).sliced(line.begin, line.end - line.begin);
}

QByteArrayView Profile::nameBytes(const Line& line) const
{
    return QByteArrayView(bytes).sliced(line.nameBegin, line.nameEnd - line.nameBegin);
}

QByteArrayView Profile::valueBytes(const Line& line) const
{
    const QByteArrayView value = QByteArrayView(bytes).sliced(line.valueBegin, line.valueEnd - line.valueBegin);
    const qsizetype nul = value.indexOf('\0');
    return nul < 0 ? value : value.first(nul);
}

bool Profile::isParseOf(const QByteArray& fileBytes) const
{
    if (!sourceBytes.isEmpty())
        return sourceBytes == fileBytes;
    switch (encoding) {
    case FileEncoding::Windows1251:
        return bytes == fileBytes;
    case FileEncoding::Utf8:
        return fileBytes.size() == bytes.size() + 3 && QByteArrayView(fileBytes).startsWith(Utf8Bom)
            && QByteArrayView(fileBytes).sliced(3) == bytes;
    default:
        return false;
    }
}

QByteArray Profile::fileBytes(const QByteArray& text) const
{
    switch (encoding) {
    case FileEncoding::Windows1251:
        return text;
    case FileEncoding::Utf8:
        return Utf8Bom + text;
    case FileEncoding::Utf16LE:
    case FileEncoding::Utf16BE:
    case FileEncoding::Utf32LE:
    case FileEncoding::Utf32BE: {
        QStringEncoder encoder(
            converterOf(encoding), byteOrderMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return encoder.encode(QString::fromUtf8(text));
    }
    case FileEncoding::Unknown:
        break;
    }
    return text;
}

QString TextDecoder::decode(const Profile& profile, QByteArrayView bytes)
{
    return profile.encoding == FileEncoding::Windows1251 ? m_codePage.decode(bytes) : m_utf8.decode(bytes);
}

Profile parse(QByteArray fileBytes)
{
    Profile profile;
    FileText file = textOf(fileBytes);
    profile.encoding = file.encoding;
    profile.byteOrderMark = file.byteOrderMark;
    if (file.converted)
        profile.sourceBytes = std::move(fileBytes);
    profile.bytes = std::move(file.text);
    const QByteArrayView all(profile.bytes);
    TextDecoder decoder;
    // A NUL ends a name or a value.
    const auto decode = [&](QByteArrayView text) {
        const qsizetype nul = text.indexOf('\0');
        return decoder.decode(profile, nul < 0 ? text : text.first(nul));
    };

    // The lines in one allocation, not one per growth.
    profile.lines.reserve(std::count(all.begin(), all.end(), '\n') + 1);

    // The next LF at or after pos, found once for the lines before it: a file
    // of CR lines must not be searched to its end for every line.
    qsizetype lf = -1;
    qsizetype pos = 0;
    while (pos < all.size()) {
        Line line;
        line.begin = pos;
        // 1. The line ends at the first CR or LF; CR LF is one line break.
        if (lf < pos) {
            lf = all.indexOf('\n', pos);
            if (lf < 0)
                lf = all.size();
        }
        const auto cr = static_cast<const char*>(std::memchr(all.data() + pos, '\r', lf - pos));
        if (cr) {
            line.end = cr - all.data();
            line.next = line.end + 1 == lf && lf < all.size() ? lf + 1 : line.end + 1;
        } else {
            line.end = lf;
            line.next = lf < all.size() ? lf + 1 : lf;
        }
        if (line.next != line.end + 2)
            profile.otherLineEnds = true;
        pos = line.next;

        const QByteArrayView whole = all.sliced(line.begin, line.end - line.begin);
        const QByteArrayView text = trimBlanks(whole);
        const qsizetype textBegin = line.begin + (text.data() - whole.data());
        const qsizetype rightBracket = text.lastIndexOf(']');
        const qsizetype equals = text.indexOf('=');
        QByteArrayView name;
        if (text.isEmpty()) {
            line.kind = LineKind::Blank;
        } else if (text.front() == ';') {
            line.kind = LineKind::Comment;
        } else if (text.front() == '[' && rightBracket > 0) {
            line.kind = LineKind::Header;
            name = trimBlanks(text.sliced(1, rightBracket - 1));
        } else if (equals >= 0) {
            line.kind = LineKind::Entry;
            name = trimBlanks(text.first(equals));
            const QByteArrayView value = trimBlanks(text.sliced(equals + 1));
            line.valueBegin = line.begin + (value.data() - whole.data());
            line.valueEnd = line.valueBegin + value.size();
        } else {
            line.kind = LineKind::Text;
            name = text;
        }
        if (!name.isNull()) {
            line.nameBegin = line.begin + (name.data() - whole.data());
            line.nameEnd = line.nameBegin + name.size();
            line.name = decode(name);
        } else {
            line.nameBegin = line.nameEnd = textBegin;
        }

        const qsizetype index = profile.lines.size();
        if (line.kind == LineKind::Header) {
            Section section;
            section.header = index;
            profile.sections.append(section);
            const QString folded = foldedName(line.name);
            if (!folded.isEmpty() && !profile.sectionIndex.contains(folded))
                profile.sectionIndex.insert(folded, profile.sections.size() - 1);
        }
        if (!profile.sections.isEmpty()) {
            Section& section = profile.sections.last();
            section.end = index + 1;
            if (line.kind == LineKind::Entry || line.kind == LineKind::Text) {
                section.lastKeyLine = index;
                const QString folded = foldedName(line.name);
                if (!folded.isEmpty() && !section.keys.contains(folded))
                    section.keys.insert(folded, index);
            }
        }
        profile.lines.append(std::move(line));
    }
    return profile;
}

// ---------------------------------------------------------------------------
// Reads.

std::optional<QString> valueOf(const Profile& profile, const QString& section, const QString& key, TextDecoder& decoder)
{
    const Section* in = profile.section(section);
    const Line* line = in ? profile.key(*in, key) : nullptr;
    if (!line || line->kind != LineKind::Entry)
        return std::nullopt;
    if (!line->value) {
        // Quotes are one byte in either encoding of the text.
        QByteArrayView value = profile.valueBytes(*line);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.sliced(1, value.size() - 2);
        line->value = decoder.decode(profile, value);
    }
    return *line->value;
}

QString sectionList(const Profile& profile, const QString& section, TextDecoder& decoder)
{
    const QChar nul(0);
    QString list;
    const Section* in = profile.section(section);
    if (!in)
        return list;
    for (qsizetype i = in->header + 1; i < in->end; ++i) {
        const Line& line = profile.lines[i];
        if (line.kind == LineKind::Entry) {
            const QString value = decoder.decode(profile, profile.valueBytes(line));
            list += line.name + u'=' + value + nul;
        } else if (line.kind == LineKind::Text && !line.name.isEmpty())
            list += line.name + nul; // (empty when a NUL starts the line)
    }
    return list;
}

QStringList numberedValues(const Profile& profile, const QString& section, TextDecoder& decoder)
{
    QStringList values;
    const Section* in = profile.section(section);
    for (int n = 1; in; ++n) {
        // 1. The list ends at a missing number, or one with nothing after "=".
        const Line* line = profile.key(*in, QString::number(n));
        if (!line || line->kind != LineKind::Entry || line->valueBegin == line->valueEnd)
            break;
        // 2. A value that holds something is an entry, even one that reads as
        //    empty (a NUL first): it keeps its number.
        values.append(valueOf(profile, section, QString::number(n), decoder).value_or(QString()));
    }
    return values;
}

// ---------------------------------------------------------------------------
// The program's own layout.

std::optional<Profile> inOwnLayout(const Profile& profile, UnkeptCharacter* unkept)
{
    const QByteArrayView all(profile.bytes);
    const bool convert = profile.encoding != FileEncoding::Windows1251;
    QStringDecoder decoder(
        QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QStringEncoder encoder(CodePageName, QStringConverter::Flag::Stateless);
    QByteArray out;
    out.reserve(profile.bytes.size() + profile.lines.size() + 2);
    QString section;
    for (qsizetype i = 0; i < profile.lines.size(); ++i) {
        const Line& line = profile.lines[i];
        if (line.kind == LineKind::Header)
            section = line.name;
        const QByteArrayView text = all.sliced(line.begin, line.end - line.begin);
        if (!convert) {
            out += text;
        } else {
            // 1. A line in UTF-8 goes into the code page whole, or the file
            //    is not converted at all.
            const QString decoded = decoder.decode(text);
            const QByteArray bytes = encoder.encode(decoded);
            if (encoder.hasError()) {
                if (unkept) {
                    const std::optional<qsizetype> at = firstNotInCodePage(decoded);
                    const qsizetype n = at && decoded[*at].isHighSurrogate() && *at + 1 < decoded.size() ? 2 : 1;
                    const bool keyed = line.kind == LineKind::Entry || line.kind == LineKind::Text;
                    *unkept = { int(i + 1), line.kind == LineKind::Header ? QString() : section,
                        keyed ? line.name : QString(), decoded.mid(at.value_or(0), n) };
                }
                return std::nullopt;
            }
            out += bytes;
        }
        // 2. Every line ends in CR LF.
        out += "\r\n";
    }
    return parse(std::move(out));
}

// ---------------------------------------------------------------------------
// Edits.

bool areStorable(const QList<StringWrite>& writes)
{
    return std::all_of(writes.begin(), writes.end(),
        [](const StringWrite& w) { return isStorableName(w.section) && isStorableKey(w.key) && isStorable(w.value); });
}

std::optional<QByteArray> edited(const Profile& profile, const QList<StringWrite>& writes)
{
    QList<EncodedWrite> encoded;
    encoded.reserve(writes.size());
    for (const StringWrite& w : writes) {
        encoded.append({ &w, encodeFor(profile, trimBlanks(QStringView(w.section))),
            encodeFor(profile, trimBlanks(QStringView(w.key))), encodeFor(profile, protectedValue(w.value)) });
    }
    QHash<qsizetype, QByteArray> replaced; // line index -> its new text, line break left out
    QHash<qsizetype, NewKeys> inserted; // line index -> the keys that go after it
    struct NewSection
    {
        QByteArray name;
        NewKeys keys;
    };
    QList<NewSection> appended;
    QHash<QString, qsizetype> appendedIndex; // folded name, as a read would see it

    // 1. Where each write goes.
    for (const EncodedWrite& w : encoded) {
        if (const Section* in = profile.section(w.write->section)) {
            if (const Line* line = profile.key(*in, w.write->key)) {
                QByteArray text = profile.nameBytes(*line).toByteArray();
                text += '=';
                text += w.value;
                replaced.insert(line - profile.lines.constData(), std::move(text));
            } else {
                inserted[in->lastKeyLine >= 0 ? in->lastKeyLine : in->header].set(w);
            }
            continue;
        }
        auto it = appendedIndex.constFind(foldedName(w.write->section));
        if (it == appendedIndex.cend()) {
            it = appendedIndex.insert(foldedName(w.write->section), appended.size());
            appended.append({ w.section, {} });
        }
        appended[*it].keys.set(w);
    }

    // 2. Nothing new and every rewritten line as it was, its line break
    //    included: nothing to write.
    bool changed = !inserted.isEmpty() || !appended.isEmpty();
    for (auto it = replaced.cbegin(); !changed && it != replaced.cend(); ++it) {
        const Line& line = profile.lines[it.key()];
        changed = profile.text(line) != it.value() || line.next != line.end + 2;
    }
    if (!changed)
        return std::nullopt;

    // 3. The edited lines in file order.
    QList<qsizetype> at;
    at.reserve(replaced.size() + inserted.size());
    qsizetype size = profile.bytes.size() + 2;
    for (auto it = replaced.cbegin(); it != replaced.cend(); ++it) {
        at.append(it.key());
        size += it.value().size() + 2;
    }
    for (auto it = inserted.cbegin(); it != inserted.cend(); ++it) {
        if (!replaced.contains(it.key()))
            at.append(it.key());
        size += it->size() + 2;
    }
    for (const NewSection& section : appended)
        size += section.name.size() + 4 + section.keys.size();
    std::sort(at.begin(), at.end());

    // 4. One pass: the bytes up to each edited line, its edit, the rest, the
    //    new sections. A rewritten line ends in CR LF; a last line without a
    //    line break gets one before anything that goes after it.
    const QByteArrayView all(profile.bytes);
    QByteArray out;
    out.reserve(size);
    qsizetype copied = 0;
    for (const qsizetype index : at) {
        const Line& line = profile.lines[index];
        if (const auto text = replaced.constFind(index); text != replaced.cend()) {
            out += all.sliced(copied, line.begin - copied);
            out += *text;
            out += "\r\n";
            copied = line.next;
        }
        if (const auto keys = inserted.constFind(index); keys != inserted.cend()) {
            if (copied < line.next) {
                out += all.sliced(copied, line.next - copied);
                copied = line.next;
                if (line.next == line.end)
                    out += "\r\n";
            }
            keys->appendTo(out);
        }
    }
    out += all.sliced(copied);
    if (!appended.isEmpty() && !out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
        out += "\r\n";
    for (const NewSection& section : appended) {
        out += '[';
        out += section.name;
        out += "]\r\n";
        section.keys.appendTo(out);
    }
    return out;
}

std::optional<QByteArray> withoutKey(const Profile& profile, const QString& section, const QString& key)
{
    // 1. The first key of that name in the first section of that name.
    const Section* in = profile.section(section);
    const Line* line = in ? profile.key(*in, key) : nullptr;
    if (!line)
        return std::nullopt;
    // 2. Its line goes, with its line break.
    QByteArray out = profile.bytes;
    out.remove(line->begin, line->next - line->begin);
    return out;
}

std::optional<QByteArray> withoutSection(const Profile& profile, const QString& section)
{
    // 1. The first section of that name.
    const Section* in = profile.section(section);
    if (!in)
        return std::nullopt;
    // 2. Its header and every line up to the next section go.
    const qsizetype begin = profile.lines[in->header].begin;
    const qsizetype end = profile.lines[in->end - 1].next;
    QByteArray out = profile.bytes;
    out.remove(begin, end - begin);
    return out;
}

} // namespace nivaro::PrivateProfile
