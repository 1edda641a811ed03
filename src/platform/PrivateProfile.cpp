#include "platform/PrivateProfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <sys/stat.h>
#endif

namespace nivaro::PrivateProfile {
namespace {

constexpr const char* CodePage = "windows-1251";

// The platform's blanks: white space, and the DOS end-of-file mark.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

bool isBlank(QChar c)
{
    return c.unicode() < 0x80 && isBlank(char(c.unicode()));
}

template<typename View>
View trimBlanks(View text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The form under which names are compared: blanks trimmed, letter case folded.
QString foldedName(QStringView name)
{
    return trimBlanks(name).toString().toCaseFolded();
}

std::optional<QByteArray> encode(QStringView text)
{
    QStringEncoder encoder(CodePage);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.isValid() || encoder.hasError())
        return std::nullopt;
    return bytes;
}

// ---------------------------------------------------------------------------
// The parse of a file: the one place where its lines are told apart.

enum class LineKind { Blank, Comment, Header, Entry, Text };

struct Line {
    LineKind kind = LineKind::Blank;
    qsizetype begin = 0; // first byte of the line
    qsizetype end = 0;   // one past its last byte, its CR LF or LF left out
    qsizetype next = 0;  // first byte of the following line; == end on a last line without a break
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

struct Section {
    qsizetype header = 0;       // index of its "[name]" line
    qsizetype end = 0;          // index one past its last line
    qsizetype lastKeyLine = -1; // index of its last Entry or Text line
    QHash<QString, qsizetype> keys; // folded key name -> its first line
};

struct Profile {
    QByteArray bytes; // the file as read
    QList<Line> lines;
    QList<Section> sections; // in file order, duplicates included
    QHash<QString, qsizetype> sectionIndex; // folded name -> its first section

