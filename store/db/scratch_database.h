#pragma once

#include <QString>
#include <QStringList>

// Builds throw-away gateway databases from the shipped schema files: a fresh
// SQLite file, or a fresh PostgreSQL schema inside an existing database. The
// tests and the benchmarks use it; the gateway itself never creates tables.
class TVScratchDatabase {
public:
    // The statements of an SQL script: "--" comments dropped, split at ';'.
    static QStringList SplitScript(const QString &script);

    // Creates filePath (which must not exist) and runs the script in it.
    static bool CreateSQLite(const QString &filePath, const QString &schemaFile, QString &error);

    // Connects with connectionString, creates schema `schemaName` and runs
    // the script inside it. The connection string plus ";Schema=<name>" then
    // reaches the new tables.
    static bool CreatePostgreSQLSchema(const QString &connectionString, const QString &schemaName,
                                       const QString &schemaFile, QString &error);
    static bool DropPostgreSQLSchema(const QString &connectionString, const QString &schemaName, QString &error);

    // The gateway's tables, in the order of the schema files.
    static const QStringList &TableNames();
};
