#pragma once

// A database that refuses one kind of write, to prove that an operation
// whose statement fails in the middle leaves nothing half done.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

// Every `event` ("INSERT", "UPDATE" or "DELETE") on table fails with the text
// "refused by test"; with a condition on the row (OLD. and NEW. columns),
// only the rows that meet it, so that a statement fails midway.
inline void InstallRefusal(const QSqlDatabase &db, bool postgres, const QString &table, const QString &event,
                           const QString &when = {})
{
    const QString name = QStringLiteral("refuse_") + table.toLower() + QLatin1Char('_') + event.toLower();
    QStringList statements;
    if (postgres) {
        statements << QStringLiteral("CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                     "'refused by test'; END $$ LANGUAGE plpgsql")
                          .arg(name)
                   << QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 EXECUTE FUNCTION %1()")
                          .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(when));
    } else {
        statements << QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, 'refused by test'); END")
                          .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN %1").arg(when));
    }
    for (const QString &sql : statements) {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }
}

inline void RemoveRefusal(const QSqlDatabase &db, bool postgres, const QString &table, const QString &event)
{
    const QString name = QStringLiteral("refuse_") + table.toLower() + QLatin1Char('_') + event.toLower();
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(QStringLiteral("DROP TRIGGER ") + name + (postgres ? QStringLiteral(" ON ") + table : QString())))
        << query.lastError().text().toStdString();
    // Its function too, so that the refusal can be installed again.
    if (postgres) {
        EXPECT_TRUE(query.exec(QStringLiteral("DROP FUNCTION ") + name + QStringLiteral("()")))
            << query.lastError().text().toStdString();
    }
}
