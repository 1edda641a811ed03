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

std::optional<QString> tailFrom(QStringView text, qsizetype p)
{
    if (p < 1)
        return std::nullopt;
    if (p > text.size())
        return QString();
    return text.sliced(p - 1).toString();
}

std::optional<QString> headOf(QStringView text, qsizetype k)
{
    if (k < 0)
        return std::nullopt;
    return text.first(qMin(k, text.size())).toString();
}

QString replaceAll(QString text, QStringView pattern, QStringView replacement)
{
    if (pattern.isEmpty())
        return text;
    text.replace(pattern.toString(), replacement.toString(), Qt::CaseInsensitive);
    return text;
}

} // namespace nivaro::text
