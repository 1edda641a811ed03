#include "loading/ShownPageIntegration.h"

#include "catalogue/BoardSelection.h"
#include "html/Document.h"
#include "integration/BodyWriteScript.h"
#include "integration/IntegrationHost.h"
#include "integration/PageIntegration.h"
#include "loading/PageLoader.h"
#include "platform/Log.h"
#include "platform/Settings.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <variant>

namespace nivaro {

namespace {

// What the rewrite asked of the window, kept in order, for the interface
// thread to carry out once the worker is done.
struct StopLoading
{
};
struct SetLoadFailed
{
    bool failed;
};
struct SetSplashText
{
    QString text;
};
struct SetPageIntegrated
{
    bool integrated;
};
using WindowStep = std::variant<StopLoading, SetLoadFailed, SetSplashText, SetPageIntegrated>;

// The window as a rewrite on the worker thread sees it: the state and the
// caption as they were at the hand-off, and a record of the changes.
class WorkerHost final : public IntegrationHost
{
public:
    WorkerHost(bool integrated, QString caption)
        : m_integrated(integrated)
        , m_caption(std::move(caption))
    { }
    bool pageIntegrated() const override { return m_integrated; }
    void setPageIntegrated(bool integrated) override
    {
        m_integrated = integrated;
        add<SetPageIntegrated>(integrated);
    }
    void setLoadFailed(bool failed) override { add<SetLoadFailed>(failed); }
    void setSplashText(const QString& text) override { add<SetSplashText>(text); }
    QString selectedBoardCaption() const override { return m_caption; }
    void stopLoading() override { add<StopLoading>(); }
    // The window's events are not held up by a rewrite on the worker: they
    // have been running all along.
    void processPendingEvents() override { }

    std::vector<WindowStep> steps;

private:
    // Each step is made in its place in the list. A step made first as a
    // variant of its own and then moved in went through the variant's move,
    // which reads whichever alternative the variant holds: compiled with the
    // sanitizers, GCC followed the moves of the alternatives the temporary did
    // not hold and warned that they might be read uninitialised.
    template <typename Step, typename... Args> void add(Args&&... args)
    {
        steps.emplace_back(std::in_place_type<Step>, Step { std::forward<Args>(args)... });
    }

