#include "integration/TextOperations.h"

#include <QStringMatcher>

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
    // One pass into a new string: QString::replace moves the rest of the text
    // for every batch of matches, which grows with the square of the length
    // when a long page holds many.
    const QStringMatcher matcher(pattern, Qt::CaseInsensitive);
    qsizetype match = matcher.indexIn(text, 0);
    if (match < 0)
        return text;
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
