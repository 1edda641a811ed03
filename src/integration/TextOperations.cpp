#include "integration/TextOperations.h"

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
    text.replace(pattern.toString(), replacement.toString(), Qt::CaseInsensitive);
    return text;
}

} // namespace nivaro::text
