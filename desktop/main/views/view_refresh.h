#pragma once

// What the window's views offer the heartbeat. The heartbeat decides when
// (a list's stopwatch is pinned, or its data are older than 20 s) and calls
// these; they read on the main thread, on the window's connection, only
// what the grids show (the message views a page at a time).
class TVViewRefresh {
public:
    virtual ~TVViewRefresh() = default;

    // The window's connection has come up (again): the views take the new
    // connection, the SQL dialect is probed on it, and the message folder,
    // contact, group and task views are opened.
    virtual void ConnectionOpened() = 0;
    // The window's connection is gone: the views let go of it (their grids
    // keep the rows they show until the next opening).
    virtual void ConnectionClosed() = 0;

    // The message lists changed: the folder view reads its rows again (so
    // does the search view, when a search is shown). A view that is closed
    // is opened.
    virtual void RefreshMessageLists() = 0;
    // The contact, group or task list changed: that view reads its rows again.
    virtual void RefreshContacts() = 0;
    virtual void RefreshGroups() = 0;
    virtual void RefreshTasks() = 0;

    // Enables or disables, together, the controls that need the database
    // (the explorer, the pages, the new-message, import, new-contact and
    // new-group commands, the search's folder list and button).
    virtual void SetDataControlsEnabled(bool enabled) = 0;
};
