#pragma once

#include "core/settings/connectionstring.h"
#include "store/db/db_connection_string.h"

#include <QList>
#include <QString>

// The fields of the connection dialog and the connection string they make,
// free of widgets. Keys the dialog does not show (Schema, the time-outs)
// are kept as they were written.
struct TVConnectionForm {
    static constexpr int DefaultPostgreSQLPort = 5432;

    TVDBDriver driver = TVDBDriver::SQLite;
    // Empty: the embedded default file.
    QString sqliteFile;
    QString host;
    // 0: none given (the server's default).
    int port = 0;
    QString database;
    QString user;
    QString password;
    QList<TVConnectionStringItem> others;

    // An empty string is SQLite in its default file.
    static TVConnectionForm FromString(const QString &text);
    // "Driver=QSQLITE;Database=<file>" or "Driver=QPSQL;Host=..;Port=..;
    // Database=..;User=..;Password=..", empty fields left out, then the kept
    // keys; values quoted where the string's syntax needs it. SQLite without
    // a file gives the empty string (the default).
    QString ToString() const;

    // The value as the string must hold it: in double quotes (inner quotes
    // doubled) when it has ";", a quote, or blanks at either end.
    static QString QuoteValue(const QString &value);
};
