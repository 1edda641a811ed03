#include "integration/ShownPageIntegration.h"

#include "app/PageLoader.h"
#include "catalogue/BoardSelection.h"
#include "platform/Settings.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace nivaro {

struct ShownPageIntegration::Parsed {
    HandOff handOff;
    html::ParseResult result;
};

ShownPageIntegration::ShownPageIntegration(PageLoader& loader, const BoardSelection& boards,
                                           SiteTable sites, BodyWriter writer, QObject* parent)
    : QObject(parent)
    , m_loader(loader)
    , m_boards(boards)
    , m_integration(*this, std::move(sites), PageIntegration::BodyWrite::ResultOnly)
    , m_writer(std::move(writer))
{
}

ShownPageIntegration::~ShownPageIntegration() = default;

std::chrono::milliseconds ShownPageIntegration::parseTimeLimitSetting()
{
    const auto settings = programSettings();
    bool ok = false;
    const int ms = settings->value(QStringLiteral("Integration/ParseTimeLimitMs"), 5000).toInt(&ok);
    return std::chrono::milliseconds(ok && ms > 0 ? ms : 5000);
}

QString parseTooSlowNotice(std::chrono::milliseconds limit)
{
    return QStringLiteral("Страница слишком сложна: разбор занял больше %1 с, она показана без изменений.")
        .arg(double(limit.count()) / 1000.0, 0, 'g', 3);
}

void ShownPageIntegration::integrate(quint64 generation, const QString& address,
                                     const QString& documentMarkup)
{
    // A page rewritten during this load stays as it is (IntegratePage would
    // return before its rule); only the error page test could still act.
    if (m_loader.PageIntegrated() && !documentMarkup.contains(ErrorPageText, Qt::CaseInsensitive))
        return;
    HandOff handOff { generation, address, documentMarkup };
    if (m_running) {
        // The timer hands the same load over every 100 ms: one parse is enough.
        // A newer load's page waits for the running parse to end.
        if (*m_running != generation)
            m_waiting = std::move(handOff);
        return;
    }
    startParse(std::move(handOff));
}

void ShownPageIntegration::startParse(HandOff handOff)
{
    m_running = handOff.generation;
    ++m_parsesStarted;
    auto* watcher = new QFutureWatcher<std::shared_ptr<Parsed>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        parseFinished(watcher->result());
    });
    const html::ParseOptions options { m_parseLimit };
    watcher->setFuture(QtConcurrent::run([handOff = std::move(handOff), options]() mutable {
        auto parsed = std::make_shared<Parsed>();
        parsed->result = html::Document::parse(handOff.markup, options);
        parsed->handOff = std::move(handOff);
        return parsed;
    }));
}

void ShownPageIntegration::parseFinished(std::shared_ptr<Parsed> parsed)
{
    m_running.reset();
    const HandOff& handOff = parsed->handOff;
    IntegrationOutcome outcome;
    // 1. A page of an earlier load is gone.
    if (handOff.generation != m_loader.generation()) {
        outcome.status = IntegrationOutcome::Status::EmptyMarkup;
    } else if (!parsed->result.document) {
        // 2. Too slow (or unparseable): the page stays as loaded.
        if (parsed->result.timedOut)
            Q_EMIT notice(parseTooSlowNotice(m_parseLimit));
        outcome.status = IntegrationOutcome::Status::EmptyMarkup;
    } else {
        // 3. Rewrite, on this thread, and write the result to the shown page.
        html::Document& document = *parsed->result.document;
        document.setAddress(handOff.address);
        outcome = m_integration.IntegratePage(document);
        if (outcome.tablesCut)
            Q_EMIT notice(tablesCutNotice());
        if (outcome.bodyMarkup && m_writer) {
            QList<QPair<QString, QString>> attributes;
            for (const BodyAttribute& attribute : outcome.bodyAttributes)
                attributes.append({ attribute.name, attribute.value });
            m_writer(handOff.generation, *outcome.bodyMarkup, attributes);
        }
    }
    Q_EMIT finished(handOff.generation, outcome);

    // 4. The latest page of a newer load, if it is still the current one.
    if (m_waiting) {
        HandOff next = std::move(*m_waiting);
        m_waiting.reset();
        if (next.generation == m_loader.generation())
            integrate(next.generation, next.address, next.markup);
    }
}

bool ShownPageIntegration::pageIntegrated() const { return m_loader.PageIntegrated(); }
void ShownPageIntegration::setPageIntegrated(bool integrated) { m_loader.setPageIntegrated(integrated); }
void ShownPageIntegration::setLoadFailed(bool failed) { m_loader.setLoadFailed(failed); }
void ShownPageIntegration::setSplashText(const QString& text) { m_loader.setSplashText(text); }
QString ShownPageIntegration::selectedBoardCaption() const { return m_boards.SelectedBoardCaption(); }
void ShownPageIntegration::stopLoading() { m_loader.stopLoading(); }
void ShownPageIntegration::processPendingEvents() { m_loader.processPendingEvents(); }

} // namespace nivaro
