#pragma once

#include <QMutex>
#include <QString>

#include <atomic>

// What a progress job and its window share: positions, texts and flags. The
// job (on its worker thread) writes everything but the stop request; the
// window (on the GUI thread) reads it on a timer and writes only the stop
// request. Every operation takes the status' lock; text getters return
// copies. No operation clears a flag once set: a status serves one run.
class TVProgressStatus {
public:
    TVProgressStatus() = default;
    TVProgressStatus(const TVProgressStatus &) = delete;
    TVProgressStatus &operator=(const TVProgressStatus &) = delete;

    void SetTitle(const QString &title);
    QString GetTitle() const;
    // Always "Stop".
    QString GetButtonText() const;

    // Text of the current overall step.
    void SetStepText(const QString &text);
    QString GetStepText() const;
    // Progress inside the current sub step, 0 to 100.
    void SetStepPercent(int percent);
    int GetStepPercent() const;

    void SetOverallMax(int max);
    int GetOverallMax() const;
    int GetOverallPosition() const;
    // One step on, unless the position has reached the maximum.
    void NextOverallStep();
    // On to position (never back, never past the maximum): a job whose
    // steps follow how much of its input it has read.
    void SetOverallPosition(int position);

    void SetSubMax(int max);
    int GetSubMax() const;
    int GetSubPosition() const;
    // One sub step on and the step percent back to 0, unless the sub
    // position has reached the sub maximum.
    void NextSubStep();
    // Sub maximum, sub position and step percent 0; the caller sets the sub
    // maximum right after.
    void ResetSub();

    void RequestStop();
    bool GetStopRequested() const;
    // The stop request as the JSON reader and writer poll it.
    const std::atomic<bool> &StopFlag() const { return m_stopRequested; }

    // The job's last action on every path: the window closes only then.
    void SetFinished();
    bool GetFinished() const;
    // Set by a job whose work completed.
    void SetSucceeded();
    bool GetSucceeded() const;

    int GetSubPercent() const;
    int GetOverallPercent() const;
    // "2 of 6 : Read Phonebook from database"
    QString GetOverallText() const;
    QString GetSubText() const;

    // The arithmetic of the two percentages. A maximum of 0 or less (between
    // ResetSub and SetSubMax, or a job that set none) counts as no progress
    // rather than a division by zero.
    //   sub:     truncate(position x 100 / max) + step percent div max
    //   overall: sub percent div max + position x 100 div max
    // At overall position = maximum the overall value passes 100 by the sub
    // share; a bar shows that as full.
    static int SubPercent(int subPosition, int subMax, int stepPercent);
    static int OverallPercent(int subPercent, int overallPosition, int overallMax);

private:
    int SubPercentLocked() const;

    mutable QMutex m_lock;
    int m_stepPercent = 0;
    std::atomic<bool> m_stopRequested{false};
    QString m_stepText;
    QString m_subText; // no job of the gateway sets it
    int m_overallMax = 1;
    int m_overallPosition = 0;
    bool m_finished = false;
    int m_subMax = 1;
    int m_subPosition = 0;
    bool m_succeeded = false;
    QString m_title = QStringLiteral("Progress");
};

// What the progress window shows and decides, from its status.
namespace ProgressWindow {

// "Overall Progress " + the overall text.
QString OverallCaption(const TVProgressStatus &status);
// "Sub Progress " + the sub text.
QString SubCaption(const TVProgressStatus &status);
// The timer closes the window once the job finished or a stop was asked for.
bool ShouldClose(const TVProgressStatus &status);
// Any other close is refused while the job has neither finished nor
// succeeded nor been asked to stop.
bool MayClose(const TVProgressStatus &status);

} // namespace ProgressWindow
