#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

// A small HTTP server on the loopback interface for browser tests. Every
// request is answered with the same page; the second half of the body
// follows after a pause, so that a test sees the page load for a while.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    explicit TestHttpServer(QObject* parent = nullptr);
    [[nodiscard]] bool listen();
    QString address(const QString& path = QStringLiteral("/")) const;

    QByteArray page;
    QByteArray status = "200 OK";
    int pauseMs = 0;
    int requests = 0;

private:
    void onConnection();
    QTcpServer m_server;
};
