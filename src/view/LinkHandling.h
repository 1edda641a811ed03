#pragma once

#include <QString>
#include <QUrl>

namespace nivaro {

// Where a link followed on a page goes: web pages into the browser, an
// address of mail, a telephone number and the like to the desktop's program
// for it, anything else nowhere, with a word to the user, never silently.
enum class LinkHandling {
    Browser, // http, https and the browser's own pages
    Desktop, // mailto:, tel:, … handed to the desktop
    Refused, // a scheme the program does not hand on
};
LinkHandling linkHandling(const QUrl& url);

// What a failed hand-over puts in the clipboard so that the user can still
// use it: the mail address of a mailto: link (without its subject and other
// fields), the number of a tel:, callto: or sms: link; empty for others.
QString linkClipboardText(const QUrl& url);

// The status bar's words when the desktop took no program for `url`; they
// say when linkClipboardText went to the clipboard.
QString linkNotOpenedNotice(const QUrl& url);
// The status bar's words for a link whose scheme the program refuses.
QString linkRefusedNotice(const QUrl& url);

} // namespace nivaro
