#include "view/PageZoom.h"

#include "platform/Settings.h"

#include <cmath>

namespace nivaro {

namespace {

const QString Group = QStringLiteral("Zoom");

bool sameFactor(double a, double b)
{
    return std::abs(a - b) < 0.001;
}

} // namespace

const QList<double>& PageZoom::steps()
{
    static const QList<double> s { 0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0,
        5.0 };
    return s;
}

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

QString PageZoom::boardKey(BoardPlace board)
{
    return QStringLiteral("Section%1Board%2").arg(board.section).arg(board.slot);
}

double PageZoom::rememberedFor(BoardPlace board)
{
    auto settings = programSettings();
    bool ok = false;
    const double value = settings->value(Group + u'/' + boardKey(board)).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < steps().first() || value > steps().last())
        return Normal;
    return value;
}

void PageZoom::remember(BoardPlace board, double factor)
{
    auto settings = programSettings();
    const QString name = Group + u'/' + boardKey(board);
    if (sameFactor(factor, Normal))
        settings->remove(name);
    else
        settings->setValue(name, factor);
    settings->sync();
}

} // namespace nivaro
