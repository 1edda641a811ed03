/*
 * Takes a list of boards through fetching and rewriting to one page. start() resets the state,
 * startNext() sends requests while a slot is free, fetched() sorts each reply into a failure or
 * passes it to rewrite(), and boardDone() ends the run once no board is left open. Boards and
 * outcomes share one index, which travels with the request and then with the rewrite. The run
 * number and m_running decide whether a late result still counts. The worker gets copies and
 * touches no member.
 */
#include "digest/SectionDigest.h"

#include "digest/DigestPage.h"
#include "digest/SeenAds.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace nivaro {

namespace {

QString seconds(std::chrono::milliseconds limit)
{
    // Three significant digits without trailing zeros: 30000 ms reads "30" and 2500 ms reads
    // "2.5".
    return QString::number(double(limit.count()) / 1000.0, 'g', 3);
}

} // namespace

int BoardOutcome::newCount() const
{
    int count = 0;
    for (const ShownAd& ad : page.ads)
        count += ad.isNew ? 1 : 0;
    return count;
}

QString outcomeMessage(
    const BoardOutcome& outcome, std::chrono::milliseconds fetchLimit, std::chrono::milliseconds parseLimit)
{
    using S = BoardOutcome::Status;
    switch (outcome.status) {
    case S::Shown:
        return {};
    case S::Waiting:
    case S::Running:
        return QStringLiteral("доска ещё загружается.");
    case S::HttpError:
        return QStringLiteral("доска не открылась: сайт ответил ошибкой %1.").arg(outcome.httpStatus);
    case S::NetworkError:
        // fetched() sets both flags from one error code, so at most one is true; with neither, the
        // general wording below applies.
        if (outcome.refused)
            return QStringLiteral("доска не открылась: сайт отказал в соединении.");
        if (outcome.noHost)
            return QStringLiteral("доска не открылась: такой сайт не найден.");
        return QStringLiteral("доска не открылась: связь с сайтом прервалась.");
    case S::TimedOut:
        return QStringLiteral("доска не ответила за %1 с.").arg(seconds(fetchLimit));
    case S::TooSlow:
        return QStringLiteral("страница доски слишком сложна: обработка заняла больше %1 с.").arg(seconds(parseLimit));
    case S::KeptNothing:
        return QStringLiteral("на странице доски не нашлось объявлений.");
    case S::NotABoard:
        return QStringLiteral("вместо доски пришла другая страница, её нельзя показать в сводке.");
    case S::Stopped:
        return QStringLiteral("загрузка остановлена.");
    }
    return {};
}

