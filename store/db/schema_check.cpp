#include "store/db/schema_check.h"

#include "store/db/db_connection.h"

#include <QSqlError>
#include <QSqlQuery>

const QStringList &GatewayTables()
{
    static const QStringList tables = {
        QStringLiteral("INBOX"),           QStringLiteral("OUTBOXMASTER"),      QStringLiteral("OUTBOXRECIPIENT"),
        QStringLiteral("OUTBOXLOG"),       QStringLiteral("PHONEBOOK"),         QStringLiteral("CONTACTGROUP"),
        QStringLiteral("CONTACTGROUPMEMBER"), QStringLiteral("SMSSERVICE"),     QStringLiteral("SMSPROFILE"),
        QStringLiteral("TASK"),            QStringLiteral("TASKRECIPIENTLIST"), QStringLiteral("TASKSENDERFILTER"),
        QStringLiteral("TASKDEVICEFILTER"), QStringLiteral("TASKLOG"),          QStringLiteral("SMSBLOCKED"),
    };
    return tables;
}

TVSchemaCheck CheckGatewaySchema(const QSqlDatabase &db)
{
    // Asked of the database itself, so that PostgreSQL's search path and
    // its folding of unquoted names count as they do for the gateway's own
    // queries. Outside a transaction: on PostgreSQL a failed probe would
    // abort it. Table names come from code.
    TVSchemaCheck check;
    for (const QString &table : GatewayTables()) {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)))
            continue;
        if (check.missing.isEmpty()) {
            // The server's first line; PostgreSQL adds the statement with a
            // caret on lines of their own.
            const QSqlError error = query.lastError();
            const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
            check.firstError = text.section(QLatin1Char('\n'), 0, 0).simplified();
        }
        check.missing.append(table);
    }
    return check;
}

QString MissingSchemaReason(const QSqlDatabase &db, const TVSchemaCheck &check)
{
    const bool postgres = DBDriverOf(db) == TVDBDriver::PostgreSQL;
    const QString name = db.databaseName();
    const QString file = postgres ? QStringLiteral("schema/postgresql.sql") : QStringLiteral("schema/sqlite.sql");
    if (check.missing.size() < GatewayTables().size()) {
        // Not the whole file: it would stop at the first table that exists.
        return QStringLiteral("the database %1 lacks the tables %2, or they cannot be read (%3): create the missing "
                              "ones as %4 of the Quelvo sources defines them")
            .arg(name, check.missing.join(QStringLiteral(", ")), check.firstError, file);
    }
    QString command = QStringLiteral("sqlite3 %1 < %2").arg(name, file);
    if (postgres) {
        QString schema;
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT current_schema()")) && query.next())
            schema = query.value(0).toString();
        const QString options = schema.isEmpty() || schema == QStringLiteral("public")
                                    ? QString()
                                    : QStringLiteral("PGOPTIONS='-c search_path=%1' ").arg(schema);
        command = QStringLiteral("%1psql -d %2 -f %3").arg(options, name, file);
    }
    return QStringLiteral("the database %1 has none of the gateway's tables (%2): create them from %3 of the Quelvo "
                          "sources (%4)")
        .arg(name, check.firstError, file, command);
}
