#pragma once

#include "desktop/data/views/message_view_model.h"
#include "desktop/data/views/search_sms_param.h"
#include "store/db/db_error.h"
#include "store/dbitemlist.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThread;

// Runs a message search off the window's thread: each search, and each
// refresh of the rows a search shows, reads on a thread and a database
// connection of its own, so a search that looks through a million messages
// leaves the window answering. A search hands over its first page as soon
// as it is read (the window's view then shows it and reads the later pages
// itself), then counts every row it finds.
//
// Only one search runs: a new one, or Stop, cancels the statement of the
// one before, and nothing of it arrives any more. Nothing here waits for a
// thread but the destructor (the window's end), which stops them first.
// Used on the thread that owns it; its signals arrive there.
class TVBackgroundSearch : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString connectionString; // the window's database, as TVDBConnection gives it
        SQLDialect dialect = SQLDialect::None;
        TVSearchSMSParam param;
        QString order;            // the grid's order columns; empty: newest first
        int pageSize = 0;         // rows per page, as the window's view reads them
        int maxRows = 0;          // most rows a search shows (0: no maximum)
    };

    explicit TVBackgroundSearch(QObject *parent = nullptr);
    ~TVBackgroundSearch() override;

    // Starts a search, stopping whatever runs.
    void Start(const Request &request);
    // Reads the rows of a snapshot of the search's view again (the view as
    // it is shown: the rows read so far); Refreshed follows. Nothing is
    // started while a search or another refresh runs.
    void Refresh(const Request &request, const TVMessageViewModel::Snapshot &rows);
    // Cancels the search and the refresh that run; nothing of them arrives
    // any more.
    void Stop();

    // A search started and neither counted, failed nor stopped yet.
    bool IsSearching() const { return m_search != 0; }
    bool IsRefreshing() const { return m_refresh != 0; }
    // No thread left, stopped ones included.
    bool IsIdle() const { return m_threads.isEmpty(); }

signals:
    // The search's first page.
    void PageRead(const TVMessageViewModel::Snapshot &rows);
    // The search's end: how many rows it finds (nullopt: the count failed).
    void Counted(std::optional<int> count);
    // The search's end when it could not read its first page.
    void Failed(const TVDBError &error);
    // The rows of a refresh, for TVMessageViewModel::Apply. A refresh that
    // fails leaves the rows shown as they are and says nothing.
    void Refreshed(const TVMessageViewModel::Snapshot &rows);
    // The last thread has ended.
    void Idle();

private:
    struct Run;
    // Starts work on a thread of its own; the run's number.
    quint64 Launch(const std::function<void(Run &run)> &work);
    // Delivers on this object's thread, unless the run was stopped meanwhile.
    void Post(const Run &run, std::function<void()> deliver);

    QHash<QThread *, std::shared_ptr<Run>> m_threads;
    quint64 m_lastRun = 0;
    quint64 m_search = 0;  // the search that runs
    quint64 m_refresh = 0; // the refresh that runs
};
