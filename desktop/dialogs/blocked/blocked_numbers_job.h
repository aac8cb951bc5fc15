#pragma once

#include "desktop/data/progress/progress_job.h"
#include "store/blocked_numbers.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class QWidget;

// Blocks or unblocks a batch of numbers as a progress job: on a connection
// of its own to the window's database, so that ten thousand numbers leave
// the window answering, and in the one transaction of TVBlockedNumbers, so
// that the batch is written whole or not at all. The progress moves with
// each statement; Stop before the commit writes nothing.
class TVBlockedNumbersJob final : public TVBaseProgress {
public:
    // connectionString: the window's database, as TVDBConnection gives it.
    static std::unique_ptr<TVBlockedNumbersJob> Block(const QString &connectionString, const QStringList &numbers);
    static std::unique_ptr<TVBlockedNumbersJob> Unblock(const QString &connectionString,
                                                        const QList<TVBlockedNumbers::Entry> &entries);

    void Run() override;

    // What the batch did, once the job has ended (a database that cannot be
    // opened fails every number). Shared, so that it outlives the job.
    std::shared_ptr<const TVBlockedNumbers::Outcome> GetOutcome() const { return m_outcome; }

    // Runs the job under a progress window over owner (modal to it) and
    // hands the outcome to done, on this thread, once the job's thread has
    // ended; not when context is gone by then.
    static void Start(QWidget *owner, std::unique_ptr<TVBlockedNumbersJob> job, QObject *context,
                      std::function<void(const TVBlockedNumbers::Outcome &)> done);

private:
    TVBlockedNumbersJob(const QString &connectionString, bool block);
    // After Stop: a batch that failed counts as stopped, not failed.
    static void TakeStop(TVBlockedNumbers::Outcome &outcome);

    QString m_connectionString;
    bool m_block;
    QStringList m_numbers;
    QList<TVBlockedNumbers::Entry> m_entries;
    std::shared_ptr<TVBlockedNumbers::Outcome> m_outcome = std::make_shared<TVBlockedNumbers::Outcome>();
};
