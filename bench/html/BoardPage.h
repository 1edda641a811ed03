#pragma once

#include <QString>

namespace nivaro::bench {

// A generated board page of about `bytes` characters: a header table, then one
// table of message rows after another, with links, fonts and line breaks.
QString boardPage(qsizetype bytes);

// Markup that takes HTML5 parsers far more than linear time.
enum class Hostile { NestedDivs, NestedFormatting, NestedTables, UnclosedCells };
QString hostileMarkup(Hostile kind, int depth);

} // namespace nivaro::bench