    const Section* section(QStringView name) const
    {
        const auto it = sectionIndex.constFind(foldedName(name));
        return it == sectionIndex.cend() ? nullptr : &sections[*it];
    }
    const Line* key(const Section& in, QStringView name) const
    {
        const auto it = in.keys.constFind(foldedName(name));
        return it == in.keys.cend() ? nullptr : &lines[*it];
    }
    QByteArrayView text(const Line& line) const
    {
        return QByteArrayView(bytes).sliced(line.begin, line.end - line.begin);
    }
    QByteArrayView nameBytes(const Line& line) const
    {
        return QByteArrayView(bytes).sliced(line.nameBegin, line.nameEnd - line.nameBegin);
    }
    // Up to a NUL, which ends a value as it ends a C string.
    QByteArrayView valueBytes(const Line& line) const
    {
        const QByteArrayView value
            = QByteArrayView(bytes).sliced(line.valueBegin, line.valueEnd - line.valueBegin);
        const qsizetype nul = value.indexOf('\0');
        return nul < 0 ? value : value.first(nul);
    }
};

Profile parse(QByteArray bytes)
{
    Profile profile;
    profile.bytes = std::move(bytes);
    const QByteArrayView all(profile.bytes);
    QStringDecoder decoder(CodePage);
    // A NUL ends a name or a value.
    const auto decode = [&decoder](QByteArrayView text) {
        const qsizetype nul = text.indexOf('\0');
        return QString(decoder.decode(nul < 0 ? text : text.first(nul)));
    };

    // The lines in one allocation, not one per growth.
    profile.lines.reserve(std::count(all.begin(), all.end(), '\n') + 1);

    qsizetype pos = 0;
    while (pos < all.size()) {
        Line line;
        line.begin = pos;
        const qsizetype lf = all.indexOf('\n', pos);
        line.next = lf < 0 ? all.size() : lf + 1;
        line.end = lf < 0 ? all.size() : (lf > pos && all[lf - 1] == '\r' ? lf - 1 : lf);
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
// The file's identity, and the kept parses.

struct FileStamp {
    qint64 device = 0;
    qint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

enum class FileState { Missing, Present, Unreadable };

std::atomic<qint64> timestampStepNs { 1 };
std::atomic<qint64> sharedLookNs {
    std::chrono::duration_cast<std::chrono::nanoseconds>(SharedLookInterval).count()
};

struct Probe {
    FileState state = FileState::Missing;
    FileStamp stamp;
};

Probe probe(const QByteArray& nativePath)
{
    Probe result;
#if defined(Q_OS_UNIX)
    struct stat st {};
    if (::stat(nativePath.constData(), &st) != 0) {
        result.state = (errno == ENOENT || errno == ENOTDIR) ? FileState::Missing
                                                              : FileState::Unreadable;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.state = FileState::Unreadable;
        return result;
    }
    result.state = FileState::Present;
    result.stamp = { qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
                     qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                     qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec };
#else
    const QFileInfo info(QFile::decodeName(nativePath)); // no inode here: size and times only
    if (!info.exists()) {
        result.state = FileState::Missing;
        return result;
    }
    if (!info.isFile()) {
        result.state = FileState::Unreadable;
        return result;
    }
    result.state = FileState::Present;
    result.stamp = { 0, 0, info.size(),
                     info.lastModified().toMSecsSinceEpoch() * 1'000'000,
                     info.metadataChangeTime().toMSecsSinceEpoch() * 1'000'000 };
#endif
    // As a file system with coarser time stamps would have them.
    if (const qint64 step = timestampStepNs.load(); step > 1) {
        result.stamp.modifiedNs -= result.stamp.modifiedNs % step;
        result.stamp.changedNs -= result.stamp.changedNs % step;
    }
    return result;
}

// A modification time this close to now may be shared by a further change
// made within the same clock tick of the file system (2 s on FAT); such a
// file's bytes are compared before its parse is reused.
bool isRecent(qint64 modifiedNs)
{
    using namespace std::chrono;
    const qint64 now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return now - modifiedNs < 2'000'000'000;
}

struct Loaded {
    FileState state = FileState::Missing;
    std::shared_ptr<const Profile> profile;
};

// Whether a read may take the last look at the file for its own.
enum class Look { MayShare, Fresh };

class Cache {
public:
    QMutex mutex;
    // For the values that reads take out of a kept parse, under the mutex.
    QStringDecoder decoder { CodePage, QStringConverter::Flag::Stateless };

    // The file as it is now: missing, unreadable, or its parse.
    Loaded load(const QString& path, Look look)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point now = Clock::now();
        const auto kept = m_entries.find(path);
        const bool haveEntry = kept != m_entries.end();
        // 1. A read right after the last look at this file shares that look.
        const std::chrono::nanoseconds shared(sharedLookNs.load());
        if (haveEntry && look == Look::MayShare && now - kept->lookedAt < shared)
            return { FileState::Present, kept->profile };
        // 2. Look at the file.
        const QByteArray nativePath = haveEntry ? kept->nativePath : QFile::encodeName(path);
        const Probe before = probe(nativePath);
        if (before.state != FileState::Present) {
            m_entries.remove(path);
            return { before.state, emptyProfile() };
        }
        // 3. A parse of a file with the same identity is reused, unless its
        //    time stamp is too recent to vouch for its bytes.
        const bool sameFile = haveEntry && kept->stamp == before.stamp;
        if (sameFile && !kept->recent) {
            kept->lookedAt = now;
            return { FileState::Present, kept->profile };
        }
        // 4. Read the bytes.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_entries.remove(path);
            return { FileState::Unreadable, emptyProfile() };
        }
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            m_entries.remove(path);
            return { FileState::Unreadable, emptyProfile() };
        }
        file.close();
        // 5. The same bytes as the kept parse: keep it; otherwise parse them.
        std::shared_ptr<const Profile> profile;
        if (sameFile && kept->profile->bytes == bytes) {
            profile = kept->profile;
        } else {
            profile = std::make_shared<const Profile>(parse(std::move(bytes)));
            ++m_parseCount;
        }
        // 6. Remember the parse under the identity the file has after the
        //    read; a change during the read makes the next read compare again.
        const Probe after = probe(nativePath);
        if (after.state != FileState::Present) {
            m_entries.remove(path);
            return { FileState::Present, profile };
        }
        if (m_entries.size() >= MaxEntries && !haveEntry)
            m_entries.clear();
        const bool recent = !(after.stamp == before.stamp) || isRecent(after.stamp.modifiedNs);
        m_entries.insert(path, { nativePath, after.stamp, recent, now, profile });
        return { FileState::Present, profile };
    }

    void forget(const QString& path) { m_entries.remove(path); }
    void clear() { m_entries.clear(); }
    quint64 parseCount() const { return m_parseCount; }

private:
    struct Entry {
        QByteArray nativePath;
        FileStamp stamp;
        bool recent = true;
        std::chrono::steady_clock::time_point lookedAt;
        std::shared_ptr<const Profile> profile;
    };
    static constexpr qsizetype MaxEntries = 16;

    static std::shared_ptr<const Profile> emptyProfile()
    {
        static const auto empty = std::make_shared<const Profile>();
        return empty;
    }

    QHash<QString, Entry> m_entries;
    quint64 m_parseCount = 0;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

std::atomic<int> failingWrites { 0 };

// ---------------------------------------------------------------------------
// Writing.

// Replaces the file by the bytes: temporary file beside it, renamed over it.
bool save(const QString& path, const QByteArray& bytes)
{
    // 1. A file its owner may not write is read-only, whoever asks.
    if (QFileInfo::exists(path) && !(QFile::permissions(path) & QFileDevice::WriteOwner))
        return false;
    // 2. Write the temporary file; a failure on the way leaves the file alone.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (failingWrites.load() > 0) {
        --failingWrites;
        file.write(bytes.first(bytes.size() / 2));
        file.cancelWriting();
        return file.commit();
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    // 3. Rename it over the file.
    return file.commit();
}

// The new contents of the file for an edit of its parse, or nothing when the
// edit changes nothing.
using Edit = std::function<std::optional<QByteArray>(const Profile&)>;

WriteResult apply(const QString& path, const Edit& edit)
{
    if (path.isEmpty())
        return WriteResult::FileNotWritten;
    Cache& files = cache();
    QMutexLocker lock(&files.mutex);
    // 1. Read the file as it is now; a file that is there but cannot be read
    //    is never replaced.
    const Loaded current = files.load(path, Look::Fresh);
    if (current.state == FileState::Unreadable)
        return WriteResult::FileNotWritten;
    // 2. Work out the new contents; nothing to change, nothing written.
    const std::optional<QByteArray> bytes = edit(*current.profile);
    if (!bytes)
        return WriteResult::Written;
    // 3. Replace the file.
    files.forget(path);
    return save(path, *bytes) ? WriteResult::Written : WriteResult::FileNotWritten;
}

bool isStorableName(QStringView name)
{
    return !trimBlanks(name).isEmpty() && isStorable(name);
}

bool isStorableKey(QStringView key)
{
    const QStringView name = trimBlanks(key);
    return isStorableName(key) && !name.contains(u'=') && !name.startsWith(u'[')
        && !name.startsWith(u';');
}

// The value as it goes into the file: one more pair of quotes where the read
// would otherwise take off its blanks or its quotes.
QString protectedValue(const QString& value)
{
    const bool blankEnd = !value.isEmpty() && (isBlank(value.front()) || isBlank(value.back()));
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front();
    return blankEnd || quoted ? u'"' + value + u'"' : value;
}

// The value a read gives for the key: the first key of that name in the
// first section of that name, without matching quotes around it; nothing
// when the section or the key is missing or the key has no "=".
std::optional<QString> valueOf(const Profile& profile, const QString& section, const QString& key,
                               QStringDecoder& decoder)
{
    const Section* in = profile.section(section);
    const Line* line = in ? profile.key(*in, key) : nullptr;
    if (!line || line->kind != LineKind::Entry)
        return std::nullopt;
    if (!line->value) {
        // One byte is one character in the code page, and quotes are the same.
        QByteArrayView value = profile.valueBytes(*line);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front())
            value = value.sliced(1, value.size() - 2);
        line->value = QString(decoder.decode(value));
    }
    return *line->value;
}

// One write with its names and value as the file's bytes.
struct EncodedWrite {
    const StringWrite* write = nullptr;
    QByteArray section; // trimmed
    QByteArray key;     // trimmed
    QByteArray value;   // protected
};

// The keys that a run of writes adds to one place of the file, in the order
// of their first write, each with its last value.
struct NewKeys {
    struct Key {
        QByteArray name;
        QByteArray value;
    };
    QList<Key> keys;
    QHash<QString, qsizetype> index; // folded name, as a read of the file would see it

