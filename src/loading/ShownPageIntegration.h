#pragma once

#include "catalogue/SiteTable.h"
#include "integration/BodyWriteScript.h"
#include "integration/IntegrationOutcome.h"
#include "loading/PageIntegrationSink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace nivaro {

inline constexpr int DefaultParseTimeLimitMs = 5000;
inline constexpr int MaxParseTimeLimitMs = 600000;
// A time limit as the settings file holds it: whole milliseconds from 1 to
// MaxParseTimeLimitMs; nothing for anything else.
std::optional<int> parseTimeLimitValue(const QString& text);

class BoardSelection;
class PageLoader;

// Rewrites the page the window shows. Each hand-off goes to a worker thread
// whole: the parse into the document model (under a time limit, since hostile
// markup can make parsing slow), IntegratePage with the page's rule, the
// decision whether the rule kept anything, and the script that writes the
// result back. The interface thread only takes the hand-off, then applies
// what the rewrite did to the window (stopping the load, the splash text,
// PageIntegrated, in the order the rewrite did them) and sends the prepared
// script to the page. One page is worked on at a time; hand-offs of the same
// load that arrive meanwhile are dropped, the latest of a newer load waits
// for its turn.
//
// The body goes to the page in pieces, its first screenful first: the load
// ends (splash box gone, page uncovered) once that is in the page, and the
// rewrite is finished once the rest is.
class ShownPageIntegration : public QObject, public PageIntegrationSink
{
    Q_OBJECT
public:
    // Sends `scripts` (bodyWriteScripts with the body read before, for the
    // load `generation`) to the shown page: `shown` is called once the page
    // has answered the first, with false when the write was dropped or found
    // no body (nothing more is sent then); after a true one, `whole` once
    // the page has taken the rest, with false when the pieces stopped short
    // (another load).
    struct WriteAnswers
    {
        std::function<void(bool shown)> shown;
        std::function<void(bool whole)> whole;
    };
    using BodyWriter = std::function<void(quint64 generation, const BodyWriteScripts& scripts, WriteAnswers answers)>;

    ShownPageIntegration(PageLoader& loader, const BoardSelection& boards, SiteTable sites, BodyWriter writer,
        QObject* parent = nullptr);
    ~ShownPageIntegration() override;

    // Further work on a rewritten body before it is written (the window marks
    // its ads), asked for on the interface thread when the page of load
    // `generation` at `address` is handed over, so that what it needs of the
    // window goes along as a copy; the function it gives runs on the worker
    // with the rule's markup and returns the markup to write. Null, or a null
    // function: the body goes as the rule wrote it.
    using BodyFinish = std::function<QString(const QString& ruleMarkup)>;
    using BodyFinishing = std::function<BodyFinish(quint64 generation, const QString& address)>;
    void setBodyFinishing(BodyFinishing finishing) { m_finishing = std::move(finishing); }

    // A page whose parse takes longer is left as loaded.
    void setParseTimeLimit(std::chrono::milliseconds limit) { m_parseLimit = limit; }
    // The size of the body's later pieces (bodyWriteScripts), LaterBodyPiece
    // unless set.
    void setLaterPieceSize(qsizetype characters) { m_laterPiece = characters; }
    // The limit of the program's settings (Integration/ParseTimeLimitMs, 5000
    // by default; a value parseTimeLimitValue refuses counts as unset).
    static std::chrono::milliseconds parseTimeLimitSetting();

    void integrate(quint64 generation, const QString& address, const QString& documentMarkup) override;
    bool integrating(quint64 generation) const override;

    int parsesStarted() const { return m_parsesStarted; }

Q_SIGNALS:
    // A notice for the status bar (a page left as loaded).
    void notice(const QString& text);
    // A hand-off has been through IntegratePage and its result, if any, has
    // been written to the page whole (or it was given up: the outcome is
    // empty when a later load took the page before the rest was in).
    void finished(quint64 generation, const nivaro::IntegrationOutcome& outcome);

private:
    struct HandOff
    {
        quint64 generation = 0;
        QString address;
        QString markup;
    };
    struct Rewrite;

    void start(HandOff handOff);
    void handBack(std::shared_ptr<Rewrite> rewrite);
    void end(quint64 generation, const IntegrationOutcome& outcome);
    void startWaiting();

    PageLoader& m_loader;
    const BoardSelection& m_boards;
    SiteTable m_sites;
    BodyWriter m_writer;
    BodyFinishing m_finishing;
    std::chrono::milliseconds m_parseLimit { 5000 };
    qsizetype m_laterPiece = LaterBodyPiece;
    std::optional<quint64> m_running; // generation of the rewrite in flight
    std::optional<quint64> m_writing; // generation whose first piece is awaited
    std::optional<quint64> m_gaveUp; // a load whose page passed the time limit
    std::optional<HandOff> m_waiting;
    int m_parsesStarted = 0;
    QElapsedTimer m_started; // the rewrite in flight's start, for the log
};

// The status bar text for a page left as loaded because the program's work on
// it (from the hand-over of its markup: parse, rule, marks) took too long.
QString parseTooSlowNotice(std::chrono::milliseconds limit);

} // namespace nivaro
