#pragma once

#include "app/PageIntegrationSink.h"
#include "catalogue/SiteTable.h"
#include "html/Document.h"
#include "integration/IntegrationHost.h"
#include "integration/PageIntegration.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace nivaro {

class BoardSelection;
class PageLoader;

// Rewrites the page the window shows: each hand-off's markup is parsed into
// the document model on a worker thread (hostile markup can make parsing
// slow), then IntegratePage runs on the interface thread and the result is
// written back to the shown page. One parse runs at a time; hand-offs of the
// same load that arrive meanwhile are dropped, the latest of a newer load
// waits for its turn.
class ShownPageIntegration : public QObject, public PageIntegrationSink, private IntegrationHost {
    Q_OBJECT
public:
    using BodyWriter = std::function<void(quint64 generation, const QString& markup,
                                          const QList<QPair<QString, QString>>& bodyAttributes)>;

    ShownPageIntegration(PageLoader& loader, const BoardSelection& boards, SiteTable sites,
                         BodyWriter writer, QObject* parent = nullptr);
    ~ShownPageIntegration() override;

    // A page whose parse takes longer is left as loaded.
    void setParseTimeLimit(std::chrono::milliseconds limit) { m_parseLimit = limit; }
    std::chrono::milliseconds parseTimeLimit() const { return m_parseLimit; }
    // The limit of the program's settings (Integration/ParseTimeLimitMs, 5000 by default).
    static std::chrono::milliseconds parseTimeLimitSetting();

    void integrate(quint64 generation, const QString& address, const QString& documentMarkup) override;

    bool parseRunning() const { return m_running.has_value(); }
    int parsesStarted() const { return m_parsesStarted; }

Q_SIGNALS:
    // A notice for the status bar (a page left as loaded).
    void notice(const QString& text);
    // A hand-off has been through IntegratePage (or was given up).
    void finished(quint64 generation, const nivaro::IntegrationOutcome& outcome);

private:
    struct HandOff {
        quint64 generation = 0;
        QString address;
        QString markup;
    };
    struct Parsed;

    void startParse(HandOff handOff);
    void parseFinished(std::shared_ptr<Parsed> parsed);

    // IntegrationHost
    bool pageIntegrated() const override;
    void setPageIntegrated(bool integrated) override;
    void setLoadFailed(bool failed) override;
    void setSplashText(const QString& text) override;
    QString selectedBoardCaption() const override;
    void stopLoading() override;
    void processPendingEvents() override;

    PageLoader& m_loader;
    const BoardSelection& m_boards;
    PageIntegration m_integration;
    BodyWriter m_writer;
    std::chrono::milliseconds m_parseLimit { 5000 };
    std::optional<quint64> m_running; // generation of the parse in flight
    std::optional<HandOff> m_waiting;
    int m_parsesStarted = 0;
};

// The status bar text for a page left as loaded because its parse took too long.
QString parseTooSlowNotice(std::chrono::milliseconds limit);

} // namespace nivaro