    void set(const EncodedWrite& w, QStringDecoder& decoder)
    {
        const auto it = index.constFind(foldedName(w.write->key));
        if (it != index.cend()) {
            keys[*it].value = w.value;
            return;
        }
        index.insert(foldedName(QString(decoder.decode(w.key))), keys.size());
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

// The new contents of the file after the writes, in their order, or nothing
// when they change nothing. Each write does what writeString's does on the
// file as the writes before it left it: an existing key's line is rewritten
// in place, the name spelt as in the file; a new key goes after the last key
// line of its section (after the keys that earlier writes added there); a
// new section goes at the end of the file, after those that earlier writes
// added. The result is put together in one pass into one buffer.
std::optional<QByteArray> edited(const Profile& profile, const QList<EncodedWrite>& writes)
{
    QStringDecoder decoder(CodePage);
    QHash<qsizetype, QByteArray> replaced; // line index -> its new text, line break left out
    QHash<qsizetype, NewKeys> inserted;    // line index -> the keys that go after it
    struct NewSection {
        QByteArray name;
        NewKeys keys;
    };
    QList<NewSection> appended;
    QHash<QString, qsizetype> appendedIndex; // folded name, as a read would see it

    // 1. Where each write goes.
    for (const EncodedWrite& w : writes) {
        if (const Section* in = profile.section(w.write->section)) {
            if (const Line* line = profile.key(*in, w.write->key)) {
                QByteArray text = profile.nameBytes(*line).toByteArray();
                text += '=';
                text += w.value;
                replaced.insert(line - profile.lines.constData(), std::move(text));
            } else {
                inserted[in->lastKeyLine >= 0 ? in->lastKeyLine : in->header].set(w, decoder);
            }
            continue;
        }
        auto it = appendedIndex.constFind(foldedName(w.write->section));
        if (it == appendedIndex.cend()) {
            it = appendedIndex.insert(foldedName(QString(decoder.decode(w.section))), appended.size());
            appended.append({ w.section, {} });
        }
        appended[*it].keys.set(w, decoder);
    }

    // 2. Nothing new and every rewritten line as it was: nothing to write.
    bool changed = !inserted.isEmpty() || !appended.isEmpty();
    for (auto it = replaced.cbegin(); !changed && it != replaced.cend(); ++it)
        changed = profile.text(profile.lines[it.key()]) != it.value();
    if (!changed)
        return std::nullopt;

    // 3. The edited lines in file order.
    QList<qsizetype> at;
    at.reserve(replaced.size() + inserted.size());
    qsizetype size = profile.bytes.size() + 2;
    for (auto it = replaced.cbegin(); it != replaced.cend(); ++it) {
        at.append(it.key());
        size += it.value().size();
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
    //    new sections. A last line without a line break gets one before
    //    anything that goes after it.
    const QByteArrayView all(profile.bytes);
    QByteArray out;
    out.reserve(size);
    qsizetype copied = 0;
    for (const qsizetype index : at) {
        const Line& line = profile.lines[index];
        if (const auto text = replaced.constFind(index); text != replaced.cend()) {
            out += all.sliced(copied, line.begin - copied);
            out += *text;
            copied = line.end;
        }
        if (const auto keys = inserted.constFind(index); keys != inserted.cend()) {
            out += all.sliced(copied, line.next - copied);
            copied = line.next;
            if (line.next == line.end)
                out += "\r\n";
            keys->appendTo(out);
        }
    }
    out += all.sliced(copied);
    if (!appended.isEmpty() && !out.isEmpty() && !out.endsWith('\n'))
        out += "\r\n";
    for (const NewSection& section : appended) {
        out += '[';
        out += section.name;
        out += "]\r\n";
        section.keys.appendTo(out);
    }
    return out;
}

} // namespace

bool isStorable(QStringView text)
{
    if (text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0)))
        return false;
    return encode(text).has_value();
}

QString readString(const QString& section, const QString& key, const QString& defaultValue,
                   const QString& filePath)
{
    // 1. No section or key name: the default.
    if (trimBlanks(QStringView(section)).isEmpty() || trimBlanks(QStringView(key)).isEmpty())
        return defaultValue;
    // 2. The file as it is now.
    Cache& files = cache();
    QMutexLocker lock(&files.mutex);
    const Loaded file = files.load(filePath, Look::MayShare);
    // 3. The value of the first key of that name in the first section of that name.
    return valueOf(*file.profile, section, key, files.decoder).value_or(defaultValue);
}

QStringList readStrings(const QList<StringRead>& reads, const QString& filePath)
{
    QStringList values;
    values.reserve(reads.size());
    Cache& files = cache();
    QMutexLocker lock(&files.mutex);
    const Loaded file = files.load(filePath, Look::MayShare);
    for (const StringRead& read : reads) {
        const bool named = !trimBlanks(QStringView(read.section)).isEmpty()
            && !trimBlanks(QStringView(read.key)).isEmpty();
        if (!named) {
            values.append(QString());
            continue;
        }
        values.append(valueOf(*file.profile, read.section, read.key, files.decoder).value_or(QString()));
    }
    return values;
}

bool hasSection(const QString& section, const QString& filePath)
{
    if (trimBlanks(QStringView(section)).isEmpty())
        return false;
    Cache& files = cache();
    QMutexLocker lock(&files.mutex);
    return files.load(filePath, Look::MayShare).profile->section(section) != nullptr;
}

QStringList readNumberedStrings(const QString& section, const QString& filePath)
{
    QStringList values;
    if (trimBlanks(QStringView(section)).isEmpty())
        return values;
    Cache& files = cache();
    QMutexLocker lock(&files.mutex);
    const Loaded file = files.load(filePath, Look::Fresh);
    for (int n = 1;; ++n) {
        std::optional<QString> value = valueOf(*file.profile, section, QString::number(n), files.decoder);
        if (!value || value->isEmpty())
            break;
        values.append(std::move(*value));
    }
    return values;
}

SectionBuffer readSection(const QString& section, qsizetype bufferSize, const QString& filePath)
{
    const QChar nul(0);
    SectionBuffer result;
    if (bufferSize < 2) {
        result.buffer = QString(qMax<qsizetype>(bufferSize, 0), nul);
        return result;
    }
    // 1. Every line of the first section of that name, blank and comment lines
    //    left out, each followed by a NUL.
    QString list;
    if (!trimBlanks(QStringView(section)).isEmpty()) {
        Cache& files = cache();
        QMutexLocker lock(&files.mutex);
        const Loaded file = files.load(filePath, Look::MayShare);
        if (const Section* in = file.profile->section(section)) {
            for (qsizetype i = in->header + 1; i < in->end; ++i) {
                const Line& line = file.profile->lines[i];
                if (line.kind == LineKind::Entry) {
                    const QString value = files.decoder.decode(file.profile->valueBytes(line));
                    list += line.name + u'=' + value + nul;
                } else if (line.kind == LineKind::Text && !line.name.isEmpty())
                    list += line.name + nul; // (empty when a NUL starts the line)
            }
        }
    }
    // 2. It fits with the closing NUL: all of it. Nothing at all: two NULs.
    if (list.size() + 1 <= bufferSize) {
        result.copied = list.size();
        result.buffer = list.isEmpty() ? QString(2, nul) : list + nul;
        return result;
    }
    // 3. Otherwise it is cut after bufferSize - 2 characters, then two NULs.
    result.copied = bufferSize - 2;
    result.buffer = list.first(bufferSize - 2) + nul + nul;
    return result;
}

WriteResult writeString(const QString& section, const QString& key, const QString& value,
                        const QString& filePath)
{
    return writeStrings({ { section, key, value } }, filePath);
}

WriteResult writeStrings(const QList<StringWrite>& writes, const QString& filePath)
{
    // 1. Every name and value as the file's bytes; when the file cannot hold
    //    one of them, nothing is written.
    QList<EncodedWrite> encoded;
    encoded.reserve(writes.size());
    for (const StringWrite& w : writes) {
        if (!isStorableName(w.section) || !isStorableKey(w.key) || !isStorable(w.value))
            return WriteResult::TextNotStorable;
        std::optional<QByteArray> section = encode(trimBlanks(QStringView(w.section)));
        std::optional<QByteArray> key = encode(trimBlanks(QStringView(w.key)));
        std::optional<QByteArray> value = encode(protectedValue(w.value));
        if (!section || !key || !value)
            return WriteResult::TextNotStorable;
        encoded.append({ &w, std::move(*section), std::move(*key), std::move(*value) });
    }
    // 2. All of them in one edit of the file.
    return apply(filePath, [&](const Profile& profile) { return edited(profile, encoded); });
}

WriteResult deleteKey(const QString& section, const QString& key, const QString& filePath)
{
    return apply(filePath, [&](const Profile& profile) -> std::optional<QByteArray> {
        // 1. The first key of that name in the first section of that name.
        const Section* in = profile.section(section);
        const Line* line = in ? profile.key(*in, key) : nullptr;
        if (!line)
            return std::nullopt;
        // 2. Its line goes, with its line break.
        QByteArray out = profile.bytes;
        out.remove(line->begin, line->next - line->begin);
        return out;
    });
}

WriteResult deleteSection(const QString& section, const QString& filePath)
{
    return apply(filePath, [&](const Profile& profile) -> std::optional<QByteArray> {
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
    });
}

quint64 parseCountForTests()
{
    Cache& files = cache();
    QMutexLocker lock(&files.mutex);
    return files.parseCount();
}

void failNextWritesForTests(int count)
{
    failingWrites = count;
}

void setTimestampResolutionForTests(qint64 nanoseconds)
{
    timestampStepNs = qMax<qint64>(nanoseconds, 1);
}

void setSharedLookIntervalForTests(std::chrono::nanoseconds interval)
{
    sharedLookNs = interval.count();
}

void clearCacheForTests()
{
    Cache& files = cache();
    QMutexLocker lock(&files.mutex);
    files.clear();
}

} // namespace nivaro::PrivateProfile
