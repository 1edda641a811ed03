#pragma once

#include "catalogue/SiteKind.h"

#include <QString>

namespace nivaro {

class SiteTable;

// A site kind in words for the user: "Гостевая книга". The code's own names
// of the kinds are not the user's words and are not shown.
QString siteKindDescription(SiteKind kind);

// The status bar's line for the page shown at `address`: its board's kind
// (recognised as page rewriting recognises it), or that it belongs to no
// known board; empty for pages that are no web page (the blank start page).
QString pageKindStatus(const SiteTable& sites, const QString& address);

// The line over a board page's ads that have arrived (`ads` of them),
// shown before the rest.
QString previewNotice(qsizetype ads);

} // namespace nivaro
