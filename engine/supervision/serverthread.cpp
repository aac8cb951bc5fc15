#include "engine/supervision/serverthread.h"

#include <QDeadlineTimer>

TVServerThread::~TVServerThread()
{
    Terminate();
    WaitFor();
}

void TVServerThread::Terminate()
{
    requestInterruption();
    {
        // Setting the flag under the lock closes the gap between a sleeper's
        // check of the flag and its wait.
        std::lock_guard lock(m_sleepLock);
        m_terminated = true;
    }
    m_sleepWake.notify_all();
    OnWakeAsked();
}

bool TVServerThread::WaitFor(Period limit)
{
    if (limit == Period::max())
        return wait(QDeadlineTimer(QDeadlineTimer::Forever));
    return wait(QDeadlineTimer(limit));
}

void TVServerThread::Wake()
{
    {
        std::lock_guard lock(m_sleepLock);
        m_woken = true;
    }
    m_sleepWake.notify_all();
    OnWakeAsked();
}

bool TVServerThread::Sleep(Period period)
{
    std::unique_lock lock(m_sleepLock);
    m_sleepWake.wait_for(lock, period, [this] { return m_terminated.load() || m_woken; });
    // A wake that came while the body was busy ends this sleep at once: what
    // it announced happened after the body last looked.
    m_woken = false;
    return !m_terminated.load();
}
