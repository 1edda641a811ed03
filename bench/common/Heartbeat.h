/*
 * Measures how long its thread's event loop was held up between start() and stopMs(), from how
 * late each tick of a repeating timer arrives.
 */
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace nivaro::bench {

// The interface thread's longest stall while it runs: a 10 ms heartbeat's
// largest lag.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 t = m_clock.nsecsElapsed();
            // A tick 35 ms after the last one counts as a 25 ms lag; an early tick gives a
            // negative value and leaves the maximum alone.
            m_longest = std::max(m_longest, t - m_last - 10'000'000);
            m_last = t;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace nivaro::bench
