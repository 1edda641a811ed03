#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace nivaro {

// Watches the browser engine's renderer, which cannot be interrupted: the
// answers it owes (to page reads, write-backs, a page's layout, the end of
// a stopped load), and, while a load runs, whether it answers at all. A
// renderer that gives no answer for the answer limit, or leaves a Stop
// unanswered for the stop limit, is stuck: `stuck` says so, once, and
// nothing is owed any more. One that answers now and then is working on
// its page and is never taken for stuck.
class RendererWatchdog : public QObject
{
    Q_OBJECT
public:
    explicit RendererWatchdog(QObject* parent = nullptr);

    // As long as a plain browser would be left to show a page.
    void setAnswerLimit(std::chrono::milliseconds limit) { m_answerLimit = limit; }
    // The user asked for the Stop.
    void setStopLimit(std::chrono::milliseconds limit) { m_stopLimit = limit; }
    // Whether a load is running now (asked at every look).
    void setLoadRunning(std::function<bool()> running) { m_loadRunning = std::move(running); }
    // Milliseconds of a steady clock; for tests.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    // An answer is owed; one came (the renderer answers in order).
    void await();
    void answered();
    // The end of a stopped load is owed; it came. False when none was owed.
    void awaitStop();
    bool stopAwaited() const { return m_stopAwaited; }
    bool takeStop();
    // The layout of a page revealed as loaded is owed, within the answer
    // limit; the returned probe names it when it comes.
    quint64 awaitLayout();
    void layoutDone(quint64 probe);

    // An answer or a layout is owed.
    bool owesAnswer() const { return m_awaited > 0; }
    bool busy() const { return m_awaited > 0 || m_layoutAwaited; }
    // Whether the renderer answered anything since loadBegan.
    void loadBegan();
    bool answeredSinceLoadBegan() const { return m_answeredThisLoad; }
    // The renderer is gone: nothing is owed.
    void reset();
    // Starts looking now and then (when a load begins).
    void watch();

    // One look, as the watchdog's timer makes it four times a second.
    void check();

Q_SIGNALS:
    // The renderer is stuck: it gave no answer for `silentMs`; `stop` tells
    // an unanswered Stop.
    void stuck(bool stop, qint64 silentMs);
    // A load runs and nothing is owed: ask the renderer something trivial.
    void pingWanted();

private:
    qint64 now() const;

    std::chrono::milliseconds m_answerLimit { 60000 };
    std::chrono::milliseconds m_stopLimit { 4000 };
    std::function<bool()> m_loadRunning;
    std::function<qint64()> m_clock;
    QTimer m_timer;
    int m_awaited = 0;
    qint64 m_awaitedSince = 0;
    bool m_stopAwaited = false;
    qint64 m_stoppedAt = 0;
    bool m_layoutAwaited = false;
    quint64 m_layoutProbe = 0;
    qint64 m_layoutBy = 0;
    bool m_answeredThisLoad = false;
};

} // namespace nivaro
