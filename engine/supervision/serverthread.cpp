#include "engine/supervision/serverthread.h"

#include <QDeadlineTimer>

#if defined(QUELVO_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// QThread's end and wait() meet inside Qt, which ThreadSanitizer does not
// see: told nothing, it would take everything the body wrote before its end
// and the owner reads after WaitFor for a race.
void AnnounceBodyEnded([[maybe_unused]] const TVServerThread *thread)
{
#if defined(QUELVO_TSAN)
    __tsan_release(const_cast<TVServerThread *>(thread));
#endif
}

void SeeBodyEnded([[maybe_unused]] const TVServerThread *thread)
{
#if defined(QUELVO_TSAN)
    __tsan_acquire(const_cast<TVServerThread *>(thread));
#endif
}

} // namespace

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
    const bool ended = limit == Period::max() ? wait(QDeadlineTimer(QDeadlineTimer::Forever))
                                               : wait(QDeadlineTimer(limit));
    if (ended)
        SeeBodyEnded(this);
    return ended;
}

void TVServerThread::run()
{
    Execute();
    AnnounceBodyEnded(this);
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
