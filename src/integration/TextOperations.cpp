#include "integration/TextOperations.h"

#include <QStringMatcher>
#include <cstring>

namespace nivaro::text {

qsizetype findFirst(QStringView text, QStringView pattern)
{
    return text.indexOf(pattern, 0, Qt::CaseInsensitive) + 1;
}

qsizetype findLast(QStringView text, QStringView pattern)
{
    if (pattern.size() > text.size())
        return 0;
    return text.lastIndexOf(pattern, text.size() - pattern.size(), Qt::CaseInsensitive) + 1;
}

bool keepTailFrom(QString& text, qsizetype p)
{
    if (p < 1)
        return false;
    text.remove(0, qMin(p - 1, text.size()));
    return true;
}

std::optional<QString> tailFrom(QStringView text, qsizetype p)
{
    if (p < 1)
        return std::nullopt;
    return text.sliced(qMin(p - 1, text.size())).toString();
}

bool keepHeadOf(QString& text, qsizetype k)
{
    if (k < 0)
        return false;
    text.truncate(k);
    return true;
}

namespace {

// Finds a pattern without regard to case, as QStringMatcher does. A pattern
// that starts with an ASCII character other than a letter (the rules' "<HR>",
// "98%\"") starts every match with exactly that character, which no case
// folding gives: the text is searched for it with Qt's vectorised search for
// one character, and only there compared.
class CaselessFinder
{
    static char16_t foldedAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

public:
    explicit CaselessFinder(QStringView pattern)
        : m_pattern(pattern)
        , m_matcher(pattern, Qt::CaseInsensitive)
    {
        const char16_t first = pattern.isEmpty() ? 0 : pattern.front().unicode();
        m_byFirst = first > 0 && first < 0x80 && !((first | 0x20) >= u'a' && (first | 0x20) <= u'z');
    }

    qsizetype indexIn(QStringView text, qsizetype from) const
    {
        if (!m_byFirst)
            return m_matcher.indexIn(text, from);
        const QChar first = m_pattern.front();
        const QStringView rest = m_pattern.sliced(1);
        // An ASCII character after the first that differs from the
        // pattern's in more than case rules the place out at once ("<td" for
        // "<HR>"); anything else is compared in full.
        const char16_t second = rest.isEmpty() ? 0 : rest.front().unicode();
        const bool secondAscii = second > 0 && second < 0x80;
        for (qsizetype at = text.indexOf(first, from); at >= 0 && at + m_pattern.size() <= text.size();
             at = text.indexOf(first, at + 1)) {
            const char16_t next = rest.isEmpty() ? 0 : text[at + 1].unicode();
            if (secondAscii && next < 0x80 && foldedAscii(next) != foldedAscii(second))
                continue;
            if (text.sliced(at + 1, rest.size()).compare(rest, Qt::CaseInsensitive) == 0)
                return at;
        }
        return -1;
    }

private:
    QStringView m_pattern;
    QStringMatcher m_matcher;
    bool m_byFirst = false;
};

} // namespace

QString replaceAll(QString text, QStringView pattern, QStringView replacement)
{
    if (pattern.isEmpty())
        return text;
    // One pass: QString::replace moves the rest of the text for every batch of
    // matches, which grows with the square of the length when a long page
    // holds many.
    const CaselessFinder matcher(pattern);
    qsizetype match = matcher.indexIn(text, 0);
    if (match < 0)
        return text;
    if (replacement.size() <= pattern.size() && text.isDetached()) {
        // Nothing grows: the text is compacted in its own storage, each piece
        // moving left by what the replacements before it saved.
        char16_t* const data = reinterpret_cast<char16_t*>(text.data());
        qsizetype from = 0;
        qsizetype to = 0;
        auto keep = [&](const char16_t* piece, qsizetype length) {
            std::memmove(data + to, piece, std::size_t(length) * sizeof(char16_t));
            to += length;
        };
        while (match >= 0) {
            keep(data + from, match - from);
            keep(replacement.utf16(), replacement.size());
            from = match + pattern.size();
            match = matcher.indexIn(text, from);
        }
        keep(data + from, text.size() - from);
        text.truncate(to);
        return text;
    }
    QString result;
    result.reserve(text.size() + qMax<qsizetype>(0, replacement.size() - pattern.size()) * 16);
    qsizetype from = 0;
    while (match >= 0) {
        result += QStringView(text).sliced(from, match - from);
        result += replacement;
        from = match + pattern.size();
        match = matcher.indexIn(text, from);
    }
    result += QStringView(text).sliced(from);
    return result;
}

} // namespace nivaro::text
