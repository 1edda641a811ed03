#pragma once

// A browser and a window for page loading that do nothing but keep what the
// tests look at: the stops, the reveals, the splash box.

#include "loading/PageBrowser.h"

#include <QStringList>
#include <optional>

namespace nivaro::testing {

struct QuietBrowser final : PageBrowser
{
    QStringList* log = nullptr;
    int stops = 0;
    int reveals = 0;
    // Idle by default; a page still downloading says true.
    std::optional<bool> isBusy = false;
    std::optional<BrowserError> navigate(const QString&) override { return std::nullopt; }
    void stop() override
    {
        ++stops;
        if (log)
            *log << QStringLiteral("stop");
    }
    void goBack() override { }
    std::optional<bool> busy() const override { return isBusy; }
    void requestPage(quint64) override { }
    quint64 pageWindow() const override { return 1; }
    void revealPage() override { ++reveals; }
};

struct QuietView final : LoadingView
{
    QString splash;
    bool splashVisible = false;
    void setHourglass(bool) override { }
    void processPendingEvents() override { }
    void setSplashText(const QString& text) override { splash = text; }
    QString splashText() const override { return splash; }
    void setSplashVisible(bool visible) override { splashVisible = visible; }
    void setProgressWidth(int) override { }
    void setProgressVisible(bool) override { }
    int statusInnerWidth() const override { return 100; }
    int progressLeft() const override { return 0; }
    void setRecheckTimerEnabled(bool) override { }
    void focusToolbar() override { }
    void closeOptions() override { }
};

} // namespace nivaro::testing
