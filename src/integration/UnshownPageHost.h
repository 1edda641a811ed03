#pragma once

#include "integration/IntegrationHost.h"

#include <QString>

namespace nivaro {

// The window's side of page rewriting for a page that is not shown (the
// command-line tool, benchmarks, fuzzing): it keeps the state and the caption,
// and has no browser to stop or events to run.
class UnshownPageHost final : public IntegrationHost
{
public:
    explicit UnshownPageHost(QString caption = {})
        : m_caption(std::move(caption))
    { }

    bool pageIntegrated() const override { return m_integrated; }
    void setPageIntegrated(bool integrated) override { m_integrated = integrated; }
    void setLoadFailed(bool failed) override { m_loadFailed = failed; }
    void setSplashText(const QString& text) override { m_splash = text; }
    QString selectedBoardCaption() const override { return m_caption; }
    void stopLoading() override { }
    void processPendingEvents() override { }

    bool loadFailed() const { return m_loadFailed; }
    QString splashText() const { return m_splash; }

private:
    QString m_caption;
    bool m_integrated = false;
    bool m_loadFailed = false;
    QString m_splash;
};

} // namespace nivaro
