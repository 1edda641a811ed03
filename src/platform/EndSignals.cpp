/*
 * Carries SIGTERM, SIGINT and SIGHUP from a signal handler into the Qt event loop. The handler
 * writes one byte into a socket pair, and a notifier on the other end then runs the callback
 * outside signal context. The pair and the request count are globals because a handler receives no
 * object.
 */
#include "platform/EndSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nivaro {

namespace {

int g_pipe[2] = { -1, -1 };
std::atomic<int> g_requests = 0;

constexpr int EndRequests[] = { SIGTERM, SIGINT, SIGHUP };

void onEndRequest(int signal)
{
    // A request that comes again while the first one is not yet handled
    // (the event loop does not run) ends the process as the default would.
    if (g_requests.fetch_add(1) > 0) {
        // The signal stays blocked while its handler runs, so the raised one takes the default
        // action on return.
        std::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

} // namespace

EndSignals::EndSignals(std::function<void()> end, QObject* parent)
    : QObject(parent)
    , m_end(std::move(end))
{
    std::signal(SIGXFSZ, SIG_IGN);
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(g_pipe[0], &byte, 1) != 1)
            return;
        m_notifier->setEnabled(false);
        m_requested = true;
        if (m_end)
            m_end();
    });
    for (const int signal : EndRequests) {
        struct sigaction action = {};
        action.sa_handler = onEndRequest;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

EndSignals::~EndSignals()
{
    // Without a notifier the constructor stopped early, perhaps because another instance owns the
    // pair, which must stay open.
    if (!m_notifier)
        return;
    // The handlers go first, so that none writes to a closed descriptor.
    for (const int signal : EndRequests)
        std::signal(signal, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_requests = 0;
}

} // namespace nivaro
