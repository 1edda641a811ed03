#pragma once

#include <QList>
#include <QString>

namespace nivaro::sample {

// One advertisement as a board keeps it.
struct SampleAd
{
    QString name;
    QString city;
    QString address;
    QString phone;
    QString fax;
    QString email;
    QString www;
    QString text;
    QString date; // as the program shows dates (dateTimeText)
};

// The invented listing a board starts with: `count` ads on the trade of the
// catalogue section `section` (0 wood, 1 metal, 2 building, 3 oil products,
// 4 equipment), newest first. The same `seed` always gives the same ads, and
// boards with different seeds start differently.
QList<SampleAd> seededAds(int section, int seed, int count);

// The date stamp a board gives an ad it receives now.
QString currentDateStamp();

} // namespace nivaro::sample