SectionDigest::SectionDigest(
    QNetworkAccessManager& network, SiteTable sites, BoardCodepages codePages, SeenAds* seen, QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_sites(std::move(sites))
    , m_codePages(std::move(codePages))
    , m_seen(seen)
{ }

SectionDigest::~SectionDigest()
{
    // Disconnecting comes first because abort() raises finished, which would otherwise run
    // fetched() on an object being destroyed. finish() is not called here, so a digest destroyed
    // midway records nothing as seen.
    for (Fetch& fetch : m_fetches) {
        fetch.reply->disconnect(this);
        fetch.reply->abort();
        fetch.reply->deleteLater();
    }
}

int SectionDigest::doneCount() const
{
    int done = 0;
    for (const BoardOutcome& outcome : m_outcomes)
        done += outcome.isDone() ? 1 : 0;
    return done;
}

void SectionDigest::start(const QString& title, const QList<DigestBoard>& boards)
{
    // A run still going ends completely here, its finished signal included, before the fields
    // below are overwritten; a receiver can still read the old outcomes.
    stop();
    // stop() returns early when idle and leaves the number as it was, so it has to go up here as
    // well.
    ++m_run;
    m_running = true;
    m_title = title;
    m_boards = boards;
    // One outcome per board, each Waiting, so a board's index is valid in both lists from the
    // first request on.
    m_outcomes = QList<BoardOutcome>(boards.size());
    m_next = 0;
    Q_EMIT progress(0, int(m_boards.size()));
    if (m_boards.isEmpty()) {
        // Never synchronously from start(): the caller connects after starting too.
        QTimer::singleShot(0, this, [this, run = m_run] {
            // A stop() or another start() may come before this timer fires; the empty run it was
            // set for is then already over.
            if (run == m_run && m_running)
                finish();
        });
        return;
    }
    startNext();
}

void SectionDigest::startNext()
{
    // With 6 boards and 4 slots, boards 0 to 3 go out at once and m_next stays at 4; the next
    // reply to come in frees the slot for board 4. Checking m_running keeps a call made after the
    // last board, or after a stop, from sending anything.
    while (m_running && m_fetches.size() < m_parallel && m_next < m_boards.size()) {
        const int index = m_next++;
        m_outcomes[index].status = BoardOutcome::Status::Running;
        QNetworkRequest request { QUrl(m_boards[index].address) };
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        Fetch fetch;
        fetch.index = index;
        fetch.reply = m_network.get(request);
        // The reply owns the timer, so deleting the reply is enough to clean up both.
        fetch.timer = new QTimer(fetch.reply);
        fetch.timer->setSingleShot(true);
        QNetworkReply* reply = fetch.reply;
        // The fetch is looked up by its reply, since its position in m_fetches shifts as others
        // are taken out.
        connect(fetch.timer, &QTimer::timeout, this, [this, reply] {
            for (Fetch& f : m_fetches)
                if (f.reply == reply)
                    f.timedOut = true;
            // abort() raises finished at once, so the flag must be set before it: fetched() reads
            // it to tell a timeout from a broken connection.
            reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            for (qsizetype i = 0; i < m_fetches.size(); ++i) {
                if (m_fetches[i].reply == reply) {
                    // The entry leaves the list before fetched() runs, so that startNext() called
                    // from there finds the slot free.
                    fetched(m_fetches.takeAt(i));
                    return;
                }
            }
        });
        // Started once and not restarted as data arrives: the limit covers the whole exchange,
        // redirects included, and a page that trickles in is cut off too.
        fetch.timer->start(m_fetchLimit);
        m_fetches.append(fetch);
    }
}

void SectionDigest::fetched(Fetch fetch)
{
    QNetworkReply* reply = fetch.reply;
    reply->deleteLater();
    fetch.timer->stop();
    BoardOutcome& outcome = m_outcomes[fetch.index];
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    using S = BoardOutcome::Status;
    // The order of the tests matters. An aborted reply also carries an error, and so does a 404,
    // so both are picked out before the general error case. Without any HTTP answer the status is
    // 0 and falls through to NetworkError or the page.
    if (fetch.timedOut) {
        outcome.status = S::TimedOut;
    } else if (status >= 400) {
        outcome.status = S::HttpError;
        outcome.httpStatus = status;
    } else if (reply->error() != QNetworkReply::NoError) {
        outcome.status = S::NetworkError;
        outcome.refused = reply->error() == QNetworkReply::ConnectionRefusedError;
        outcome.noHost = reply->error() == QNetworkReply::HostNotFoundError;
    } else {
        FetchedBoard page;
        page.bytes = reply->readAll();
        page.contentType = reply->rawHeader("Content-Type");
        // The address after any redirects, which may differ from the one in m_boards.
        page.address = reply->url().toString();
        page.caption = m_boards[fetch.index].caption;
        // The board stays Running until its rewrite reports back, yet its slot is already free:
        // m_parallel bounds requests, not rewrites.
        rewrite(fetch.index, std::move(page));
        startNext();
        return;
    }
    boardDone(fetch.index);
    startNext();
}

void SectionDigest::rewrite(int index, FetchedBoard page)
{
    // Read here, on the digest's thread, so the worker never reaches into the store. Without a
    // store the set is empty.
    const QSet<QString> seen
        = m_seen ? m_seen->printsOf(SeenAds::boardKey(m_boards[index].address, m_sites)) : QSet<QString>();
    auto* watcher = new QFutureWatcher<RewrittenBoard>(this);
    // Connected before setFuture(), so that a rewrite that ends quickly cannot finish unnoticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, index, run = m_run] {
        watcher->deleteLater();
        // Must precede any use of the index: after a new start() it would point into another list
        // of boards.
        if (run != m_run || !m_running)
            return;
        BoardOutcome& outcome = m_outcomes[index];
        outcome.page = watcher->result();
        using R = RewrittenBoard::Result;
        using S = BoardOutcome::Status;
        switch (outcome.page.result) {
        case R::Shown:
            outcome.status = S::Shown;
            break;
        case R::KeptNothing:
            outcome.status = S::KeptNothing;
            break;
        case R::TooSlow:
            outcome.status = S::TooSlow;
            break;
        case R::NotABoard:
            outcome.status = S::NotABoard;
            break;
        }
        boardDone(index);
    });
    watcher->setFuture(
        QtConcurrent::run([page = std::move(page), sites = m_sites, codePages = m_codePages, limit = m_parseLimit,
                              seen] { return rewriteBoard(page, sites, codePages, limit, seen); }));
}

