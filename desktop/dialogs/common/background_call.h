#pragma once

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

// Work that must not run on the GUI thread (opening a database connection,
// letting a modem search wind down) runs on a thread of its own; done gets
// the result on the receiver's thread, unless the receiver is gone by then.
// Nothing waits for the thread: when the receiver goes first, the thread
// still runs to its end and then frees itself, so closing a window never
// blocks on the work it started.
class TVBackgroundCalls {
public:
    // Calls started and not yet ended, for tests that must see the work done.
    static int Running();
    // Calls started since the program began; tells a test that work went to
    // a thread even when that thread has already ended.
    static int StartedSoFar();

    template <class Result>
    static void Run(QObject *receiver, std::function<Result()> work, std::function<void(const Result &)> done)
    {
        auto result = std::make_shared<Result>();
        Started();
        QThread *thread = QThread::create([result, work = std::move(work)] {
            *result = work();
            Ended();
        });
        if (receiver && done)
            QObject::connect(thread, &QThread::finished, receiver, [result, done = std::move(done)] { done(*result); });
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    }

    // Work without a result and without anyone to tell.
    static void Run(std::function<void()> work)
    {
        Run<bool>(nullptr, [work = std::move(work)] {
            work();
            return true;
        }, {});
    }

private:
    static void Started();
    static void Ended();
};
