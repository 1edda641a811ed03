/*
 * Collects each connection's bytes until the headers end, looks the request target up among the
 * answers given to set(), writes one reply and closes. It works through Qt signals, so replies go
 * out only while the owning thread's event loop runs.
 */
#pragma once

// A small HTTP server on the loopback interface, on a free port, answering
// each path with what the test set for it: a page, an error status, or
// nothing at all (the connection stays open and silent).
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

class DigestServer : public QTcpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/html";
        bool silent = false;
    };

    DigestServer()
    {
        // Port 0 lets the system pick a free port, which base() then reads back through
        // serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }
    void set(const QByteArray& path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    int requests = 0;

private:
    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // A request can arrive in pieces; until the blank line is there, the bytes wait in the
        // buffer for the next readyRead.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
        buffer.clear();
        ++requests;
        // "GET /a?b=1 HTTP/1.1" gives "/a?b=1", so a key for set() needs the leading slash and any
        // query.
        const QByteArray target = line.split(' ').value(1);
        const auto it = m_answers.constFind(target);
        if (it != m_answers.constEnd() && it->silent)
            return;
        const Answer answer = it != m_answers.constEnd() ? *it : Answer { 404, "no such page" };
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: "
                      + answer.contentType + "\r\nContent-Length: " + QByteArray::number(answer.body.size())
                      + "\r\nConnection: close\r\n\r\n" + answer.body);
        // Closes only after the pending reply bytes are written.
        socket->disconnectFromHost();
    }
    QHash<QByteArray, Answer> m_answers;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