void SectionDigest::boardDone(int index)
{
    Q_EMIT boardFinished(index);
    // Counted afresh from the outcomes, as boards finish in any order. Failed boards count as
    // done, so one bad site does not keep the digest from ending.
    const int done = doneCount();
    Q_EMIT progress(done, int(m_boards.size()));
    if (done == m_boards.size())
        finish();
}

void SectionDigest::stop()
{
    if (!m_running)
        return;
    ++m_run; // rewrites still running are no longer waited for
    // The list is emptied and each reply disconnected before abort(), so no aborted request comes
    // back through fetched() and overwrites the Stopped status set below.
    const QList<Fetch> fetches = std::exchange(m_fetches, {});
    for (const Fetch& fetch : fetches) {
        fetch.reply->disconnect(this);
        fetch.reply->abort();
        fetch.reply->deleteLater();
    }
    // Boards already done keep their result, so finish() still records the ones shown before the
    // stop.
    for (BoardOutcome& outcome : m_outcomes)
        if (!outcome.isDone())
            outcome.status = BoardOutcome::Status::Stopped;
    Q_EMIT progress(int(m_boards.size()), int(m_boards.size()));
    finish();
}

void SectionDigest::finish()
{
    // Cleared before finished is emitted, so a receiver may call start() straight away without
    // stop() ending this run a second time.
    m_running = false;
    // What the page shows has now been seen.
    if (m_seen) {
        // Recording waits for the end of the run, so two entries with the same board key do not
        // hide each other's new ads through this digest's own recording.
        for (qsizetype i = 0; i < m_boards.size(); ++i) {
            if (m_outcomes[i].status != BoardOutcome::Status::Shown)
                continue;
            QStringList prints;
            for (const ShownAd& ad : m_outcomes[i].page.ads)
                prints.append(ad.fingerprint);
            m_seen->record(SeenAds::boardKey(m_boards[i].address, m_sites), prints);
        }
        (void)m_seen->save();
    }
    Q_EMIT finished();
}

QString SectionDigest::page() const
{
    return digestPageMarkup(m_title, m_boards, m_outcomes, m_fetchLimit, m_parseLimit);
}

QList<ShownAd> SectionDigest::ads() const
{
    QList<ShownAd> all;
    // Follows the order of the boards, not the order in which they finished.
    for (const BoardOutcome& outcome : m_outcomes)
        if (outcome.status == BoardOutcome::Status::Shown)
            all += outcome.page.ads;
    return all;
}

} // namespace nivaro
