#pragma once

#include "core/messages/tag_binder.h"
#include "store/db/db_error.h"
#include "store/db/db_statement.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>

// The statements of a task script. A script is either one statement or a
// sequence of statements each between "<#SQL>" and "</#SQL>"; text outside
// the blocks (comments, blank lines) is never executed, and blocks are
// taken as they stand, untrimmed. A "<#SQL>" without a "</#SQL>" after it
// starts no block, so such a script is one statement, markers and all.
QStringList SplitTaskScript(const QString &script);

// A statement whose tags were bound (bound.ok) as one to run.
TVBoundSQL ToBoundSQL(const TVTagBoundSQL &bound);

// Runs one statement of a user's script on query. A statement with values
// is prepared and bound; one without is sent as it stands, so that
// statements the server will not prepare (DDL on some servers) run too.
// False, with the driver's text in error, when it failed; then keep query
// until the transaction has rolled back (PostgreSQL cannot free a prepared
// statement inside an aborted transaction).
bool ExecScriptStatement(QSqlQuery &query, const TVBoundSQL &statement, TVDBError &error);
