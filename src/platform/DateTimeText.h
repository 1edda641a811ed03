#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace nivaro {

// A date and time as the program shows and writes it everywhere: the archive
// keys and list entries, the posting history, the sample boards' listings.
// Under a Russian locale it is that locale's short date and long time, the
// time zone left out; under any other (C, POSIX, English ...) the Russian
// form dd.MM.yyyy HH:mm:ss, because the program's users read Russian dates
// whatever the machine was set up with.
QString dateTimeText(const QDateTime& when, const QLocale& locale = QLocale::system());

} // namespace nivaro
