#include "composer/AdSender.h"

#include "composer/PostingHistory.h"
#include "integration/PageDecoding.h"
#include "platform/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace nivaro {

QString describeSendResult(SendResult::Outcome outcome, int httpStatus, QNetworkReply::NetworkError error)
{
    using O = SendResult::Outcome;
    switch (outcome) {
    case O::Sent:
        return QStringLiteral("Отправлено (ответ сервера %1)").arg(httpStatus);
    case O::HttpError:
        // The one refusal that the user's own text causes: the address, which
        // carries the whole ad, is longer than the board takes.
        if (httpStatus == 414)
            return QStringLiteral("Сервер ответил ошибкой 414: объявление слишком длинное для этой доски");
        return QStringLiteral("Сервер ответил ошибкой %1").arg(httpStatus);
    case O::TimedOut:
        return QStringLiteral("Сервер не ответил вовремя");
    case O::Cancelled:
        return QStringLiteral("Отправка отменена");
    case O::NetworkError:
        break;
    }
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Сервер отказал в соединении");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Сервер закрыл соединение, не ответив");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Сервер не найден");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Сервер не ответил вовремя");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("Слишком много перенаправлений");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Сервер перенаправил на небезопасный адрес");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("Ошибка прокси-сервера");
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("Нет связи с сетью");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("Сервер ответил не по протоколу HTTP");
    default:
        return QStringLiteral("Не удалось отправить (ошибка сети %1)").arg(static_cast<int>(error));
    }
}

QString answerPageStart(QByteArrayView bytes, QByteArrayView contentType, qsizetype maxCharacters)
{
    QString text = decodeAnswer(bytes, contentType);
    static const QRegularExpression hidden(
        QStringLiteral("<(script|style|noscript|template)\\b[^>]*>.*?</\\1\\s*>|<!--.*?-->"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    text.remove(hidden);
    text.replace(tag, QStringLiteral(" "));
    return PostingHistory::firstWords(decodeCommonReferences(text), maxCharacters);
}

void probeAddress(QNetworkAccessManager& network, const QUrl& url, QObject* context,
    std::function<void(bool, const QString&)> done, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(timeout.count()));
    QNetworkReply* reply = network.get(request);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status > 0) {
            const QString start = answerPageStart(
                reply->read(64 * 1024), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
            QString text = QStringLiteral("Ответил: %1").arg(status);
            if (!start.isEmpty())
                text += QStringLiteral(", «%1»").arg(start);
            done(status < 400, text);
            return;
        }
        const SendResult::Outcome outcome = reply->error() == QNetworkReply::OperationCanceledError
            ? SendResult::Outcome::TimedOut
            : SendResult::Outcome::NetworkError;
        done(false, describeSendResult(outcome, 0, reply->error()));
    });
}

AdSender::AdSender(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{ }

AdSender::~AdSender()
{
    // Replies are children of the manager; make sure none reports into a
    // half-destroyed sender.
    for (Pending& p : m_pending) {
        if (p.reply)
            p.reply->disconnect(this);
    }
}

namespace {

// What came of a send, in the log's words.
const char* logWord(SendResult::Outcome outcome)
{
    switch (outcome) {
    case SendResult::Outcome::Sent:
        return "sent";
    case SendResult::Outcome::HttpError:
        return "refused";
    case SendResult::Outcome::NetworkError:
        return "no connection";
    case SendResult::Outcome::TimedOut:
        return "timed out";
    case SendResult::Outcome::Cancelled:
        return "cancelled";
    }
    return "";
}

} // namespace

void AdSender::send(const QList<Item>& items)
{
    if (isRunning())
        cancel();
    for (Pending& p : m_pending) {
        if (p.reply)
            p.reply->deleteLater();
        delete p.timer;
    }
    m_items = items;
    m_results = QList<SendResult>(items.size());
    m_pending = QList<Pending>(items.size());
    m_open = static_cast<int>(items.size());
    if (items.isEmpty()) {
        Q_EMIT finished();
        return;
    }
    for (int row = 0; row < items.size(); ++row) {
        QNetworkRequest request(items[row].url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(10);
        request.setRawHeader("Accept", "text/html,application/xhtml+xml,*/*;q=0.8");
        QNetworkReply* reply = m_network->get(request);
        Pending& p = m_pending[row];
        p.reply = reply;
        p.timer = new QTimer(this);
        p.timer->setSingleShot(true);
        connect(p.timer, &QTimer::timeout, this, [this, row] {
            Pending& q = m_pending[row];
            if (q.done || !q.reply)
                return;
            q.timedOut = true;
            q.reply->abort();
        });
        p.timer->start(m_timeout);
        p.clock.start();
        connect(reply, &QNetworkReply::finished, this, [this, row] { onReplyFinished(row); });
    }
}

void AdSender::cancel()
{
    for (Pending& p : m_pending) {
        if (p.done || !p.reply)
            continue;
        // Set before abort(), since the abort leads to onReplyFinished(), which reads the flag.
        // Set afterwards, the result would be taken for a network error.
        p.cancelled = true;
        p.reply->abort();
    }
}

void AdSender::onReplyFinished(int row)
{
    if (row < 0 || row >= m_pending.size())
        return;
    Pending& p = m_pending[row];
    if (p.done || !p.reply)
        return;
    p.done = true;
    if (p.timer)
        p.timer->stop();
    QNetworkReply* reply = p.reply;

    using O = SendResult::Outcome;
    SendResult result;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (p.timedOut)
        result.outcome = O::TimedOut;
    else if (p.cancelled)
        result.outcome = O::Cancelled;
    else if (error == QNetworkReply::NoError && result.httpStatus >= 200 && result.httpStatus < 400)
        result.outcome = O::Sent;
    else if (result.httpStatus >= 400 || (error == QNetworkReply::NoError && result.httpStatus > 0))
        result.outcome = O::HttpError;
    else
        result.outcome = O::NetworkError;
    result.text = describeSendResult(result.outcome, result.httpStatus, error);
    if (result.outcome == O::HttpError) {
        // What the board said of the refusal, in its own first words.
        constexpr qint64 MaxRead = 64 * 1024;
        result.pageStart
            = answerPageStart(reply->read(MaxRead), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
        if (!result.pageStart.isEmpty())
            result.text += QStringLiteral(": «%1»").arg(result.pageStart);
    }
    m_results[row] = result;
    // The board and what came of it: the request's address holds the ad's
    // fields, so only its site is named.
    qCDebug(lcComposer).noquote().nospace()
        << "send to " << m_items[row].url.host() << ":" << m_items[row].url.port(80) << " (board " << m_items[row].key
        << "): " << logWord(result.outcome) << ", HTTP " << result.httpStatus << ", " << p.clock.elapsed() << " ms";
    reply->deleteLater();
    --m_open;

    Q_EMIT itemFinished(row, result);
    if (m_open == 0)
        Q_EMIT finished();
}

} // namespace nivaro
