#pragma once

// The fixed pieces of markup that the rewriting rules put around what they keep.

#include "html/Document.h"

#include <QString>
#include <QStringView>

namespace nivaro {

enum class TableWrap {
    Plain,
    SpacedPlain, // a line break, then as Plain
    White,
    SpacedWhite, // a line break, then as White
    Teal,
};

// Appends `table`'s inner markup (its rows, without the table tag) between the
// wrap's opening and closing pieces to `markup`, serialising the table straight
// into it rather than into a string of its own that is then copied.
void appendWrappedTable(QString& markup, TableWrap wrap, const html::Element& table);

// The heading with the selected board's caption that most rules put in front
// of what they keep.
QString captionHeader(QStringView caption);

// The EquipmentBoard header: the caption, then a link to the site's own page
// for adding an advertisement.
QString equipmentBoardHeader(QStringView caption, QStringView siteBaseAddress);

// Appended after the markup by the cutting rules.
inline constexpr QStringView BottomAnchor = u"<a name=bot></a>";

} // namespace nivaro
