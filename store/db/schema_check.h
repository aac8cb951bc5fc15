#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Whether a database holds the gateway's tables at all. The programs never
// create them: a database made without the schema file (an empty SQLite
// file, a new PostgreSQL database) is told apart from one that cannot be
// reached, so that the log says what to load instead of the engine
// connecting and failing on its first query every few seconds.
struct TVSchemaCheck {
    // The gateway's tables the database lacks, or that this login may not
    // read, in the order the schema files create them.
    QStringList missing;
    // What the database said about the first of them.
    QString firstError;
    bool IsComplete() const { return missing.isEmpty(); }
};

// The tables every schema file of the gateway has created. Tables and columns
// added later come with the schema upgrade that runs after this check (a
// database made from an older file gets them then), so they are not looked
// for here.
const QStringList &GatewayTables();

// Looks for each table on the connection's thread.
TVSchemaCheck CheckGatewaySchema(const QSqlDatabase &db);

// The reason for the log when the check found tables missing: which, and the
// schema file to load with the command that loads it.
QString MissingSchemaReason(const QSqlDatabase &db, const TVSchemaCheck &check);
