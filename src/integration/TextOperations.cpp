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

QString replaceAll(QString text, QStringView pattern, QStringView replacement)
{
    if (pattern.isEmpty())
        return text;
    // One pass: QString::replace moves the rest of the text for every batch of
    // matches, which grows with the square of the length when a long page
    // holds many.
    const QStringMatcher matcher(pattern, Qt::CaseInsensitive);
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
