#pragma once

#include "desktop/main/commands/sms_command_rules.h"
#include "store/db/db_error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The database side of the main window's delete and restore commands, free
// of widgets. Each call is one transaction on the given connection (nested
// as a savepoint when the caller holds one): either every row changes or,
// after a failure, none does and the error says why.

// One selected message: its key in the view and its folder.
struct TVSmsRowKey {
    QString smsId;
    int smsType = -1;
};

struct TVChangeResult {
    bool ok = true;
    // Rows the command acted on (rows whose folder it leaves alone are not
    // counted).
    int changed = 0;
    TVDBError error;
};

namespace TVRecordChanges {

// The selected messages paired from two columns of equal length (the
// SMSID and SMSTYPE of the selected rows); a type that is not a number
// leaves its row out.
QList<TVSmsRowKey> PairRows(const QStringList &smsIds, const QStringList &smsTypes);

// Moves or removes each message as the command does for its folder
// (TVSmsCommandRules::ActionFor); a move also marks the message read.
TVChangeResult ApplyToMessages(const QSqlDatabase &db, TVSmsCommandRules::FolderCommand command,
                               const QList<TVSmsRowKey> &rows);

// Removes the contacts (with their group memberships).
TVChangeResult DeleteContacts(const QSqlDatabase &db, const QStringList &contactIds);
// Removes the groups (with their memberships; the contacts stay).
TVChangeResult DeleteGroups(const QSqlDatabase &db, const QStringList &groupIds);
// Removes the task (with its member lists) and its log rows, which refer
// to it by name.
TVChangeResult DeleteTask(const QSqlDatabase &db, const QString &taskId, const QString &taskName);

} // namespace TVRecordChanges
