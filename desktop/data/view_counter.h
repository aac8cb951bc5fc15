#pragma once

#include "desktop/data/view_row_reader.h"
#include "store/db/db_error.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Counts the rows of message views on a thread and a database connection
// of their own, so that counting a million rows never holds up the window.
// Each count opens its connection from the connection string the window's
// connection gives at that moment, and the answer comes back on the thread
// that owns the counter - unless the counter is gone by then. Nothing waits
// for a count: closing the window while one runs lets it finish on its own.
class TVViewCounter : public QObject {
    Q_OBJECT
public:
    using ConnectionString = std::function<QString()>;
    using Done = std::function<void(std::optional<int> rows, const TVDBError &error)>;

    explicit TVViewCounter(ConnectionString connectionString, QObject *parent = nullptr);

    // Counts every row of query (its maxRows included); done gets the count,
    // or nullopt and why.
    void Count(const TVViewQuery &query, Done done);
    // Counts started by this counter and not yet answered.
    int Running() const { return m_running; }

private:
    ConnectionString m_connectionString;
    int m_running = 0;
};
