#pragma once

#include "store/db/db_connection_string.h"
#include "store/db/db_error.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <chrono>

class TVDBConnectionSettings;

// The driver of an open (or configured) QSqlDatabase.
TVDBDriver DBDriverOf(const QSqlDatabase &db);

// Time-outs applied to a connection when the connection string does not set
// its own: how long opening may take, and how long one statement may run (or,
// on SQLite, wait for another connection's lock).
struct TVDBTimeouts {
    std::chrono::seconds connect{15};
    std::chrono::seconds command{30};
};

// One named QSqlDatabase connection, opened by and used only on the thread
// that calls Open. Its name is unique per object, so every thread (and every
// short-lived task run) has connections of its own. Closing removes the
// connection from QtSql's registry; adapters that still hold its name then
// fail cleanly instead of touching another thread's connection.
class TVDBConnection {
public:
    TVDBConnection() = default;
    TVDBConnection(const TVDBConnection &) = delete;
    TVDBConnection &operator=(const TVDBConnection &) = delete;
    ~TVDBConnection();

    // purpose names the user in the connection name ("engine", "desktop").
    bool Open(const QString &connectionString, const QString &purpose, const TVDBTimeouts &timeouts = {});
    bool Open(const TVDBConnectionParams &params, const QString &purpose, const TVDBTimeouts &timeouts = {});
    // The string and time-outs of the settings.
    bool Open(const TVDBConnectionSettings &settings, const QString &purpose);
    void Close();
    // Closes, and removes the files beside an SQLite database that were not
    // there when it opened and that nobody holds now (its journal, while
    // empty, and the journal's index): a connection given up at once (a
    // refused claim) leaves nothing behind. Other connections close
    // with Close, since SQLite removes them itself when the last one goes.
    void CloseRemovingWhatItMade();

    bool IsOpen() const;
    // Asks the server: IsOpen stays true after a PostgreSQL server dropped
    // the session, so connection keepers ping before they trust it.
    bool Ping();
    QSqlDatabase Database() const;
    QString GetName() const { return m_name; }
    // The database it is open on, with the time-outs in effect, as a
    // connection string (password included) for a worker thread that needs
    // a connection of its own to the same database; empty while closed.
    QString GetConnectionString() const;
    TVDBDriver GetDriver() const { return m_driver; }
    const TVDBError &GetLastError() const { return m_error; }

private:
    bool ApplySessionSettings(QSqlDatabase &db, const TVDBConnectionParams &params, std::chrono::seconds command);

    QString m_name;
    TVDBDriver m_driver = TVDBDriver::SQLite;
    TVDBError m_error;
    TVDBConnectionParams m_openedWith;
    // The SQLite file this connection counts in TVOpenDatabaseFiles.
    QString m_registeredFile;
    // SQLite: the files beside the database that were not there at Open.
    QStringList m_absentAtOpen;
};
