/*
 * Keeps time on three kinds of debt, owed answers, a Stop and a layout, with one timer whose look
 * compares each with its limit. A Stop also counts as an owed answer, so takeStop() settles both.
 * The timer ends itself when nothing is owed and no load runs, so each new debt starts it again
 * through watch().
 */
#include "loading/RendererWatchdog.h"

#include <QElapsedTimer>
#include <utility>

namespace nivaro {

RendererWatchdog::RendererWatchdog(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, &RendererWatchdog::check);
}

qint64 RendererWatchdog::now() const
{
    if (m_clock)
        return m_clock();
    static QElapsedTimer steady = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return steady.elapsed();
}

void RendererWatchdog::watch()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void RendererWatchdog::await()
{
    // Only the first debt starts the wait; later ones queue behind it and must not push its start
    // forward.
    if (m_awaited++ == 0)
        m_awaitedSince = now();
    watch();
}

void RendererWatchdog::answered()
{
    if (m_awaited == 0)
        return;
    // The renderer answers in order: the next answer's wait starts now.
    --m_awaited;
    m_awaitedSince = now();
    m_answeredThisLoad = true;
}

void RendererWatchdog::awaitStop()
{
    if (m_stopAwaited)
        return;
    m_stopAwaited = true;
    m_stoppedAt = now();
    await();
}

bool RendererWatchdog::takeStop()
{
    if (!std::exchange(m_stopAwaited, false))
        return false;
    answered();
    return true;
}

quint64 RendererWatchdog::awaitLayout()
{
    m_layoutAwaited = true;
    m_layoutBy = now() + m_answerLimit.count();
    watch();
    // A new number outdates earlier probes: once 2 is handed out, layoutDone(1) changes nothing.
    return ++m_layoutProbe;
}

void RendererWatchdog::layoutDone(quint64 probe)
{
    if (probe != m_layoutProbe || !m_layoutAwaited)
        return;
    m_layoutAwaited = false;
    m_answeredThisLoad = true;
}

void RendererWatchdog::loadBegan()
{
    m_answeredThisLoad = false;
}

void RendererWatchdog::reset()
{
    m_awaited = 0;
    m_layoutAwaited = false;
    m_stopAwaited = false;
    m_timer.stop();
}

void RendererWatchdog::check()
{
    const qint64 t = now();
    const bool silentTooLong = m_awaited > 0 && t - m_awaitedSince > m_answerLimit.count();
    const bool stopUnanswered = m_stopAwaited && t - m_stoppedAt > m_stopLimit.count();
    const bool notLaidOut = m_layoutAwaited && t > m_layoutBy;
    if (silentTooLong || stopUnanswered || notLaidOut) {
        // An unanswered Stop takes precedence when several limits have passed at once.
        const qint64 silent = stopUnanswered ? t - m_stoppedAt
            : silentTooLong                  ? t - m_awaitedSince
                                             : m_answerLimit.count();
        // Cleared before the signal, so that a slot which calls await() or watch() starts afresh
        // and is not wiped afterwards.
        reset();
        Q_EMIT stuck(stopUnanswered, silent);
        return;
    }
    if (m_layoutAwaited)
        return;
    const bool running = m_loadRunning && m_loadRunning();
    // While a load runs the renderer is asked now and then whether it still
    // answers: a page can keep it busy without ever ending its load.
    if (running && m_awaited == 0) {
        // Repeats at each look until await() records the question as owed.
        Q_EMIT pingWanted();
        return;
    }
    if (!running && m_awaited == 0)
        m_timer.stop();
}

} // namespace nivaro
