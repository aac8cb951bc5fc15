#pragma once

#include <QString>

#include <optional>

// Which QtSql driver a connection uses. Everything driver-specific (date-time
// binding, time-outs, session set-up) switches on this.
enum class TVDBDriver { SQLite, PostgreSQL };

// A parsed database connection string.
//
// The string is a list of Key=Value pairs separated by ';', keys compared
// without regard to case:
//   Driver=QSQLITE;Database=/var/lib/quelvo/quelvo.db
//   Driver=QPSQL;Host=localhost;Port=5432;Database=quelvo;User=quelvo;Password=...
// A value may be enclosed in double quotes to hold ';' or '='; a double quote
// inside such a value is written twice. Optional keys: Schema (PostgreSQL
// search path), ConnectTimeout and CommandTimeout (seconds), which override
// the time-outs the caller passes. An empty string means the embedded SQLite
// database at its default location.
struct TVDBConnectionParams {
    TVDBDriver driver = TVDBDriver::SQLite;
    QString database;
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString schema;
    std::optional<int> connectTimeoutSeconds;
    std::optional<int> commandTimeoutSeconds;

    QString QtDriverName() const;
};

struct TVDBConnectionStringResult {
    std::optional<TVDBConnectionParams> params;
    QString error; // why the string was refused; never contains the password
};

// Where the embedded database lives when the string is empty. The variable
// QUELVO_DB overrides it (handy for a developer's own runs).
QString DefaultSQLiteDatabasePath();

TVDBConnectionStringResult ParseDBConnectionString(const QString &text);

// The string that ParseDBConnectionString reads back as params: every key
// that has a value, each value quoted. It holds the password.
QString FormatDBConnectionString(const TVDBConnectionParams &params);
// The string with its password masked, for log lines and status texts.
QString MaskDBConnectionString(const QString &text);
