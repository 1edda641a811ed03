#include "composer/IniSnapshot.h"

#include <QFile>
#include <QStringDecoder>

namespace nivaro {

namespace {

// The blanks an INI line is trimmed of: white space and the DOS end-of-file mark.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x1A;
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString foldedName(QStringView name)
{
    return trimBlanks(name).toString().toCaseFolded();
}

// A value as a read gives it: trimmed, cut at a NUL, without matching quotes.
QString valueOf(QStringView raw)
{
    QStringView value = trimBlanks(raw);
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value = value.first(nul);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

} // namespace

IniSnapshot IniSnapshot::read(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

IniSnapshot IniSnapshot::parse(const QByteArray& bytes)
{
    IniSnapshot snapshot;
    QStringDecoder decoder("windows-1251");
    const QString text = decoder.decode(bytes);

    Section* current = nullptr; // null before the first section and inside a repeated one
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QStringView line = trimBlanks(QStringView(text).mid(start, end - start));
        start = end + 1;
        // Blank and comment lines are no part of a section.
        if (line.isEmpty() || line.front() == u';')
            continue;
        const qsizetype close = line.lastIndexOf(u']');
        if (line.front() == u'[' && close > 0) {
            const QString name = foldedName(line.sliced(1, close - 1));
            // The first section of a name counts; a later one is never seen.
            current = snapshot.m_sections.contains(name) ? nullptr : &snapshot.m_sections[name];
            continue;
        }
        if (!current)
            continue;
        ++current->lines;
        const qsizetype eq = line.indexOf(u'=');
        // A line without "=" is a key without a value.
        const QString key = foldedName(eq < 0 ? line : line.first(eq));
        if (current->values.contains(key))
            continue;
        current->values.insert(key, eq < 0 ? QString() : valueOf(line.sliced(eq + 1)));
    }
    return snapshot;
}

bool IniSnapshot::hasSection(const QString& section) const
{
    return m_sections.contains(foldedName(section));
}

QString IniSnapshot::value(const QString& section, const QString& key) const
{
    const auto s = m_sections.constFind(foldedName(section));
    if (s == m_sections.constEnd())
        return {};
    return s->values.value(foldedName(key));
}

bool IniSnapshot::sectionHasEntries(const QString& section) const
{
    const auto s = m_sections.constFind(foldedName(section));
    return s != m_sections.constEnd() && s->lines > 0;
}

} // namespace nivaro
