#pragma once

#include "desktop/data/progress/progress_job.h"

#include <QThread>

#include <memory>

// The worker thread of one progress job: starts at once and runs the job's
// Run once. Destroying it asks the job to stop and waits until Run has
// returned, so a job never outlives its thread; then it frees the job.
class TVProgressThread final : public QThread {
    Q_OBJECT
public:
    explicit TVProgressThread(std::unique_ptr<TVBaseProgress> job, QObject *parent = nullptr);
    TVProgressThread(const TVProgressThread &) = delete;
    TVProgressThread &operator=(const TVProgressThread &) = delete;
    ~TVProgressThread() override;

    TVProgressStatus &GetStatus() { return m_job->GetStatus(); }
    TVBaseProgress &GetJob() { return *m_job; }

protected:
    void run() override;

private:
    std::unique_ptr<TVBaseProgress> m_job;
};
