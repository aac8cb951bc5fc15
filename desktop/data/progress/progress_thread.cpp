#include "desktop/data/progress/progress_thread.h"

#include <exception>

TVProgressThread::TVProgressThread(std::unique_ptr<TVBaseProgress> job, QObject *parent)
    : QThread(parent), m_job(std::move(job))
{
    start();
}

TVProgressThread::~TVProgressThread()
{
    m_job->GetStatus().RequestStop();
    wait();
}

void TVProgressThread::run()
{
    try {
        m_job->Run();
    } catch (const std::exception &) {
        // Nothing may cross the thread's edge; the job ends unsucceeded.
    } catch (...) {
    }
    // A job that forgot its last step must still let its window close.
    m_job->GetStatus().SetFinished();
}
