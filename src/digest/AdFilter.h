#pragma once

#include "digest/BoardAds.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace nivaro {

// The words typed into the filter box: split at white space, case-folded.
QStringList filterWords(QStringView typed);

// Whether an ad's text holds every one of the words, letter case ignored.
// No words: every ad matches.
bool adMatches(QStringView text, const QStringList& words);

struct FilterResult
{
    QStringList hidden; // fingerprints of the ads to hide
    int shown = 0;
    int total = 0;
};
FilterResult filterAds(const QList<ShownAd>& ads, QStringView typed);

// The script that hides, on the shown page, the marked ads whose fingerprints
// are in `hidden` (and the line break right after each) and shows every
// other; it answers the number it left shown.
QString filterScript(const QStringList& hidden);

// "Показано объявлений: 3 из 12".
QString filterCountText(const FilterResult& result);
// In the count's place while the board's own page is shown, whose ads the
// filter does not reach.
QString filterOffText();

// What the board list adds to a board's caption after a digest:
// " (3 новых)", " (1 новое)"; empty for none.
QString newAdsSuffix(int count);

} // namespace nivaro
