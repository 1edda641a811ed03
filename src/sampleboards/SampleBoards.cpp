#include "sampleboards/SampleBoards.h"

#include "sampleboards/SampleSite.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <httplib.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace nivaro::sample {

namespace {

const std::string LoopbackHost = "127.0.0.1";

// Every connection holds a worker while it is open: an idle kept-alive one
// until keep-alive ends, a client that sends its request slowly until it has
// sent it. Workers are made as connections come, up to far more than the few
// that a browser opens to one host, so that a handful of such clients leave
// room for the others. A request's header that stalls longer than the read
// timeout ends the connection.
constexpr size_t MaxWorkersPerSite = 48;
constexpr time_t KeepAliveSeconds = 2;
constexpr time_t ReadTimeoutSeconds = 2;
constexpr size_t MaxBodyBytes = 1 << 20;

// Workers made on demand, up to a limit, kept once made; later connections
// wait for one to come free.
class GrowingPool final : public httplib::TaskQueue
{
public:
    explicit GrowingPool(size_t limit)
        : m_limit(limit)
    { }
    ~GrowingPool() override { shutdown(); }

    void enqueue(std::function<void()> job) override
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (m_jobs.size() > m_idle && m_threads.size() < m_limit)
            m_threads.emplace_back([this] { work(); });
        m_ready.notify_one();
    }

    // Runs what is queued, then ends the workers.
    void shutdown() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
        m_threads.clear();
    }

private:
    void work()
    {
        while (true) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                ++m_idle;
                m_ready.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                --m_idle;
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    const size_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads; // touched by the listening thread only
    size_t m_idle = 0;
    bool m_stopping = false;
};

// A Content-Length of digits that fits in 64 bits, or none. The library reads
// "-1" or a longer number as a body of 2^64 - 1 bytes and waits for it.
bool contentLengthValid(const httplib::Request& req)
{
    if (!req.has_header("Content-Length"))
        return true;
    const std::string value = req.get_header_value("Content-Length");
    if (value.empty())
        return false;
    std::uint64_t length = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (length > (UINT64_MAX - digit) / 10)
            return false;
        length = length * 10 + digit;
    }
    return true;
}

} // namespace

// A client that sends its request a line every second or two, never
// quite reaching the read timeout, holds a worker for as long as it likes,
// and enough of them leave none for anyone else. The library bounds only
// the wait for each line, so the sites' own sockets are looked at here: one
// that has been open for the deadline without its first request's header
// having come in, to a worker or waiting whole on the socket, is ended
// (shut down, which the worker then notices). A connection that has had a
// request taken is left to the library's keep-alive rules.
class SampleBoards::HeaderDeadline
{
public:
    explicit HeaderDeadline(std::set<int> ports)
        : m_ports(std::move(ports))
        , m_thread([this] { run(); })
    { }
    ~HeaderDeadline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // A request's header has come in on the connection from `peerPort` to
    // `localPort`.
    void headerArrived(int localPort, int peerPort)
    {
        std::lock_guard lock(m_mutex);
        m_served.insert({ localPort, peerPort });
    }
    void setDeadline(std::chrono::milliseconds deadline)
    {
        std::lock_guard lock(m_mutex);
        m_deadline = deadline;
    }

private:
    struct Ends
    {
        int local = 0;
        int peer = 0;
        friend bool operator<(const Ends& a, const Ends& b)
        {
            return a.local != b.local ? a.local < b.local : a.peer < b.peer;
        }
        friend bool operator==(const Ends& a, const Ends& b) { return a.local == b.local && a.peer == b.peer; }
    };

    // The ports of a connected TCP socket of ours, or none for any other file.
    static std::optional<Ends> endsOf(int fd)
    {
        sockaddr_in local {};
        sockaddr_in peer {};
        socklen_t localSize = sizeof(local);
        socklen_t peerSize = sizeof(peer);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 || local.sin_family != AF_INET
            || ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
            return std::nullopt;
        return Ends { ntohs(local.sin_port), ntohs(peer.sin_port) };
    }

    // Whether a whole request header waits unread on the socket: a client
    // that sent it at once while every worker was busy is not slow, only
    // queued behind the slow ones.
    static bool headerWaiting(int fd)
    {
        char bytes[16 * 1024];
        const ssize_t got = ::recv(fd, bytes, sizeof(bytes), MSG_PEEK | MSG_DONTWAIT);
        return got > 0 && std::string_view(bytes, size_t(got)).find("\r\n\r\n") != std::string_view::npos;
    }

