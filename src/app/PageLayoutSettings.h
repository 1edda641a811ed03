#pragma once

#include <QPageLayout>
#include <optional>

class QSettings;

namespace nivaro {

// The page setup the user chose, kept in the program's settings (group
// "PageSetup": page size id, orientation, margins in millimetres) so that it
// holds in the next run too. Values read back are checked: a size id Qt does
// not know, an orientation other than the two, or margins that are negative,
// not numbers or leave no room on the page are refused as a whole.
std::optional<QPageLayout> readPageLayout(QSettings& settings);
void writePageLayout(QSettings& settings, const QPageLayout& layout);

} // namespace nivaro
