#pragma once

#include "store/db/db_connection_string.h"
#include "store/db/db_error.h"

#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <span>

// Additions to the schema that a database created from an older schema file
// lacks: new nullable columns, tables and indexes. Each step is additive and
// idempotent, so a database made from today's schema files, one made from an
// older file and one upgraded before all end up alike, and nothing a peer or
// a stored row relies on changes.
struct TVSchemaUpgradeStep {
    // Names the step in errors and logs ("OUTBOXLOG part references").
    QString name;
    // True when the database already has what the step adds.
    std::function<bool(const QSqlDatabase &)> isPresent;
    // The statements that add it, for the connection's driver.
    std::function<QStringList(TVDBDriver)> statements;
    // A required step's failure makes the connection unusable for the
    // gateway (its code relies on the addition); an optional one (an index
    // that only speeds a search up) is reported and skipped.
    bool required = true;
    // For an optional step: what the gateway does without it, for the
    // reason given when it is skipped.
    QString withoutIt{};
};

struct TVSchemaUpgradeResult {
    bool ok = true;             // every required step is present now
    QStringList applied;        // names of the steps run on this connection
    QStringList skipped;        // optional steps that failed, with the reason
    QStringList skippedSteps;   // their names, in the same order
    TVDBError error;            // why a required step failed
};

// The gateway's own steps, in order.
std::span<const TVSchemaUpgradeStep> GatewaySchemaUpgradeSteps();

// The table in which the engine holding a PostgreSQL schema names itself
// (TVDBClaim); SQLite needs none. Optional: without it a refused engine
// names the holder by its session's application name, which the server
// cuts at 63 bytes.
TVSchemaUpgradeStep EngineClaimStep();

// Runs every missing step, each in a transaction of its own, on the
// connection's thread.
TVSchemaUpgradeResult UpgradeSchema(const QSqlDatabase &db);
TVSchemaUpgradeResult UpgradeSchema(const QSqlDatabase &db, std::span<const TVSchemaUpgradeStep> steps);

// Helpers for isPresent. Call them outside a transaction: on PostgreSQL the
// failed probe of a missing column would abort it.
bool SchemaHasColumn(const QSqlDatabase &db, const QString &table, const QString &column);
bool SchemaHasTable(const QSqlDatabase &db, const QString &table);