    bool m_integrated;
    QString m_caption;
};

} // namespace

struct ShownPageIntegration::Rewrite
{
    quint64 generation = 0;
    bool timedOut = false;
    IntegrationOutcome outcome;
    std::vector<WindowStep> steps;
    BodyWriteScripts writeScripts;
};

ShownPageIntegration::ShownPageIntegration(
    PageLoader& loader, const BoardSelection& boards, SiteTable sites, BodyWriter writer, QObject* parent)
    : QObject(parent)
    , m_loader(loader)
    , m_boards(boards)
    , m_sites(std::move(sites))
    , m_writer(std::move(writer))
{
    // A page whose time limit passed while it waited for its snapshot or its
    // rewrite is shown as loaded, with the same notice as a parse too slow.
    connect(&m_loader, &PageLoader::timeLimitPassed, this, [this](quint64 generation) {
        m_gaveUp = generation;
        Q_EMIT notice(parseTooSlowNotice(m_parseLimit));
    });
}

ShownPageIntegration::~ShownPageIntegration() = default;

std::optional<int> parseTimeLimitValue(const QString& text)
{
    bool ok = false;
    const int ms = text.trimmed().toInt(&ok);
    if (!ok || ms <= 0 || ms > MaxParseTimeLimitMs)
        return std::nullopt;
    return ms;
}

std::chrono::milliseconds ShownPageIntegration::parseTimeLimitSetting()
{
    const QString text = programSettings()->value(QStringLiteral("Integration/ParseTimeLimitMs")).toString();
    return std::chrono::milliseconds(parseTimeLimitValue(text).value_or(DefaultParseTimeLimitMs));
}

QString parseTooSlowNotice(std::chrono::milliseconds limit)
{
    return QStringLiteral("Страница слишком сложна: обработка заняла больше %1 с, она показана без изменений.")
        .arg(double(limit.count()) / 1000.0, 0, 'g', 3);
}

void ShownPageIntegration::integrate(quint64 generation, const QString& address, const QString& documentMarkup)
{
    // A page rewritten during this load stays as it is (IntegratePage would
    // return before its rule); only the error page test could still act.
    // A page that passed the time limit is not tried again in the same load.
    // The timer hands the same load over every 100 ms: one parse is enough.
    if (m_running == generation)
        return;
    // The search for the error page's text reads the whole page on this
    // thread (tens of milliseconds for a big one): only where it decides.
    if ((m_loader.PageIntegrated() || m_gaveUp == generation)
        && !documentMarkup.contains(ErrorPageText, Qt::CaseInsensitive))
        return;
    HandOff handOff { generation, address, documentMarkup };
    if (m_running) {
        // A newer load's page waits for the running one to end.
        m_waiting = std::move(handOff);
        return;
    }
    start(std::move(handOff));
}

bool ShownPageIntegration::integrating(quint64 generation) const
{
    return m_running == generation || m_writing == generation || (m_waiting && m_waiting->generation == generation);
}

void ShownPageIntegration::start(HandOff handOff)
{
    m_running = handOff.generation;
    ++m_parsesStarted;
    m_started.start();
    auto* watcher = new QFutureWatcher<std::shared_ptr<Rewrite>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        handBack(watcher->result());
    });
    // The window's state and the caption go along as they are now: the
    // caption header names the board selected when the page was handed over.
    auto host = std::make_shared<WorkerHost>(m_loader.PageIntegrated(), m_boards.SelectedBoardCaption());
    // The time limit counts from the first hand-over of the page's markup:
    // a rewrite waiting for an older page's has used some of it already.
    const QDeadlineTimer deadline
        = m_loader.deadline().isForever() ? QDeadlineTimer(m_parseLimit) : m_loader.deadline();
    const html::ParseOptions options { std::max(std::chrono::milliseconds(1),
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration())) };
    BodyFinish finish = m_finishing ? m_finishing(handOff.generation, handOff.address) : BodyFinish {};
    watcher->setFuture(QtConcurrent::run([handOff = std::move(handOff), host, sites = m_sites, options, deadline,
                                             finish = std::move(finish), later = m_laterPiece]() mutable {
        auto rewrite = std::make_shared<Rewrite>();
        rewrite->generation = handOff.generation;
        PageIntegration integration(*host, sites, BodyWrite::ResultOnly);
        if (!sites.recognise(handOff.address)) {
            // No rule will look at the page: IntegratePage needs only its
            // text, for the error page test, not its tree.
            html::ParseResult empty = html::Document::parse(QString());
            if (empty.document) {
                empty.document->setAddress(handOff.address);
                rewrite->outcome = integration.IntegratePage(*empty.document, handOff.markup);
                rewrite->steps = std::move(host->steps);
                return rewrite;
            }
        }
        html::ParseResult parsed = html::Document::parse(handOff.markup, options);
        // The markup is not needed any more; its memory goes now.
        handOff.markup = QString();
        if (!parsed.document) {
            rewrite->timedOut = parsed.timedOut;
            return rewrite;
        }
        parsed.document->setAddress(handOff.address);
        rewrite->outcome = integration.IntegratePage(*parsed.document);
        // Past the limit the window has shown the page as loaded: nothing
        // more is done for it, so the next page need not wait; and a rewrite
        // that ends past it (the rule, or the marks) is not written.
        const auto givenUp = [&] {
            if (!deadline.hasExpired())
                return false;
            rewrite->outcome = IntegrationOutcome {};
            rewrite->writeScripts = {};
            rewrite->timedOut = true;
            return true;
        };
        if (givenUp())
            return rewrite;
        parsed.document.reset();
        if (const std::optional<PageBody>& body = rewrite->outcome.body) {
            const PageBody finished = finish ? PageBody { finish(body->markup), body->attributes } : *body;
            if (givenUp())
                return rewrite;
            rewrite->writeScripts
                = bodyWriteScripts(finished, BodyAttributeWrite::Set, true, rewrite->generation, FirstBodyPiece, later);
        }
        rewrite->steps = std::move(host->steps);
        return rewrite;
    }));
}

