#include "sampleboards/SampleBoards.h"

#include "sampleboards/SampleSite.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace nivaro::sample {

namespace {

const std::string LoopbackHost = "127.0.0.1";

// Enough workers for a browser's parallel connections to one host; an idle
// kept-alive connection holds a worker, so keep-alive is short.
constexpr size_t WorkersPerSite = 6;
constexpr time_t KeepAliveSeconds = 2;
constexpr size_t MaxBodyBytes = 1 << 20;

} // namespace

struct SampleBoards::Server {
    httplib::Server http;
    std::unique_ptr<SampleSite> site;
    std::thread thread;
    std::atomic<bool> listenEnded { false };
    std::atomic<bool> stopping { false };
    std::atomic<long long> slowMs { 0 };
    int port = 0;

    void shutDown()
    {
        if (!thread.joinable())
            return;
        stopping = true;
        http.stop();
        thread.join();
    }
    ~Server() { shutDown(); }
};

SampleBoards::SampleBoards() = default;

SampleBoards::~SampleBoards()
{
    for (auto& server : m_servers) {
        if (server)
            server->shutDown();
    }
}

std::unique_ptr<SampleBoards> SampleBoards::start(const SiteTable& configured, int portBase,
                                                  QString* error)
{
    std::unique_ptr<SampleBoards> boards(new SampleBoards);
    boards->m_sites = configured;

    // 1. Take every port first: the pages link to each other's sites, so all
    //    base addresses must be known before the first page is made.
    for (SiteKind kind : AllSiteKinds) {
        auto server = std::make_unique<Server>();
        server->http.new_task_queue = [] { return new httplib::ThreadPool(WorkersPerSite); };
        server->http.set_keep_alive_timeout(KeepAliveSeconds);
        // An answer goes out in several writes (head, body); without this each
        // later write waits for the client's delayed acknowledgement, some
        // 40 ms on loopback, on every request.
        server->http.set_tcp_nodelay(true);
        server->http.set_payload_max_length(MaxBodyBytes);
        // Address reuse only: the library's default also shares the port with
        // any other process that asks (SO_REUSEPORT), and a second run on the
        // same ports would then take half of the requests silently.
        server->http.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        });
        const int wanted = portBase > 0 ? portBase + static_cast<int>(kind) : 0;
        if (wanted > 65535) {
            if (error)
                *error = QStringLiteral("порт %1 вне допустимого диапазона").arg(wanted);
            return nullptr;
        }
        if (wanted > 0) {
            server->port = server->http.bind_to_port(LoopbackHost, wanted) ? wanted : -1;
        } else {
            server->port = server->http.bind_to_any_port(LoopbackHost);
        }
        if (server->port <= 0) {
            if (error) {
                *error = wanted > 0 ? QStringLiteral("порт %1 адреса 127.0.0.1 занят").arg(wanted)
                                    : QStringLiteral("нет свободного порта на адресе 127.0.0.1");
            }
            return nullptr;
        }
        [[maybe_unused]] const bool ok = boards->m_sites.setBaseAddress(
            kind, QStringLiteral("http://127.0.0.1:%1/").arg(server->port));
        Q_ASSERT(ok);
        boards->m_servers[static_cast<int>(kind)] = std::move(server);
    }

    // 2. Make the sites and answer on the taken ports.
    for (SiteKind kind : AllSiteKinds) {
        Server& server = *boards->m_servers[static_cast<int>(kind)];
        server.site = std::make_unique<SampleSite>(kind, boards->m_sites);
        SampleSite* site = server.site.get();
        auto handler = [site, &server](const httplib::Request& req, httplib::Response& res) {
            SiteRequest request;
            request.method = QByteArray::fromStdString(req.method);
            request.target = QByteArray::fromStdString(req.target);
            request.body = QByteArray::fromStdString(req.body);
            request.contentType = QByteArray::fromStdString(req.get_header_value("Content-Type"));
            const SiteResponse answer = site->handle(request);
            res.status = answer.status;
            if (!answer.location.isEmpty())
                res.set_header("Location", answer.location.toStdString());
            const long long slow = server.slowMs;
            if (slow <= 0 || answer.body.size() < 2) {
                res.set_content(answer.body.constData(), static_cast<size_t>(answer.body.size()),
                                answer.contentType.toStdString());
                return;
            }
            // Most of the page now, its end later; a shutdown cuts the wait short.
            const std::string body = answer.body.toStdString();
            res.set_chunked_content_provider(
                answer.contentType.toStdString(),
                [body, slow, &server](size_t offset, httplib::DataSink& sink) {
                    const size_t half = body.size() - body.size() / 8;
                    if (offset == 0)
                        return sink.write(body.data(), half);
                    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(slow);
                    while (std::chrono::steady_clock::now() < until && !server.stopping)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    if (server.stopping)
                        return false;
                    sink.write(body.data() + half, body.size() - half);
                    sink.done();
                    return true;
                });
        };
        server.http.Get(".*", handler);
        server.http.Post(".*", handler);
        server.thread = std::thread([&server] {
            server.http.listen_after_bind();
            server.listenEnded = true;
        });
    }

    // 3. Return once every site is accepting, so that a caller may stop them
    //    at once without racing the listening threads.
    for (auto& server : boards->m_servers) {
        while (!server->http.is_running() && !server->listenEnded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return boards;
}

void SampleBoards::addStartAds()
{
    const QDateTime now = QDateTime::currentDateTime();
    for (const SiteKind kind : AllSiteKinds)
        site(kind).addStartAd(now);
}

SampleSite& SampleBoards::site(SiteKind kind)
{
    return *m_servers[static_cast<int>(kind)]->site;
}

void SampleBoards::setSlowAnswers(SiteKind kind, std::chrono::milliseconds delay)
{
    m_servers[static_cast<int>(kind)]->slowMs = delay.count();
}

void SampleBoards::stop(SiteKind kind)
{
    m_servers[static_cast<int>(kind)]->shutDown();
}

} // namespace nivaro::sample
