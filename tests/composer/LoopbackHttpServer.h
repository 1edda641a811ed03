/*
 * Gives tests a real HTTP peer on 127.0.0.1. A connection's bytes gather in its own buffer until a
 * blank line ends a request head; the head's first line is then stored in requestLines and its
 * path picks the reply. It all runs on signals, so the owning thread needs a running event loop
 * before anything is recorded or answered.
 */
#pragma once

// A tiny HTTP server on the loopback interface for tests: it records the
// request line of every request it receives and answers by path:
//   /redirect...  302 to /landing (the query kept)
//   /missing...   404
//   /silent...    never answers
//   anything else 200 with a short page
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class LoopbackHttpServer : public QTcpServer {
public:
    LoopbackHttpServer()
    {
        // Port 0 lets the system pick a free port, which base() reads back.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(serverPort()) + "/"; }
    QList<QByteArray> requestLines;

private:
    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        qsizetype end;
        // A read may hold half a head or several; an unfinished rest waits for the next call.
        while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = buffer.left(end);
            buffer.remove(0, end + 4);
            const QByteArray line = head.left(head.indexOf("\r\n") < 0 ? head.size() : head.indexOf("\r\n"));
            requestLines.append(line);
            const QByteArray target = line.split(' ').value(1);
            if (target.startsWith("/silent"))
                continue;
            QByteArray answer;
            if (target.startsWith("/redirect")) {
                // "/redirect?a=1" leads to "/landing?a=1".
                const qsizetype q = target.indexOf('?');
                answer = "HTTP/1.1 302 Found\r\nLocation: /landing" + (q < 0 ? QByteArray() : target.mid(q))
                    + "\r\nContent-Length: 0\r\n\r\n";
            } else if (target.startsWith("/missing")) {
                answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            } else {
                answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\n\r\nok";
            }
            socket->write(answer);
        }
    }
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
