#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// The "please stop" of one thread, with waits that end early when it comes.
// The owner calls Raise from its own thread; the thread's loop sleeps with
// SleepFor instead of a plain sleep, so a stop never waits out a period.
class TVStopSignal {
public:
    void Raise()
    {
        {
            std::lock_guard lock(m_lock);
            m_raised = true;
        }
        m_wake.notify_all();
    }

    bool IsRaised() const
    {
        std::lock_guard lock(m_lock);
        return m_raised;
    }

    // Sleeps for the period or until the signal is raised; true when the
    // whole period passed without it.
    bool SleepFor(std::chrono::milliseconds period)
    {
        std::unique_lock lock(m_lock);
        return !m_wake.wait_for(lock, period, [this] { return m_raised; });
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_raised = false;
};
