#pragma once

// The data views the heartbeat keeps current: the message folder view, the
// contact, group and task lists, the message search and the two blocked
// lists. The explorer, which owns them, implements this; the main window
// hands it to the heartbeat (TVHeartbeat::SetViews). Every call runs on the
// main thread on the window's open connection and swallows its own failures.
class TVHeartbeatViews {
public:
    virtual ~TVHeartbeatViews() = default;

    // The connection is new: open every view (message folders, contacts,
    // groups, tasks, blocked numbers and blocked messages).
    virtual void OpenViews() = 0;
    // Reads the message folder view again.
    virtual void ReloadMessageViews() = 0;
    virtual void RequeryContacts() = 0;
    virtual void RequeryGroups() = 0;
    virtual void RequeryTasks() = 0;
    // Runs the message search again (with the message views).
    virtual void RequerySearch() = 0;
    // The connection just opened: find the SQL dialect for row-limited
    // queries on it.
    virtual void DetectSQLDialect() = 0;
    // Every tick: the outbox queue page, while hidden, keeps its caption.
    virtual void CaptionHiddenQueuePage() = 0;
};
