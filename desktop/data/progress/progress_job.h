#pragma once

#include "desktop/data/progress/progress_status.h"

#include <memory>

// A long piece of work of the desktop program (backup, restore, import)
// that runs once on a worker thread while a progress window polls its
// status.
//
// Contract of Run: it checks GetStatus().GetStopRequested() before each of
// its steps and leaves the rest out once a stop is asked for; it calls
// SetSucceeded when its work completed, if its starter reads the outcome;
// and it calls SetFinished as its very last action on every path. Anything
// that needs the user (a file dialog, a message box) happens on the GUI
// thread before the job starts or after it ended, never inside Run.
class TVBaseProgress {
public:
    TVBaseProgress();
    TVBaseProgress(const TVBaseProgress &) = delete;
    TVBaseProgress &operator=(const TVBaseProgress &) = delete;
    virtual ~TVBaseProgress();

    TVProgressStatus &GetStatus() { return *m_status; }
    const TVProgressStatus &GetStatus() const { return *m_status; }

    // Runs on the worker thread.
    virtual void Run() = 0;

private:
    std::unique_ptr<TVProgressStatus> m_status;
};
