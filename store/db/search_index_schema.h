#pragma once

#include "store/db/db_connection_string.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The indexes behind the message views: trigram indexes that serve the
// search's "text contains" condition on SMSMESSAGE without reading every
// message, the indexes that count a folder, and those that read a folder in
// order. The schema files create
// them; GatewaySchemaUpgradeSteps adds them to a database made before.
// They are optional: without them the views read and count the plain way.
//
// PostgreSQL: a GIN index with pg_trgm's gin_trgm_ops on SMSMESSAGE, which
// the planner uses for ILIKE '%...%' by itself.
//
// SQLite: an FTS5 table with the trigram tokenizer per message table
// (<TABLE>_SEARCH), holding a copy of SMSMESSAGE under the rowid of its
// row, kept in step by three triggers. The search asks it for the rowids
// whose text holds a term, then checks each row itself.
namespace TVSearchIndexSchema {

// The message tables whose SMSMESSAGE is indexed: INBOX, OUTBOXMASTER.
const QStringList &Tables();

// "<TABLE>_SEARCH", the FTS5 table of a message table (SQLite).
QString SQLiteSearchTable(const QString &table);
// "IX_<TABLE>_SMSMESSAGE_TRGM", the trigram index (PostgreSQL).
QString PostgreSQLIndex(const QString &table);

// Whether the table's index is there whole (on SQLite the FTS5 table and
// its three triggers: a table without them would answer from stale rows).
bool IsPresent(const QSqlDatabase &db, const QString &table);
// The statements that (re)create the table's index and fill it from the
// rows already stored. Run in one transaction.
QStringList CreateStatements(TVDBDriver driver, const QString &table);
// The statements that take the table's index away, for a bulk change of
// the table that fills it anew afterwards (CreateStatements).
QStringList DropStatements(TVDBDriver driver, const QString &table);

// The folder count indexes: INBOX and OUTBOXMASTER by SMSTYPE and
// SMSSTATUS, for the rows that have a key.
bool CountIndexesPresent(const QSqlDatabase &db);
QStringList CountIndexStatements();

// The folder indexes, INBOX by SMSTYPE, SMSCTIMESTAMP newest first and
// INBOXID, OUTBOXMASTER by SMSTYPE, CREATEDDATE newest first and OUTBOXID,
// on SQLite with SMSMESSAGE after them: a folder's messages in the order
// the views show them, without a sort of the messages of one second, and
// their texts for a search to test without reading the rows. Older
// databases have them without the key; the statements make them anew.
bool FolderIndexesPresent(const QSqlDatabase &db);
QStringList FolderIndexStatements(TVDBDriver driver);

} // namespace TVSearchIndexSchema
