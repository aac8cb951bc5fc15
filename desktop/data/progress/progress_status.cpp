/*
 * Keeps the shared state of one progress run behind one mutex. The stop request is the exception:
 * it is an atomic that RequestStop, GetStopRequested and StopFlag use without the lock, so the GUI
 * thread's stop never waits on the job. The job's thread calls the setters and the window's timer
 * calls the getters. The percentage getters read positions and maximums under a single lock. The
 * static SubPercent and OverallPercent hold the arithmetic apart from the lock. The ProgressWindow
 * functions turn a status into captions and close decisions.
 */
#include "desktop/data/progress/progress_status.h"

#include <algorithm>

#include <QMutexLocker>

void TVProgressStatus::SetTitle(const QString &title)
{
    QMutexLocker lock(&m_lock);
    m_title = title;
}

QString TVProgressStatus::GetTitle() const
{
    QMutexLocker lock(&m_lock);
    return m_title;
}

QString TVProgressStatus::GetButtonText() const
{
    // A constant, so it takes no lock.
    return QStringLiteral("Stop");
}

void TVProgressStatus::SetStepText(const QString &text)
{
    QMutexLocker lock(&m_lock);
    m_stepText = text;
}

QString TVProgressStatus::GetStepText() const
{
    QMutexLocker lock(&m_lock);
    return m_stepText;
}

void TVProgressStatus::SetStepPercent(int percent)
{
    QMutexLocker lock(&m_lock);
    m_stepPercent = percent;
}

int TVProgressStatus::GetStepPercent() const
{
    QMutexLocker lock(&m_lock);
    return m_stepPercent;
}

void TVProgressStatus::SetOverallMax(int max)
{
    QMutexLocker lock(&m_lock);
    m_overallMax = max;
}

int TVProgressStatus::GetOverallMax() const
{
    QMutexLocker lock(&m_lock);
    return m_overallMax;
}

int TVProgressStatus::GetOverallPosition() const
{
    QMutexLocker lock(&m_lock);
    return m_overallPosition;
}

void TVProgressStatus::SetOverallPosition(int position)
{
    QMutexLocker lock(&m_lock);
    // The position is clamped to the maximum first, then kept only if it is not below the current
    // position. With position 1 and maximum 3, SetOverallPosition(5) gives 3, and a later
    // SetOverallPosition(0) leaves 3.
    m_overallPosition = std::max(m_overallPosition, std::min(position, m_overallMax));
}

void TVProgressStatus::NextOverallStep()
{
    QMutexLocker lock(&m_lock);
    // The position stays at the maximum rather than passing it, so the text never shows more steps
    // than the maximum.
    if (m_overallPosition < m_overallMax)
        ++m_overallPosition;
}

void TVProgressStatus::SetSubMax(int max)
{
    QMutexLocker lock(&m_lock);
    m_subMax = max;
}

int TVProgressStatus::GetSubMax() const
{
    QMutexLocker lock(&m_lock);
    return m_subMax;
}

int TVProgressStatus::GetSubPosition() const
{
    QMutexLocker lock(&m_lock);
    return m_subPosition;
}

void TVProgressStatus::NextSubStep()
{
    QMutexLocker lock(&m_lock);
    if (m_subPosition < m_subMax) {
        ++m_subPosition;
        // The step percent belonged to the sub step just left. Clearing it keeps the new sub step
        // from starting with the old one's share.
        m_stepPercent = 0;
    }
}

void TVProgressStatus::ResetSub()
{
    QMutexLocker lock(&m_lock);
    // A sub maximum of 0 makes SubPercent report 0 until the caller's SetSubMax.
    m_subMax = 0;
    m_subPosition = 0;
    m_stepPercent = 0;
}

void TVProgressStatus::RequestStop()
{
    m_stopRequested.store(true);
}

bool TVProgressStatus::GetStopRequested() const
{
    return m_stopRequested.load();
}

void TVProgressStatus::SetFinished()
{
    QMutexLocker lock(&m_lock);
    m_finished = true;
}

bool TVProgressStatus::GetFinished() const
{
    QMutexLocker lock(&m_lock);
    return m_finished;
}

void TVProgressStatus::SetSucceeded()
{
    QMutexLocker lock(&m_lock);
    m_succeeded = true;
}

bool TVProgressStatus::GetSucceeded() const
{
    QMutexLocker lock(&m_lock);
    return m_succeeded;
}

int TVProgressStatus::SubPercent(int subPosition, int subMax, int stepPercent)
{
    if (subMax <= 0)
        return 0;
    // With position 2, maximum 4 and step percent 50: 200/4 = 50, plus 50/4 = 12 by integer
    // division, gives 62. The step percent counts as one sub step's share of the maximum.
    return static_cast<int>(subPosition * 100.0 / subMax) + stepPercent / subMax;
}

int TVProgressStatus::OverallPercent(int subPercent, int overallPosition, int overallMax)
{
    if (overallMax <= 0)
        return 0;
    // With sub percent 62, position 1 and maximum 3: 62/3 = 20, plus 100/3 = 33, gives 53. Both
    // divisions truncate.
    return subPercent / overallMax + overallPosition * 100 / overallMax;
}

// Expects m_lock to be held. QMutex is not recursive, so this reads the fields directly instead of
// calling the locking getters.
int TVProgressStatus::SubPercentLocked() const
{
    return SubPercent(m_subPosition, m_subMax, m_stepPercent);
}

int TVProgressStatus::GetSubPercent() const
{
    QMutexLocker lock(&m_lock);
    return SubPercentLocked();
}

int TVProgressStatus::GetOverallPercent() const
{
    QMutexLocker lock(&m_lock);
    // The sub and overall values come from the same lock, so a job's update cannot land between
    // the two reads.
    return OverallPercent(SubPercentLocked(), m_overallPosition, m_overallMax);
}

QString TVProgressStatus::GetOverallText() const
{
    QMutexLocker lock(&m_lock);
    // Position and maximum are printed as plain integers, and the step text is appended as given.
    return QStringLiteral("%1 of %2 : %3").arg(m_overallPosition).arg(m_overallMax).arg(m_stepText);
}

QString TVProgressStatus::GetSubText() const
{
    QMutexLocker lock(&m_lock);
    return QStringLiteral("%1 of %2 : %3").arg(m_subPosition).arg(m_subMax).arg(m_subText);
}

namespace ProgressWindow {

QString OverallCaption(const TVProgressStatus &status)
{
    return QStringLiteral("Overall Progress ") + status.GetOverallText();
}

QString SubCaption(const TVProgressStatus &status)
{
    return QStringLiteral("Sub Progress ") + status.GetSubText();
}

bool ShouldClose(const TVProgressStatus &status)
{
    // Each getter locks on its own, so the two flags are read at separate moments. Either one
    // being set is enough.
    return status.GetStopRequested() || status.GetFinished();
}

bool MayClose(const TVProgressStatus &status)
{
    // Unlike ShouldClose, a succeeded flag alone also permits the close.
    return status.GetFinished() || status.GetStopRequested() || status.GetSucceeded();
}

} // namespace ProgressWindow
