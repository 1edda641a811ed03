#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace nivaro {

// The requests to end that a desktop session, a terminal or a service
// manager sends (SIGTERM, SIGINT, SIGHUP) end the program as its own Quit
// does: the unfinished ad is kept and temporary files are removed. The
// signal only writes a byte to a pipe; `end` runs on the event loop. A second
// request while the first is still being handled ends the process at once.
//
// A write past the file-size limit (SIGXFSZ) fails with EFBIG instead of
// ending the process, so that it is told like a full disk.
class EndSignals : public QObject
{
public:
    // Only one may exist in a process.
    explicit EndSignals(std::function<void()> end, QObject* parent = nullptr);
    ~EndSignals() override;

    bool isValid() const { return m_notifier != nullptr; }
    // Whether an end was asked for. `end` may have run in an event loop of
    // the start (before the application's own loop), where it cannot end it.
    bool requested() const { return m_requested; }

private:
    std::function<void()> m_end;
    bool m_requested = false;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace nivaro
