/*
 * Turns the text typed into a filter into the list of ads to hide, and builds the script and the
 * captions that go with it. filterAds splits and folds the typed text once through filterWords,
 * then tests each ad with adMatches. The fingerprints it collects are what filterScript looks up
 * on the page, in the attribute that markAds wrote on each ad element.
 */
#include "digest/AdFilter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace nivaro {

QStringList filterWords(QStringView typed)
{
    static const QRegularExpression Space(QStringLiteral("\\s+"));
    return typed.toString().toCaseFolded().split(Space, Qt::SkipEmptyParts);
}

// The words must already be case-folded, as filterWords returns them, because only the text is
// folded here. They match as substrings and in any order, so "брус" is found in "Брусок".
bool adMatches(QStringView text, const QStringList& words)
{
    // Nothing typed: every ad is shown, and no text needs folding.
    if (words.isEmpty())
        return true;
    const QString folded = text.toString().toCaseFolded();
    for (const QString& word : words)
        if (!folded.contains(word))
            return false;
    return true;
}

FilterResult filterAds(const QList<ShownAd>& ads, QStringView typed)
{
    const QStringList words = filterWords(typed);
    FilterResult result;
    result.total = int(ads.size());
    for (const ShownAd& ad : ads) {
        if (adMatches(ad.text, words))
            ++result.shown;
        else
            result.hidden.append(ad.fingerprint);
    }
    return result;
}

QString filterScript(const QStringList& hidden)
{
    const QString list
        = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(hidden)).toJson(QJsonDocument::Compact));
    return QStringLiteral("(function(hidden){var h=new Set(hidden),n=0;"
                          "document.querySelectorAll('[%1]').forEach(function(e){"
                          "var off=h.has(e.getAttribute('%1'));e.style.display=off?'none':'';if(!off)n++;"
                          // The line break a board puts after each ad's table goes with it.
                          "var b=e.nextElementSibling;if(b&&b.tagName==='BR')b.style.display=off?'none':'';});"
                          "return n;})(%2)")
        .arg(AdAttribute, list);
}

QString filterCountText(const FilterResult& result)
{
    return QStringLiteral("Показано объявлений: %1 из %2").arg(result.shown).arg(result.total);
}

QString filterOffText()
{
    return QStringLiteral("На исходной странице отбор не действует");
}

QString newAdsSuffix(int count)
{
    if (count <= 0)
        return {};
    // The singular goes with 1, 21 and 101, but not with 11 or 111: they too end in 1, and only
    // the last two digits tell them apart.
    const int lastTwo = count % 100;
    const bool one = count % 10 == 1 && lastTwo != 11;
    return QStringLiteral(" (%1 %2)").arg(count).arg(one ? QStringLiteral("новое") : QStringLiteral("новых"));
}

} // namespace nivaro
