#pragma once

#include <QObject>
#include <QUrl>
#include <functional>

class QWebEnginePage;

namespace nivaro {

// Links on the shown page that lead to no web page (linkHandling): the
// browser would hand them to the desktop without a word, or drop them. Here
// a link for the desktop goes to QDesktopServices, and when nothing takes it
// (no mail program, say) the status bar says so, with the address in the
// clipboard; a refused scheme is named in the status bar. Web links stay the
// browser's; one the user clicked that asks for a new window opens in the
// window's page.
class ExternalLinks final : public QObject
{
    Q_OBJECT
public:
    // Opens a URL on the desktop; true when a program took it.
    using Opener = std::function<bool(const QUrl&)>;

    ExternalLinks(QWebEnginePage* page, QObject* parent = nullptr);

    // The opener (QDesktopServices::openUrl unless a test gives another).
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // Handles a followed link that is not the browser's: true when it was
    // one (and so handled here), false for a web link.
    bool follow(const QUrl& url);

Q_SIGNALS:
    // The status bar's notice of a link that was not opened.
    void notice(const QString& text);

private:
    Opener m_opener;
};

} // namespace nivaro
