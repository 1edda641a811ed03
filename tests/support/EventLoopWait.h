#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Runs the event loop until `done` holds or `ms` pass; whether it holds.
// For tests without QtTest (the window-free ones).
template <typename F>
bool waitFor(F done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
