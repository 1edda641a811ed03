#pragma once

#include "catalogue/SiteTable.h"
#include "composer/BoardCodepages.h"
#include "digest/BoardRewrite.h"

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace nivaro {

class SeenAds;

// One board of the section, in catalogue order.
struct DigestBoard
{
    QString caption;
    QString address; // its view address
};

// What became of one board of a digest.
struct BoardOutcome
{
    enum class Status {
        Waiting, // not yet fetched
        Running, // being fetched or rewritten
        Shown, // rewritten; `page` holds its listing
        HttpError, // the site answered with an error status
        NetworkError, // no answer: refused, unknown host, broken connection
        TimedOut, // no whole answer within the fetch time limit
        TooSlow, // the page's parse passed the time limit
        KeptNothing, // the rule found no listing
        NotABoard, // the page is of no known kind, or the browser's error page
        Stopped, // the user stopped the digest first
    };
    Status status = Status::Waiting;
    int httpStatus = 0;
    bool refused = false; // NetworkError: the connection was refused
    bool noHost = false; // NetworkError: the host was not found
    RewrittenBoard page;

    bool isDone() const { return status != Status::Waiting && status != Status::Running; }
    int newCount() const;
};

// The line the digest shows for a board that shows no listing, in plain
// words; empty for a shown board.
QString outcomeMessage(
    const BoardOutcome& outcome, std::chrono::milliseconds fetchLimit, std::chrono::milliseconds parseLimit);

// Fetches every board of a section in the background, a few at a time, and
// rewrites each on a worker thread as the window would; the interface thread
// only starts requests and collects results. Boards shown have their ads
// recorded as seen (when a store is given) once the digest ends.
class SectionDigest : public QObject
{
    Q_OBJECT
public:
    SectionDigest(QNetworkAccessManager& network, SiteTable sites, BoardCodepages codePages, SeenAds* seen,
        QObject* parent = nullptr);
    ~SectionDigest() override;

    void setParallel(int count) { m_parallel = qMax(1, count); }
    void setFetchTimeLimit(std::chrono::milliseconds limit) { m_fetchLimit = limit; }
    void setParseTimeLimit(std::chrono::milliseconds limit) { m_parseLimit = limit; }
    std::chrono::milliseconds parseTimeLimit() const { return m_parseLimit; }

    // Starts a digest of `boards` (any digest still running is stopped first).
    void start(const QString& title, const QList<DigestBoard>& boards);
    // Stops what is still running: those boards are Stopped; `finished` follows.
    void stop();
    bool isRunning() const { return m_running; }

    QString title() const { return m_title; }
    const QList<DigestBoard>& boards() const { return m_boards; }
    const QList<BoardOutcome>& outcomes() const { return m_outcomes; }
    int doneCount() const;

    // The whole page of the digest as it stands.
    QString page() const;
    // Every ad shown on it, in page order.
    QList<ShownAd> ads() const;

Q_SIGNALS:
    void progress(int done, int total);
    void boardFinished(int index);
    void finished();

private:
    struct Fetch
    {
        int index = -1;
        QNetworkReply* reply = nullptr;
        QTimer* timer = nullptr;
        bool timedOut = false;
    };
    void startNext();
    void fetched(Fetch fetch);
    void rewrite(int index, FetchedBoard page);
    void boardDone(int index);
    void finish();

    QNetworkAccessManager& m_network;
    SiteTable m_sites;
    BoardCodepages m_codePages;
    SeenAds* m_seen;
    int m_parallel = 4;
    std::chrono::milliseconds m_fetchLimit { 30000 };
    std::chrono::milliseconds m_parseLimit { 5000 };

    quint64 m_run = 0; // which digest results belong to
    bool m_running = false;
    QString m_title;
    QList<DigestBoard> m_boards;
    QList<BoardOutcome> m_outcomes;
    int m_next = 0;
    QList<Fetch> m_fetches;
    int m_rewriting = 0;
};

} // namespace nivaro
