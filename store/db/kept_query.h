#pragma once

#include "store/db/connection_users.h"
#include "store/db/db_statement.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>

// A statement prepared once on a connection and run again with new values:
// the database parses and plans it once rather than on every run, which is
// most of the cost of the send queue's long texts. It is prepared anew when
// the text or the connection changes, or after a run failed. Its connection
// closing drops it (the statement dies with the connection).
class TVKeptQuery {
public:
    // Prepares sql.text forward-only unless it is the one kept, binds
    // sql.values and executes. False with the driver's text in error; the
    // statement is dropped then and prepared again on the next run.
    bool Run(const QSqlDatabase &db, const TVBoundSQL &sql, TVDBError &error);
    // The query of the last successful Run, positioned before its first row.
    QSqlQuery &Query() { return *m_query; }
    // Releases the last run's result, keeping the statement (SQLite holds a
    // read lock while a result is open).
    void Finish();
    void Reset();

private:
    std::optional<QSqlQuery> m_query;
    QString m_text;
    QString m_connection;
    TVConnectionUser m_connectionUser{[this] { Reset(); }};
};
