#include "composer/AdSender.h"

#include "support/EventLoopWait.h"
#include "support/LoopbackServer.h"
#include "support/ProgramLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace nivaro;
using Outcome = SendResult::Outcome;

namespace {

// A board by path: /redirect... goes on to /landing with its query kept,
// /missing... is not there, /silent... never answers, the rest is sent.
LoopbackServer::Answer boardAnswer(const LoopbackServer::Request& request)
{
    const QByteArray target = request.target();
    if (target.startsWith("/redirect")) {
        const qsizetype query = target.indexOf('?');
        return { 302, {}, "text/html", false, 0,
            { "Location: /landing" + (query < 0 ? QByteArray() : target.mid(query)) } };
    }
    if (target.startsWith("/missing"))
        return { 404 };
    if (target.startsWith("/silent"))
        return { 200, {}, "text/html", true };
    return { 200, "ok" };
}

} // namespace

TEST(AdSender, IssuesEveryRequestAndReportsEach)
{
    LoopbackServer server;
    server.setResponder(boardAnswer);
    ASSERT_TRUE(server.listening());
    const QByteArray base = server.base().toLatin1();
    // A port where nothing listens.
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Its number has to be read before close(), after
    // which serverPort() returns 0.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    AdSender sender;
    int finished = 0;
    QObject::connect(&sender, &AdSender::finished, &sender, [&] { ++finished; });
    // fromEncoded takes the address as already percent-encoded. %C8%E2%E0%ED is not valid UTF-8,
    // so a detour through decoded text could change the bytes checked below.
    sender.send({
        { "0", "ok", QUrl::fromEncoded(base + "cgi-bin/gb_add?name=%C8%E2%E0%ED+%26") },
        { "1", "redirected", QUrl::fromEncoded(base + "redirect?a=1") },
        { "2", "missing", QUrl::fromEncoded(base + "missing") },
        { "3", "refused", QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)) },
    });
    ASSERT_TRUE(waitFor([&] { return finished == 1; }));
    EXPECT_FALSE(sender.isRunning());

    const QList<SendResult>& r = sender.results();
    EXPECT_EQ(r[0].outcome, Outcome::Sent);
    EXPECT_EQ(r[0].httpStatus, 200);
    EXPECT_EQ(r[0].text, QStringLiteral("Отправлено (ответ сервера 200)"));
    // The outcome is judged by the final answer, not by the 302 on the way.
    EXPECT_EQ(r[1].outcome, Outcome::Sent);
    EXPECT_EQ(r[2].outcome, Outcome::HttpError);
    EXPECT_EQ(r[2].text, QStringLiteral("Сервер ответил ошибкой 404"));
    EXPECT_EQ(r[3].outcome, Outcome::NetworkError);
    EXPECT_EQ(r[3].text, QStringLiteral("Сервер отказал в соединении"));

    // The bytes of the query reach the server as they were encoded, and the
    // redirect was followed.
    const QList<QByteArray> lines = server.requestLines();
    EXPECT_TRUE(lines.contains("GET /cgi-bin/gb_add?name=%C8%E2%E0%ED+%26 HTTP/1.1"));
    EXPECT_TRUE(lines.contains("GET /landing?a=1 HTTP/1.1"));
}

// Each send is logged with its board's site and outcome, never the request's
// address, which holds the ad's fields.
TEST(AdSender, TheLogNamesTheSiteAndOutcomeNotTheAd)
{
    LoopbackServer server;
    server.setResponder(boardAnswer);
    ASSERT_TRUE(server.listening());
    ProgramLog log;
    AdSender sender;
    bool finished = false;
    QObject::connect(&sender, &AdSender::finished, &sender, [&] { finished = true; });
    sender.send({ { "7", "ok", QUrl::fromEncoded(server.base().toLatin1() + "cgi-bin/gb_add?name=Ivan+Petrov") } });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    const QUrl base(server.base());
    EXPECT_TRUE(log.text().contains(
        QStringLiteral("nivaro.composer: send to 127.0.0.1:%1 (board 7): sent, HTTP 200").arg(base.port())))
        << log.text().toStdString();
    EXPECT_FALSE(log.text().contains(QStringLiteral("Ivan")));
    EXPECT_FALSE(log.text().contains(QStringLiteral("gb_add")));
}

// A board that finds the address too long gets the reason the user can act
// on; other statuses are named by their number.
TEST(AdSender, AnAdTooLongForTheBoardIsSaidSo)
{
    const struct
    {
        int status;
        const char* text;
    } rows[] = {
        { 414, "Сервер ответил ошибкой 414: объявление слишком длинное для этой доски" },
        { 413, "Сервер ответил ошибкой 413" },
        { 500, "Сервер ответил ошибкой 500" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(describeSendResult(Outcome::HttpError, row.status, QNetworkReply::ProtocolInvalidOperationError),
            QString::fromUtf8(row.text))
            << row.status;
}

TEST(AdSender, ASilentServerTimesOutAndCancelStopsTheRest)
{
    LoopbackServer server;
    server.setResponder(boardAnswer);
    const QByteArray base = server.base().toLatin1();
    AdSender sender;
    sender.setTimeout(std::chrono::milliseconds(300));
    bool finished = false;
    QObject::connect(&sender, &AdSender::finished, &sender, [&] { finished = true; });
    sender.send({ { "0", "silent", QUrl::fromEncoded(base + "silent") } });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(sender.results()[0].outcome, Outcome::TimedOut);
    EXPECT_EQ(sender.results()[0].text, QStringLiteral("Сервер не ответил вовремя"));

    finished = false;
    sender.setTimeout(std::chrono::milliseconds(30000));
    sender.send({ { "0", "silent", QUrl::fromEncoded(base + "silent?1") },
        { "1", "silent", QUrl::fromEncoded(base + "silent?2") } });
    ASSERT_TRUE(waitFor([&] { return server.requestLines().size() >= 3; }));
    sender.cancel();
    ASSERT_TRUE(waitFor([&] { return finished; }, 2000));
    for (const SendResult& r : sender.results())
        EXPECT_EQ(r.outcome, Outcome::Cancelled);
}
