#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <functional>

// Runs the event loop until done() or the limit; false when it never came.
// The windows under test answer from the event loop (timers, child
// processes, threads handing results back), so a test waits in it.
inline bool ProcessEventsUntil(const std::function<bool()> &done, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}
