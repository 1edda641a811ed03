#pragma once

// A web site on the loopback interface for tests, on a free port and on a
// thread of its own, as a real site is elsewhere: a test that waits, or the
// program busy on its interface thread, does not hold up the answers. Every
// request is recorded whole (request line, header lines, body) and answered
// by the test's rules: the answer routed to its exact target, else what the
// responder gives, else the answer every other request gets.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

class LoopbackServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body {};
        // As a board sends it, naming no charset.
        QByteArray contentType = "text/html";
        // Never answered: the connection stays open and silent.
        bool silent = false;
        // The first half of the body goes at once, the rest after this pause,
        // so that a page is seen loading for a while.
        int pauseMs = 0;
        // Header lines of its own, such as "Location: /landing".
        QList<QByteArray> headers {};
        // As a board far away answers: nothing for this long, then the
        // answer at this rate (0: at once, whole).
        int firstByteMs = 0;
        qint64 bytesPerSecond = 0;
        // With a gate: the body's first `gateAt` bytes go at once, the rest
        // once the test opens the gate (never, if it does not).
        std::shared_ptr<std::atomic_bool> gate {};
        qsizetype gateAt = 0;
    };
    // A page whose charset is UTF-8, named in its Content-Type.
    static Answer utf8Page(QByteArray body, int pauseMs = 0)
    {
        return { 200, std::move(body), "text/html; charset=utf-8", false, pauseMs };
    }
    struct Request
    {
        QByteArray line; // "GET /path?query HTTP/1.1"
        QByteArray head; // the header lines after it
        QByteArray body;
        QByteArray target() const { return line.split(' ').value(1); }
    };
    // Gives the answer to a request that has no route; none: the answer for
    // every other request.
    using Responder = std::function<std::optional<Answer>(const Request&)>;

    LoopbackServer()
        : LoopbackServer(Answer())
    { }
    explicit LoopbackServer(Answer answer)
        : m_answer(std::move(answer))
        , m_thread(*this)
    {
        std::future<quint16> port = m_thread.port.get_future();
        m_thread.start();
        m_port = port.get();
    }
    ~LoopbackServer()
    {
        m_thread.quit();
        m_thread.wait();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool listening() const { return m_port != 0; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

    // The answer of every request with no route and none from the responder.
    void setAnswer(Answer answer)
    {
        const std::lock_guard lock(m_mutex);
        m_answer = std::move(answer);
    }
    void route(const QByteArray& target, Answer answer)
    {
        const std::lock_guard lock(m_mutex);
        m_routes.insert(target, std::move(answer));
    }
    void setResponder(Responder responder)
    {
        const std::lock_guard lock(m_mutex);
        m_responder = std::move(responder);
    }

    QList<Request> requests() const
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }
    QList<QByteArray> requestLines() const
    {
        QList<QByteArray> lines;
        for (const Request& request : requests())
            lines.append(request.line);
        return lines;
    }
    // The requests for pages: the browser's own for the site's icon do not count.
    int pageRequests() const { return m_pageRequests; }

private:
    // The listening socket and its connections live on this thread.
    struct Thread final : QThread
    {
        explicit Thread(LoopbackServer& owner)
            : owner(owner)
        { }
        void run() override
        {
            QTcpServer server;
            QHash<QTcpSocket*, QByteArray> buffers;
            QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
                while (QTcpSocket* socket = server.nextPendingConnection()) {
                    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                        [&, socket] { owner.onData(*socket, buffers[socket]); });
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, [&, socket] {
                        buffers.remove(socket);
                        socket->deleteLater();
                    });
                }
            });
            const bool listening = server.listen(QHostAddress::LocalHost, 0);
            port.set_value(listening ? server.serverPort() : 0);
            if (listening)
                exec();
            // The connections still open are the server's children and go with it.
            for (QTcpSocket* socket : server.findChildren<QTcpSocket*>())
                QObject::disconnect(socket, nullptr, nullptr, nullptr);
        }
        LoopbackServer& owner;
        std::promise<quint16> port;
    };

    static qsizetype contentLength(const QByteArray& head)
    {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed().toLongLong();
        }
        return 0;
    }

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
        }
    }

    // Runs on the server's thread.
    void onData(QTcpSocket& socket, QByteArray& buffer)
    {
        buffer += socket.readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        const qsizetype length = contentLength(head);
        if (buffer.size() < end + 4 + length)
            return;
        const qsizetype lineEnd = head.indexOf("\r\n");
        Request request { head.left(lineEnd < 0 ? head.size() : lineEnd),
            lineEnd < 0 ? QByteArray() : head.mid(lineEnd + 2), buffer.mid(end + 4, length) };
        buffer.clear();
        // One request a connection: what else the socket brings is not read.
        QObject::disconnect(&socket, &QTcpSocket::readyRead, nullptr, nullptr);

        Answer answer;
        {
            const std::lock_guard lock(m_mutex);
            m_requests.append(request);
            const auto routed = m_routes.constFind(request.target());
            std::optional<Answer> responded;
            if (routed == m_routes.constEnd() && m_responder)
                responded = m_responder(request);
            answer = routed != m_routes.constEnd() ? *routed : responded ? *responded : m_answer;
        }
        if (!request.target().startsWith("/favicon.ico"))
            ++m_pageRequests;
        if (answer.silent)
            return;

        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status)
            + "\r\nContent-Type: " + answer.contentType + "\r\nContent-Length: "
            + QByteArray::number(answer.body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n";
        for (const QByteArray& line : answer.headers)
            reply += line + "\r\n";
        reply += "\r\n";
        if (answer.gate) {
            socket.write(reply + answer.body.left(answer.gateAt));
            auto* poll = new QTimer(&socket);
            poll->setInterval(10);
            QObject::connect(poll, &QTimer::timeout, &socket,
                [&socket, poll, gate = answer.gate, rest = answer.body.mid(answer.gateAt)] {
                    if (!*gate)
                        return;
                    poll->stop();
                    socket.write(rest);
                    socket.disconnectFromHost();
                });
            poll->start();
            return;
        }
        if (answer.firstByteMs > 0 || answer.bytesPerSecond > 0) {
            sendPaced(socket, reply + answer.body, answer.firstByteMs, answer.bytesPerSecond);
            return;
        }
        const qsizetype half = answer.pauseMs > 0 ? answer.body.size() / 2 : answer.body.size();
        socket.write(reply + answer.body.left(half));
        if (answer.pauseMs <= 0) {
            socket.disconnectFromHost();
            return;
        }
        QTimer::singleShot(answer.pauseMs, &socket, [&socket, rest = answer.body.mid(half)] {
            socket.write(rest);
            socket.disconnectFromHost();
        });
    }

    // Sends `bytes` after `delayMs`, then keeping to `rate` bytes a second
    // from that moment on (whole at once for 0), and closes.
    static void sendPaced(QTcpSocket& socket, QByteArray bytes, int delayMs, qint64 rate)
    {
        auto* pace = new QTimer(&socket);
        pace->setInterval(10);
        auto sent = std::make_shared<qsizetype>(0);
        auto clock = std::make_shared<QElapsedTimer>();
        QObject::connect(pace, &QTimer::timeout, &socket, [&socket, pace, bytes, rate, sent, clock] {
            if (!clock->isValid())
                clock->start();
            const qsizetype due = rate > 0
                ? qsizetype(std::min<qint64>(bytes.size(), rate * (clock->elapsed() + 10) / 1000))
                : bytes.size();
            if (due > *sent) {
                socket.write(bytes.mid(*sent, due - *sent));
                *sent = due;
            }
            if (*sent == bytes.size()) {
                pace->stop();
                socket.disconnectFromHost();
            }
        });
        QTimer::singleShot(delayMs, pace, [pace] { pace->start(); });
    }

    mutable std::mutex m_mutex;
    Answer m_answer;
    QHash<QByteArray, Answer> m_routes;
    Responder m_responder;
    QList<Request> m_requests;
    std::atomic<int> m_pageRequests { 0 };
    quint16 m_port = 0;
    Thread m_thread;
};
