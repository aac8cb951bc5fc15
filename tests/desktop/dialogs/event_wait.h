#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <memory>

// Runs the event loop until done() or the limit; false when it never came.
// The windows under test answer from the event loop (timers, child
// processes, threads handing results back), so a test waits in it.
inline bool ProcessEventsUntil(const std::function<bool()> &done, int limitMs = 60000)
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

// Runs the event loop until every event posted to this thread before the
// call (queued signals and calls, deleteLater, zero-time timers) has been
// handled; false when that took longer than the limit.
inline bool ProcessPostedEvents(int limitMs = 60000)
{
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    return ProcessEventsUntil([&] { return *reached; }, limitMs);
}
