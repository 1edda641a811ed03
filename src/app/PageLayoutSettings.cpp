/*
 * Stores a page layout as six numbers in one settings group and rebuilds it from them. Reading and
 * writing share the key names and the millimetre unit, so a change to either has to be made on
 * both sides. Reading gives a layout only if all six values pass; it gives none when nothing was
 * stored yet, since a missing key fails its conversion.
 */
#include "app/PageLayoutSettings.h"

#include <QPageSize>
#include <QRectF>
#include <QSettings>
#include <cmath>

namespace nivaro {

namespace {
const QString Group = QStringLiteral("PageSetup");
// In the order QMarginsF takes its arguments; the arrays below are indexed alike.
const char* const MarginKeys[] = { "MarginLeft", "MarginTop", "MarginRight", "MarginBottom" };
} // namespace

std::optional<QPageLayout> readPageLayout(QSettings& settings)
{
    settings.beginGroup(Group);
    bool sizeOk = false;
    bool orientationOk = false;
    const int sizeId = settings.value(QStringLiteral("PageSize")).toInt(&sizeOk);
    const int orientation = settings.value(QStringLiteral("Orientation")).toInt(&orientationOk);
    double margins[4] {};
    bool marginsOk = true;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        margins[i] = settings.value(QString::fromLatin1(MarginKeys[i])).toDouble(&ok);
        marginsOk = marginsOk && ok && std::isfinite(margins[i]) && margins[i] >= 0;
    }
    // Closed before the first return, so the caller's settings are not left inside the group.
    settings.endGroup();

    // Custom is refused because only the id is stored, not the dimensions it would need.
    if (!sizeOk || !orientationOk || !marginsOk || sizeId < 0 || sizeId > QPageSize::LastPageSize
        || sizeId == QPageSize::Custom
        || (orientation != QPageLayout::Portrait && orientation != QPageLayout::Landscape))
        return std::nullopt;
    const QPageSize size(static_cast<QPageSize::PageSizeId>(sizeId));
    if (!size.isValid())
        return std::nullopt;
    // For example, A4 upright is 210 mm wide: left 100 and right 110 use it all up and are
    // refused, 10 and 10 leave 190.
    const QPageLayout layout(size, static_cast<QPageLayout::Orientation>(orientation),
        QMarginsF(margins[0], margins[1], margins[2], margins[3]), QPageLayout::Millimeter);
    // Margins that leave no page to print on are no setup at all.
    if (!layout.isValid() || layout.paintRect(QPageLayout::Millimeter).isEmpty()
        || margins[0] + margins[2] >= layout.fullRect(QPageLayout::Millimeter).width()
        || margins[1] + margins[3] >= layout.fullRect(QPageLayout::Millimeter).height())
        return std::nullopt;
    return layout;
}

void writePageLayout(QSettings& settings, const QPageLayout& layout)
{
    // Converted to millimetres, whatever unit the layout uses.
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    settings.beginGroup(Group);
    settings.setValue(QStringLiteral("PageSize"), static_cast<int>(layout.pageSize().id()));
    settings.setValue(QStringLiteral("Orientation"), static_cast<int>(layout.orientation()));
    const double values[] = { margins.left(), margins.top(), margins.right(), margins.bottom() };
    for (int i = 0; i < 4; ++i)
        settings.setValue(QString::fromLatin1(MarginKeys[i]), values[i]);
    settings.endGroup();
    settings.sync();
}

} // namespace nivaro
