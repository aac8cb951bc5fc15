#pragma once

#include "core/mailbox/gsmobject.h"
#include "core/mailbox/logeventqueue.h"
#include "core/time_stamp.h"
#include "engine/supervision/serverthread.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

struct TVLogFileWriterOptions {
    // A batch goes to the file when more than this many whole seconds have
    // passed since the last write (so 10 writes about every 11 s).
    int writeAfterSeconds = 10;
    // How often the thread looks at its stopwatch.
    std::chrono::milliseconds checkPeriod{200};
    // The clock the stopwatch reads; tests step a manual one.
    const TVClock *clock = &TVClock::System();
    // When set, gets the line of every event as it is queued (passwords
    // already masked), on the posting thread: the daemon copies its log to
    // standard error this way, at once rather than with the next batch.
    std::function<void(const QString &line)> echo;
    // When set, hears (on the writer's thread) that the file refused a batch
    // (a full disk), with the reason: once when writing starts to fail, and
    // again only after a batch went through in between. The events stay queued.
    std::function<void(const QString &error)> writeFailed;
    // When set, hears (on the writer's thread) that a batch went through:
    // the first one that does, and the first after writeFailed was heard.
    // The first counts because the owner may have found the file unusable
    // before the writer started (a folder that appears in between), and only
    // the writer sees that it takes lines now.
    std::function<void()> writeResumed;
};

// Collects the engine's log events (its own and its devices') and appends
// them to the text log file in batches, so that no other thread waits for
// the disk. The first batch is written at once, later ones about every
// 11 s, and whatever is queued when the writer stops is written then. The
// file is only ever appended to. Events a file could not take stay queued
// for the next batch.
class TVLogFileWriterThread final : public TVServerThread {
public:
    using Options = TVLogFileWriterOptions;

    // Starts running.
    explicit TVLogFileWriterThread(const QString &logFileName, const Options &options = Options());
    TVLogFileWriterThread(const TVLogFileWriterThread &) = delete;
    TVLogFileWriterThread &operator=(const TVLogFileWriterThread &) = delete;
    // Terminates (the final batch is written) and waits for the thread;
    // events the file still refused are freed.
    ~TVLogFileWriterThread() override;

    // Moves every object of the list, in order, to the end of the queue;
    // the list ends empty. Any thread. Passwords in the messages are masked
    // on the way in.
    void AddLogObjects(TVItemList_GSMObject &events);
    void AddLogObject(std::unique_ptr<TVGSMObject> event);

    const QString &GetLogFileName() const { return m_logFileName; }
    // Events waiting for the next batch.
    int GetPendingCount() const { return m_queue.GetCount(); }

protected:
    // The last batch is written on the way out.
    void Execute() override;

private:
    void WriteBatch();

    const QString m_logFileName;
    const Options m_options;
    TVLogEventQueue m_queue;
    // What the last batch met; unknown until one was written. Writer thread only.
    enum class FileState { Unknown, Taking, Refusing };
    FileState m_fileState = FileState::Unknown;
};
