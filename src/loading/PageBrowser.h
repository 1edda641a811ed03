#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace nivaro {

// A navigation that the browser refused at once.
struct BrowserError
{
    int number = 0;
    QString description;
};

// What page loading needs of the embedded browser. The WebEngine adapter
// implements it; tests use a fake.
class PageBrowser
{
public:
    virtual ~PageBrowser();
    [[nodiscard]] virtual std::optional<BrowserError> navigate(const QString& address) = 0;
    virtual void stop() = 0;
    // Goes back one page; with no earlier page nothing happens.
    virtual void goBack() = 0;
    // Whether a load is running; nullopt when that cannot be read.
    virtual std::optional<bool> busy() const = 0;
    // Asks for the current page's address and document markup. The answer
    // comes later, through PageLoader::pageRead with the same generation.
    virtual void requestPage(quint64 generation) = 0;
    // An identity of the page window now shown, 0 when there is none.
    virtual quint64 pageWindow() const = 0;
    // Lets the page beneath the splash box be laid out and shown. While a
    // load runs the browser need not lay out what the splash box covers.
    virtual void revealPage() = 0;
};

// What page loading shows in the main window.
class LoadingView
{
public:
    virtual ~LoadingView();
    virtual void setHourglass(bool on) = 0;
    virtual void processPendingEvents() = 0;
    virtual void setSplashText(const QString& text) = 0;
    virtual QString splashText() const = 0;
    virtual void setSplashVisible(bool visible) = 0;
    virtual void setProgressWidth(int width) = 0;
    virtual void setProgressVisible(bool visible) = 0;
    // The status bar's inner width and the progress bar's left position, in
    // the unit of setProgressWidth.
    virtual int statusInnerWidth() const = 0;
    virtual int progressLeft() const = 0;
    virtual void setRecheckTimerEnabled(bool enabled) = 0;
    // Keyboard focus to the toolbar panel, so that no toolbar button keeps it.
    virtual void focusToolbar() = 0;
    // Clears the tick of the options check box, which hides the options panel.
    virtual void closeOptions() = 0;
};

} // namespace nivaro
