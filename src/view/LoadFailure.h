#pragma once

#include <QString>
#include <QUrl>

namespace nivaro {

// Why a page could not be shown, as the program's error page and status bar
// tell it. The browser gives a reason as its own code ("HTTP 500",
// "net::ERR_CONNECTION_REFUSED", …); the user reads it in words, and the code
// stays in small print for whoever helps them.

// Reasons the window gives itself when the browser's renderer was ended: it
// stopped answering (the watchdog), or it ended on its own.
inline constexpr QStringView RendererNotAnsweringReason = u"renderer: not answering";
inline constexpr QStringView RendererEndedReason = u"renderer: ended";

// The status bar's line for a page that could not be shown:
// "Страницу не удалось показать: сайт ответил ошибкой 500.". A reason without
// words of its own is quoted after a general one.
QString loadFailureStatus(const QString& reason);

// The program's error page for `failedUrl`: a Russian heading, the address,
// what happened and what the user can do, and the reason's code in small print
// together with the text by which page integration knows the error page
// (ErrorPageText). A UTF-8 document.
QString errorPageMarkup(const QUrl& failedUrl, const QString& reason);

} // namespace nivaro