    void run()
    {
        using Clock = std::chrono::steady_clock;
        struct Seen
        {
            Ends ends;
            Clock::time_point since;
            bool whole = false; // a whole header has been seen waiting on it
        };
        std::map<int, Seen> seen; // by file number
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            m_wake.wait_for(lock, std::chrono::milliseconds(250));
            if (m_stopping)
                break;
            const auto deadline = m_deadline;
            lock.unlock();

            const Clock::time_point now = Clock::now();
            std::map<int, Seen> current;
            std::set<Ends> open;
            if (DIR* fds = ::opendir("/proc/self/fd")) {
                while (const dirent* entry = ::readdir(fds)) {
                    char* end = nullptr;
                    const long fd = std::strtol(entry->d_name, &end, 10);
                    if (end == entry->d_name || *end != '\0' || fd == ::dirfd(fds))
                        continue;
                    const std::optional<Ends> ends = endsOf(int(fd));
                    if (!ends || !m_ports.count(ends->local))
                        continue;
                    open.insert(*ends);
                    const auto before = seen.find(int(fd));
                    const bool same = before != seen.end() && before->second.ends == *ends;
                    // Once a whole header has waited on it, the client is no
                    // slow one, only queued: a worker takes the header later,
                    // and the connection is never ended here.
                    current[int(fd)] = { *ends, same ? before->second.since : now,
                        (same && before->second.whole) || headerWaiting(int(fd)) };
                }
                ::closedir(fds);
            }

            lock.lock();
            for (const auto& [fd, entry] : current) {
                if (now - entry.since < deadline || entry.whole || m_served.count(entry.ends))
                    continue;
                // Still the same connection (a file number is used again at once).
                if (endsOf(fd) == std::optional<Ends>(entry.ends))
                    ::shutdown(fd, SHUT_RDWR);
            }
            seen = std::move(current);
            // Connections gone are forgotten.
            for (auto it = m_served.begin(); it != m_served.end();)
                it = open.count(*it) ? std::next(it) : m_served.erase(it);
        }
    }

    const std::set<int> m_ports;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::set<Ends> m_served;
    std::chrono::milliseconds m_deadline { std::chrono::seconds(3) };
    bool m_stopping = false;
    std::thread m_thread;
};

struct SampleBoards::Server
{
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
    // The sites first: their workers tell the deadline of each request.
    for (auto& server : m_servers) {
        if (server)
            server->shutDown();
    }
    m_headerDeadline.reset();
}

std::unique_ptr<SampleBoards> SampleBoards::start(const SiteTable& configured, int portBase, QString* error)
{
    std::unique_ptr<SampleBoards> boards(new SampleBoards);
    boards->m_sites = configured;

    // 1. Take every port first: the pages link to each other's sites, so all
    //    base addresses must be known before the first page is made.
    for (SiteKind kind : AllSiteKinds) {
        auto server = std::make_unique<Server>();
        server->http.new_task_queue = [] { return new GrowingPool(MaxWorkersPerSite); };
        server->http.set_keep_alive_timeout(KeepAliveSeconds);
        server->http.set_read_timeout(ReadTimeoutSeconds);
        // Before the body is read: a request whose length cannot be read is
        // answered at once.
        SampleBoards* owner = boards.get();
        server->http.set_pre_routing_handler([owner](const httplib::Request& req, httplib::Response& res) {
            if (owner->m_headerDeadline)
                owner->m_headerDeadline->headerArrived(req.local_port, req.remote_port);
            if (contentLengthValid(req))
                return httplib::Server::HandlerResponse::Unhandled;
            res.status = 400;
            res.set_header("Connection", "close");
            res.set_content("Bad Content-Length\n", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        });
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
        [[maybe_unused]] const bool ok
            = boards->m_sites.setBaseAddress(kind, QStringLiteral("http://127.0.0.1:%1/").arg(server->port));
        Q_ASSERT(ok);
        boards->m_servers[static_cast<int>(kind)] = std::move(server);
    }

    // The deadline for a request's header, on every site's connections.
    std::set<int> ports;
    for (const auto& server : boards->m_servers)
        ports.insert(server->port);
    boards->m_headerDeadline = std::make_unique<HeaderDeadline>(std::move(ports));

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
                res.set_content(
                    answer.body.constData(), static_cast<size_t>(answer.body.size()), answer.contentType.toStdString());
                return;
            }
            // Most of the page now, its end later; a shutdown cuts the wait short.
            const std::string body = answer.body.toStdString();
            res.set_chunked_content_provider(
                answer.contentType.toStdString(), [body, slow, &server](size_t offset, httplib::DataSink& sink) {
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

void SampleBoards::setHeaderDeadline(std::chrono::milliseconds deadline)
{
    m_headerDeadline->setDeadline(deadline);
}

void SampleBoards::stop(SiteKind kind)
{
    m_servers[static_cast<int>(kind)]->shutDown();
}

} // namespace nivaro::sample
