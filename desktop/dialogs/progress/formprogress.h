#pragma once

#include "desktop/data/progress/progress_thread.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The window of a progress job (backup, restore, import): overall progress
// and a Stop button. Creating it starts the job on its own thread; the
// window reads the job's status every 200 ms and closes itself once the job
// has finished or a stop was asked for. Until then it cannot be closed
// other than by Stop.
//
// Starters show it with open() (window-modal, no nested event loop) and act
// on its finished() signal: read the status, tell the user, then call
// ReleaseWhenDone, which frees the window (and the job) once the job's
// thread has ended, so the GUI thread never waits for a job that is still
// finishing the step it was in when Stop came.
class TFormProgress : public QDialog {
    Q_OBJECT
public:
    TFormProgress(QWidget *owner, std::unique_ptr<TVBaseProgress> job);
    // Asks the job to stop and waits for its thread.
    ~TFormProgress() override;

    TVProgressStatus &GetStatus() { return m_thread->GetStatus(); }
    TVBaseProgress &GetJob() { return m_thread->GetJob(); }
    TVProgressThread &GetThread() { return *m_thread; }
    // Shows or hides the sub-progress row; nothing here turns it on.
    void SetSubProgressVisible(bool visible);
    // The job's thread has ended.
    bool IsJobDone() const { return m_thread->isFinished(); }
    // Frees the window when the job's thread has ended: now, or later.
    void ReleaseWhenDone();

    void RefreshFromStatus();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool MayClose() const;
    void Tick();
    void StopClicked();

    std::unique_ptr<TVProgressThread> m_thread;
    QLabel *m_overallLabel;
    QProgressBar *m_overall;
    QLabel *m_subLabel;
    QProgressBar *m_sub;
    QPushButton *m_stop;
    QTimer *m_timer;
    bool m_subVisible = false;
};
