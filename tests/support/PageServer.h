#pragma once

// A board site on the loopback interface for browser tests: every request is
// answered with one saved page, which the test may change between loads.

#include <QString>

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

class PageServer {
public:
    explicit PageServer(std::string page = {})
        : m_page(std::move(page))
    {
        m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            // The browser asks for the site's icon on its own; only pages count.
            if (request.path != "/favicon.ico")
                ++m_requests;
            response.set_header("Cache-Control", "no-store");
            const std::lock_guard lock(m_mutex);
            response.set_content(m_page, "text/html; charset=utf-8");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~PageServer()
    {
        m_server.stop();
        m_thread.join();
    }
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    bool listening() const { return m_port > 0; }
    int requests() const { return m_requests; }
    void setPage(std::string page)
    {
        const std::lock_guard lock(m_mutex);
        m_page = std::move(page);
    }

private:
    std::mutex m_mutex;
    std::string m_page;
    std::atomic<int> m_requests { 0 };
    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
};
