/*
 * Steps a zoom factor through a fixed list and stores it per page address. Reading and storing
 * both reduce the address through boardKey and then settingsKey, so they meet at the same entry.
 * An address without a key reads as Normal and is never stored.
 */
#include "app/PageZoom.h"

#include "platform/Settings.h"

#include <cmath>

namespace nivaro {

namespace {

const QString Group = QStringLiteral("Zoom");

// A settings key may hold no "/" (a group separator) and QSettings mangles
// some other characters; the percent-encoded address holds neither.
QString settingsKey(const QString& boardKey)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(boardKey));
}

// Absorbs rounding: a factor of 1.0999999 counts as 1.1, so zooming in goes on to 1.25.
bool sameFactor(double a, double b)
{
    return std::abs(a - b) < 0.001;
}

} // namespace

const QList<double>& PageZoom::steps()
{
    // Must stay ascending: the searches take the first match, and rememberedFor uses both ends as
    // limits.
    static const QList<double> s { 0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0,
                                   1.1,  1.25, 1.5, 1.75, 2.0,  2.5, 3.0, 4.0, 5.0 };
    return s;
}

// From 0.95 this gives 1.0; from 5.0 nothing is larger, so it stays at 5.0.
double PageZoom::zoomedIn(double factor)
{
    for (double step : steps()) {
        if (step > factor && !sameFactor(step, factor))
            return step;
    }
    return steps().last();
}

double PageZoom::zoomedOut(double factor)
{
    for (auto it = steps().crbegin(); it != steps().crend(); ++it) {
        if (*it < factor && !sameFactor(*it, factor))
            return *it;
    }
    return steps().first();
}

// The query stays in the key, so pages differing only there keep separate zooms. An empty path
// becomes "/", which makes both spellings of a site's root one entry.
QString PageZoom::boardKey(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != u"http" && scheme != u"https") || address.host().isEmpty())
        return QString();
    QUrl key = address.adjusted(QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::NormalizePathSegments);
    key.setHost(address.host().toLower());
    if (key.path().isEmpty())
        key.setPath(QStringLiteral("/"));
    return key.toString(QUrl::FullyEncoded);
}

double PageZoom::rememberedFor(const QUrl& address)
{
    const QString key = boardKey(address);
    if (key.isEmpty())
        return Normal;
    auto settings = programSettings();
    bool ok = false;
    const double value = settings->value(Group + u'/' + settingsKey(key)).toDouble(&ok);
    // NaN would pass both range comparisons, so isfinite has to catch it.
    if (!ok || !std::isfinite(value) || value < steps().first() || value > steps().last())
        return Normal;
    return value;
}

void PageZoom::remember(const QUrl& address, double factor)
{
    const QString key = boardKey(address);
    if (key.isEmpty())
        return;
    auto settings = programSettings();
    const QString name = Group + u'/' + settingsKey(key);
    if (sameFactor(factor, Normal))
        settings->remove(name);
    else
        settings->setValue(name, factor);
    settings->sync();
}

} // namespace nivaro
