#include "platform/DateTimeText.h"

namespace nivaro {

QString dateTimeText(const QDateTime& when, const QLocale& locale)
{
    static const QString Russian = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    if (locale.language() != QLocale::Russian)
        return when.toString(Russian);
    // The long time format may carry a time zone ("t"); only hours, minutes
    // and seconds are wanted.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(u't');
    timeFormat = timeFormat.trimmed();
    if (!timeFormat.contains(QStringLiteral("ss")))
        timeFormat = QStringLiteral("HH:mm:ss");
    return locale.toString(when.date(), QLocale::ShortFormat) + u' ' + locale.toString(when.time(), timeFormat);
}

} // namespace nivaro
