#include "app/ExternalLinks.h"

#include "view/LinkHandling.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>

namespace nivaro {

ExternalLinks::ExternalLinks(QWebEnginePage* page, QObject* parent)
    : QObject(parent)
    , m_opener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    // The engine asks here for every navigation, also for a link of a scheme
    // it does not know (after a click: one a page's script makes on its own
    // is dropped by the engine before).
    connect(page, &QWebEnginePage::navigationRequested, this, [this](QWebEngineNavigationRequest& request) {
        if (follow(request.url()))
            request.reject();
    });
    // The window has one page: a link the user clicked that asks for a new
    // window or tab (target="_blank") opens in it, where the engine would
    // do nothing at all. A page's own pop-ups stay unopened.
    connect(page, &QWebEnginePage::newWindowRequested, this, [this, page](QWebEngineNewWindowRequest& request) {
        if (!request.isUserInitiated())
            return;
        const QUrl url = request.requestedUrl();
        if (!follow(url))
            page->load(url);
    });
}

bool ExternalLinks::follow(const QUrl& url)
{
    switch (linkHandling(url)) {
    case LinkHandling::Browser:
        return false;
    case LinkHandling::Refused:
        Q_EMIT notice(linkRefusedNotice(url));
        return true;
    case LinkHandling::Desktop:
        break;
    }
    if (m_opener && m_opener(url))
        return true;
    const QString copy = linkClipboardText(url);
    if (!copy.isEmpty())
        QGuiApplication::clipboard()->setText(copy);
    Q_EMIT notice(linkNotOpenedNotice(url));
    return true;
}

} // namespace nivaro
