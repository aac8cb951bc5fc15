#pragma once

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Base of the engine's long-running threads. The body (Execute) loops until
// Terminate is called and paces itself with Sleep, which returns at once when
// termination is asked for, so an owner never waits out a whole period.
//
// Lifetime: a subclass starts the thread (Start) as the last step of its
// constructor. Its owner stops it with Terminate, then WaitFor, then deletes
// it; terminating every thread first and waiting afterwards stops many in
// parallel. A subclass whose body uses its own members calls Terminate and
// WaitFor in its destructor too, since by the time this base's destructor
// runs those members are gone.
class TVServerThread : public QThread {
public:
    using Period = std::chrono::milliseconds;

    TVServerThread() = default;
    TVServerThread(const TVServerThread &) = delete;
    TVServerThread &operator=(const TVServerThread &) = delete;
    // Terminates and waits for a body still running.
    ~TVServerThread() override;

    // Asks the body to end and wakes it from Sleep. Not QThread::terminate,
    // which would kill the thread wherever it stands.
    void Terminate();
    bool IsTerminated() const { return m_terminated.load(); }
    // Waits until the body has ended (at once when it never started); false
    // when the limit passed first.
    bool WaitFor(Period limit = Period::max());
    // Ends the body's current (or next) Sleep early, so it looks at once at
    // whatever changed; any thread.
    void Wake();

protected:
    virtual void Execute() = 0;
    void Start() { start(); }
    // Called by Terminate and Wake (on the caller's thread) for a body that
    // waits on something other than Sleep; must not block.
    virtual void OnWakeAsked() {}
    // Waits for the period; returns early once termination was asked for
    // (false) or Wake was called (true, as after the whole period).
    bool Sleep(Period period);

private:
    void run() final;

    std::atomic<bool> m_terminated{false};
    bool m_woken = false;  // under m_sleepLock
    std::mutex m_sleepLock;
    std::condition_variable m_sleepWake;
};
