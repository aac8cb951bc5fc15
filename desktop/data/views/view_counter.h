#pragma once

#include "desktop/data/views/view_row_reader.h"
#include "store/db/db_error.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

class QThread;

#include <functional>
#include <memory>
#include <optional>

// Counts the rows of message views, and reads them, on a thread and a
// database connection of their own, so that counting a million rows never
// holds up the window. Each count or read opens its connection from the
// connection string the window's connection gives at that moment, and the
// answer comes back on the thread that owns the counter. The counter's end
// (the window's) cancels the counts and reads still running and waits for
// their threads, which end with their statements: no thread of it outlives
// the window, nor touches the database registry while the program exits.
class TVViewCounter : public QObject {
    Q_OBJECT
public:
    using ConnectionString = std::function<QString()>;
    using Done = std::function<void(std::optional<int> rows, const TVDBError &error)>;
    // A read on the counter's thread, on a connection opened for it alone.
    using Work = std::function<void(const QSqlDatabase &db, TVDBError &error)>;
    using Finished = std::function<void(const TVDBError &error)>;

    explicit TVViewCounter(ConnectionString connectionString, QObject *parent = nullptr);
    // Cancels what runs and waits for its threads; no answer comes then.
    ~TVViewCounter() override;

    // Counts every row of query (its maxRows included); done gets the count,
    // or nullopt and why. On PostgreSQL the count's statements may take
    // more of the server's parallel workers than the window's do.
    void Count(const TVViewQuery &query, Done done);
    // Runs work on a thread of its own with a connection to the window's
    // database, then finished here with the error work or the connection
    // gave (none when all went well). What work hands back it keeps in
    // what both share.
    void Read(Work work, Finished finished);
    // Counts and reads started by this counter and not yet answered.
    int Running() const { return m_running; }

private:
    struct Run;

    ConnectionString m_connectionString;
    int m_running = 0;
    // The threads started and not yet ended, with the cancel of each.
    QHash<QThread *, std::shared_ptr<Run>> m_threads;
};
