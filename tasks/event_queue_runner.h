#pragma once

#include "core/settings/dbconnectionsettings.h"
#include "core/time_stamp.h"
#include "store/db/db_connection_string.h"
#include "store/db/db_error.h"
#include "store/event_task_queue.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TVDBConnection;

// A received message the event tasks gave up on, or that holds them up.
struct TVEventTaskTrouble {
    QString inboxId;
    QString number; // its sender, as stored
    int attempts = 0;
    QString reason;
};

// What one pass over the event-task queue did.
struct TVEventTaskPass {
    int done = 0;                 // messages whose marks the pass cleared
    bool noTasks = false;         // no event task was enabled: they were let go
    bool moreWaiting = false;     // more marks may wait right now
    bool failed = false;          // the pass wrote nothing; its messages wait
    bool connectionLost = false;  // it failed because the connection broke
    TVDBError error;              // why it failed
    // What the actions of a pass that went through could not do (a script
    // that failed, a reply not stored), one text per task and kind.
    QStringList actionFailures;
    // Messages given up: the tasks failed on each of them alone again and
    // again, and once more in the transaction in which the message after it
    // went through.
    std::vector<TVEventTaskTrouble> givenUp;
    // A message the tasks failed on `attempts` times: it waits, and is given
    // up when it still fails once a message after it has gone through. Set
    // once for the message.
    std::optional<TVEventTaskTrouble> holdingUp;
};

struct TVEventTaskQueueLimits {
    // Marks taken by one pass, into one transaction: this bounds the memory
    // and the time the gateway's database is held for a pass, never what
    // is kept (the rest waits in the table).
    int batch = 200;
    // A message whose work fails this many times on its own is given up,
    // once the message after it shows the database takes work.
    int attempts = 5;
};

// Works through EVENTTASKQUEUE (TVEventTaskQueue) for the event-task
// thread, one batch a pass, on the thread's connection to the gateway's
// database. In one transaction a pass reads the enabled event tasks (in
// TASKNAME order), runs each over the batch's messages in the order they were
// stored, writes what the tasks write to the gateway's database (TASKLOG
// rows, replies into the Outbox, SQL parts that run there) and clears the
// batch's marks; a pass that cannot finish writes nothing, so its messages
// are neither lost nor acted on twice. An SQL part on a database of its own
// commits on its own: after a failure later in the pass, or a kill, it runs
// again (at least once). With no event task enabled the batch's marks are
// cleared: messages are acted on only by tasks that were on when they came.
//
// A failing batch is tried again at the next pass. When the failure is one
// that passes (the connection broke, a lock wait timed out, the disk is
// full), it does not count against the messages. Otherwise the batch's
// messages are taken one at a time until the failing one is found; when it
// has failed alone `attempts` times, it is tried once more together with
// the message after it, in one transaction: when it fails again while that
// one goes through, it is given up (its mark cleared, nothing of its work
// kept) and reported.
// A failure that hits every message gives up none.
class TVEventTaskQueueRunner {
public:
    using Limits = TVEventTaskQueueLimits;

    explicit TVEventTaskQueueRunner(const TVDBConnectionSettings &database, const Limits &limits = Limits());

    // Where the TASKLOG rows' times come from; must outlive the runner.
    void SetClock(const TVClock &clock) { m_clock = &clock; }

    // One pass on connection: opened by the calling thread on the gateway's
    // database (the settings given at construction name it too).
    TVEventTaskPass RunPass(TVDBConnection &connection);

private:
    struct Outcome {
        bool ok = false;
        bool noTasks = false;
        // The failure came while the tasks worked on the messages (rather
        // than while reading what a pass needs).
        bool duringWork = false;
        TVDBError error;
        QStringList actionFailures;
    };
    struct Suspect {
        TVEventTaskMark mark;
        int attempts = 0;
        QString reason;
        bool announced = false; // holdingUp was reported for it
        // It went through once after the next message did: both were left
        // for a later pass, in their order.
        bool passedAfterNext = false;
    };

    Outcome RunBatch(const QSqlDatabase &db, const std::vector<TVEventTaskMark> &marks);
    void Failed(TVEventTaskPass &pass, TVDBConnection &connection, const TVDBError &error);
    static void Done(TVEventTaskPass &pass, const Outcome &outcome, int marks);
    // The suspect once more; when it fails again while next goes through,
    // it is given up.
    void TryOrGiveUp(TVDBConnection &connection, const TVEventTaskMark &next, TVEventTaskPass &pass);
    TVEventTaskTrouble Describe(const QSqlDatabase &db, const Suspect &suspect) const;

    TVDBConnectionSettings m_database;
    const Limits m_limits;
    const TVClock *m_clock = &TVClock::System();
    // Marks up to this number are taken one at a time: a batch of them failed.
    qint64 m_singleThrough = 0;
    std::optional<Suspect> m_suspect;
};

// Whether a database failure passes by itself (a broken connection, a lock
// wait that timed out, a full disk, the server shutting down) rather than
// saying something about the work that failed.
bool IsPassingFailure(const TVDBError &error, TVDBDriver driver);
