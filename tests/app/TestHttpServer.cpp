/*
 * Answers each complete request with the configured page, sent in two halves with a pause between.
 * listen() has to succeed before address() gives a usable port, and the answer uses the public
 * fields as they stand when the request arrives.
 */
#include "TestHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

TestHttpServer::TestHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onConnection);
}

bool TestHttpServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString TestHttpServer::address(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void TestHttpServer::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const QByteArray request = socket->peek(socket->bytesAvailable());
            // Peeking leaves a partial request in the buffer, so headers split over several
            // packets are seen whole on a later readyRead.
            if (!request.contains("\r\n\r\n"))
                return;
            socket->readAll();
            // The browser asks for the site's icon on its own once a page has
            // loaded; only the pages asked for count.
            if (!request.startsWith("GET /favicon.ico "))
                ++requests;
            const QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n"
                                    "Connection: close\r\nContent-Length: "
                + QByteArray::number(page.size()) + "\r\n\r\n";
            const qsizetype half = page.size() / 2;
            socket->write(head + page.left(half));
            // The socket is deleted after a disconnect, which can come during the pause; the
            // pointer is then null and the second half is dropped.
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(pauseMs, this, [guarded, rest = page.mid(half)] {
                if (!guarded)
                    return;
                guarded->write(rest);
                guarded->disconnectFromHost();
            });
        });
    }
}
