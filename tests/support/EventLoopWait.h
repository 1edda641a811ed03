#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Runs the event loop until `done` holds or `ms` pass; whether it holds.
// For tests without QtTest (the window-free ones).
template <typename F> bool waitFor(F done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

#include <QEventLoop>
#include <QTimer>

// Runs the event loop as the program does, asleep until an event comes,
// until `done` holds (looked at every few milliseconds) or `ms` pass; whether
// it holds. QTest::qWaitFor sleeps between rounds of events instead, which
// makes every exchange with the browser engine wait its turn.
template <typename F> bool waitAwake(F done, int ms = 10000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setInterval(5);
    QElapsedTimer timer;
    timer.start();
    bool held = false;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        // `done` may run an event loop of its own: no look meanwhile.
        look.stop();
        held = done();
        if (held || timer.elapsed() >= ms)
            loop.quit();
        else
            look.start();
    });
    look.start();
    loop.exec();
    // Not looked at again: `done` may have effects (an answer it recorded).
    return held;
}
