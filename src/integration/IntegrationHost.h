#pragma once

#include <QString>

namespace nivaro {

// What page rewriting needs from the window that shows the page: the state it
// shares with page loading, the splash box, the caption of the board selected
// in the catalogue, and the two browser operations of the GuestbookHost rule.
// The main window implements it; tests and the command-line tool use stand-ins.
class IntegrationHost
{
public:
    virtual ~IntegrationHost() = default;

    // True once the page now shown has been rewritten (cleared when a load starts).
    virtual bool pageIntegrated() const = 0;
    virtual void setPageIntegrated(bool integrated) = 0;
    // Shows the splash box with the load-failure notice.
    virtual void setLoadFailed(bool failed) = 0;
    virtual void setSplashText(const QString& text) = 0;
    // Caption of the board selected in the catalogue; empty when none is.
    virtual QString selectedBoardCaption() const = 0;
    // Stops the browser's loading of the shown page.
    virtual void stopLoading() = 0;
    // Lets pending window events run before the caller goes on. Such events
    // may call IntegratePage again; that nested call returns at once.
    virtual void processPendingEvents() = 0;
};

} // namespace nivaro
