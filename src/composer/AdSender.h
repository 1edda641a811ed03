#pragma once

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QTimer;

namespace nivaro {

// What became of one request.
struct SendResult
{
    enum class Outcome { Sent, HttpError, NetworkError, TimedOut, Cancelled };
    Outcome outcome = Outcome::NetworkError;
    int httpStatus = 0;
    QString text; // in Russian, for the user
    QString pageStart; // HttpError: the first words of the board's answer page

    bool ok() const { return outcome == Outcome::Sent; }
};

// Words for the user for a finished reply.
QString describeSendResult(SendResult::Outcome outcome, int httpStatus, QNetworkReply::NetworkError error);

// The first words a reader sees on an answer page (its title and text,
// scripts and styles left out), at most `maxCharacters`; empty for none.
QString answerPageStart(QByteArrayView bytes, QByteArrayView contentType, qsizetype maxCharacters = 120);

// Asks `url` once, as a browser would, and says in words what answered:
// "Ответил: 200 …" with the page's first words, or why nothing did. `done`
// runs on `context`'s thread, unless `context` is gone first.
void probeAddress(QNetworkAccessManager& network, const QUrl& url, QObject* context,
    std::function<void(bool answered, const QString& text)> done,
    std::chrono::milliseconds timeout = std::chrono::seconds(15));

// Issues the requests of one submit as HTTP GETs, as a browser fetches an
// address: all at once, asynchronously, redirects followed, each with a time
// limit. Reports every request's result and the end of the whole batch.
class AdSender : public QObject
{
    Q_OBJECT
public:
    struct Item
    {
        QString key; // the checklist index
        QString caption; // the board's caption
        QUrl url; // the encoded request address
    };

    explicit AdSender(QObject* parent = nullptr);
    ~AdSender() override;

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // Starts a batch; a batch still running is cancelled first.
    void send(const QList<Item>& items);
    // Aborts every request still open; each reports Cancelled.
    void cancel();

    bool isRunning() const { return m_open > 0; }
    const QList<Item>& items() const { return m_items; }
    const QList<SendResult>& results() const { return m_results; }

Q_SIGNALS:
    void itemFinished(int row, const nivaro::SendResult& result);
    void finished();

private:
    struct Pending
    {
        QPointer<QNetworkReply> reply;
        QTimer* timer = nullptr;
        QElapsedTimer clock; // since the request went out, for the log
        bool timedOut = false;
        bool cancelled = false;
        bool done = false;
    };
    void onReplyFinished(int row);

    QNetworkAccessManager* m_network;
    std::chrono::milliseconds m_timeout { 30000 };
    QList<Item> m_items;
    QList<SendResult> m_results;
    QList<Pending> m_pending;
    int m_open = 0;
};

} // namespace nivaro
