#pragma once

#include "core/cause_log.h"
#include "store/db/db_error.h"

#include <QString>

#include <functional>

// Whether the engine can read its send queue. A queue it cannot read (a
// column renamed, a grant revoked, a statement that ran out of time) stops
// every send and leaves no other trace: the queued messages simply wait.
// So each cause is logged once (KOR-2204) and the end of it once more, and
// while it lasts the engine's status snapshots name it. Engine thread only.
class TVSendQueueReads {
public:
    // answers: whether the database still answers; a failure while it
    // does not is the connection lost, which the engine logs on its own
    // (none: every failure counts).
    explicit TVSendQueueReads(TVCauseLog::Post post, std::function<bool()> answers = {});

    // The step's one look at the Outbox for every device that could send;
    // error: why it failed, or none.
    void Looked(const TVDBError &error);
    // One read of a device's queue (LoadSendCommands); error: the adapter's
    // last error after it.
    void Loaded(const TVDBError &error);

    // What keeps the engine from reading its queue, for its status; empty
    // while it reads it.
    QString GetProblem() const;

    // Whether the error is the queue failing to be read, rather than an
    // empty queue or one recipient the queue refused on the way.
    static bool IsReadFailure(const TVDBError &error);

private:
    // Logs the failure unless the database no longer answers at all.
    void Failed(const TVDBError &error);

    TVCauseLog m_log;
    std::function<bool()> m_answers;
    // The failure logged came from the look: a look that then works clears
    // it. One that came from a read is cleared by a read only, since the
    // look does not run the queue's statement.
    bool m_lookFailed = false;
};
