#pragma once

#include "catalogue/SiteKind.h"

#include <QString>

namespace nivaro {

class SiteTable;

// A site kind in words for the user: "Гостевая книга (GuestbookHost)".
QString siteKindDescription(SiteKind kind);

// The status bar's line for the page shown at `address`: its board's kind
// (recognised as page rewriting recognises it), or that it belongs to no
// known board; empty for pages that are no web page (the blank start page).
QString pageKindStatus(const SiteTable& sites, const QString& address);

// The status bar's line for a page that could not be shown, from the reason
// the browser gives ("HTTP 500", "net::ERR_CONNECTION_REFUSED", …), in words
// for the user: "Страницу не удалось показать: сайт ответил ошибкой 500.".
// A reason without words of its own is quoted after a general one.
QString loadFailureStatus(const QString& reason);

} // namespace nivaro