void ShownPageIntegration::handBack(std::shared_ptr<Rewrite> rewrite)
{
    m_running.reset();
    const quint64 generation = rewrite->generation;
    IntegrationOutcome& outcome = rewrite->outcome;
    qCDebug(lcLoading).nospace().noquote()
        << "load " << generation << ": "
        << (rewrite->timedOut     ? "past its time limit"
                   : outcome.body ? "rewritten"
                                  : "not rewritten")
        << " in " << m_started.elapsed() << " ms"
        << (outcome.body ? QStringLiteral(", a body of %1 characters").arg(outcome.body->markup.size()) : QString())
        << ", " << m_loader.msSinceBegin() << " ms after its start";
    if (generation != m_loader.generation()) {
        // 1. A page of an earlier load is gone.
        outcome = IntegrationOutcome {};
    } else if (rewrite->timedOut) {
        // 2. Too slow: the page stays as loaded (the notice comes with
        //    timeLimitPassed).
        m_loader.timeLimitReached(generation);
    } else {
        // 3. What the rewrite did to the window, in its order; the result goes
        //    to the page before PageIntegrated is set, as the rule wrote it
        //    before IntegratePage ended.
        if (outcome.tablesCut)
            Q_EMIT notice(tablesCutNotice());
        bool writing = false;
        for (const WindowStep& step : rewrite->steps) {
            if (const auto* integrated = std::get_if<SetPageIntegrated>(&step)) {
                if (!rewrite->writeScripts.first.isEmpty() && m_writer && !writing) {
                    writing = true;
                    m_writing = generation;
                    m_loader.rewrittenInTime(generation);
                    QPointer<ShownPageIntegration> self(this);
                    WriteAnswers answers;
                    // The first screen is in the page: the load ends. A write
                    // that went nowhere ends the rewrite too.
                    answers.shown = [self, generation, outcome](bool shown) {
                        if (!self || self->m_writing != generation)
                            return;
                        qCDebug(lcLoading) << "load" << generation << (shown ? "first screen written" : "write dropped")
                                           << "after" << self->m_loader.msSinceBegin() << "ms";
                        self->m_writing.reset();
                        if (!shown)
                            Q_EMIT self->finished(generation, outcome);
                        self->m_loader.integrationEnded(generation);
                    };
                    // The rest is in too: what reads the written page (the
                    // marks of its ads, the original/rewritten switch) may.
                    answers.whole = [self, generation, outcome](bool whole) {
                        if (!self)
                            return;
                        qCDebug(lcLoading) << "load" << generation << (whole ? "written whole" : "written in part")
                                           << "after" << self->m_loader.msSinceBegin() << "ms";
                        Q_EMIT self->finished(generation, whole ? outcome : IntegrationOutcome {});
                    };
                    m_writer(generation, std::exchange(rewrite->writeScripts, BodyWriteScripts {}), std::move(answers));
                }
                m_loader.setPageIntegrated(integrated->integrated);
            } else if (const auto* failed = std::get_if<SetLoadFailed>(&step)) {
                m_loader.setLoadFailed(failed->failed);
            } else if (const auto* splash = std::get_if<SetSplashText>(&step)) {
                m_loader.setSplashText(splash->text);
            } else {
                m_loader.stopLoading();
            }
        }
        if (writing) {
            startWaiting();
            return;
        }
    }
    end(generation, outcome);
    startWaiting();
}

void ShownPageIntegration::end(quint64 generation, const IntegrationOutcome& outcome)
{
    Q_EMIT finished(generation, outcome);
    m_loader.integrationEnded(generation);
}

void ShownPageIntegration::startWaiting()
{
    // The latest page of a newer load, if it is still the current one.
    if (!m_waiting || m_running)
        return;
    HandOff next = std::move(*m_waiting);
    m_waiting.reset();
    if (next.generation == m_loader.generation())
        integrate(next.generation, next.address, next.markup);
}

} // namespace nivaro
