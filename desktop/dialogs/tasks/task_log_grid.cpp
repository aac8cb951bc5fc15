/*
 * A read-only browse model over TASKLOG, limited to one task name and mode. It remembers its
 * connection, name and mode so it can read the same rows again after a reconnect or a delete.
 * Display values go through the task-log item list's text mapping for each field name. DeleteRows
 * removes rows by their TASKLOGID.
 */
#include "desktop/dialogs/tasks/task_log_grid.h"

#include "desktop/data/grid/model_fields.h"
#include "store/db/db_transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

TVTaskLogModel::TVTaskLogModel(QObject *parent) : TVBrowseModel(parent) {}

bool TVTaskLogModel::Open(const QSqlDatabase &db, const QString &taskName, int taskMode)
{
    m_db = db;
    m_taskName = taskName;
    m_taskMode = taskMode;
    return Reopen(db);
}

bool TVTaskLogModel::Reopen(const QSqlDatabase &db)
{
    m_db = db;
    // Watches this connection name, so the stored handle is dropped before that connection closes.
    m_connectionUser.Watch(db.connectionName());
    // The model stays inactive until the new read succeeds; a failed read also clears the rows.
    m_active = false;
    if (!m_db.isValid() || !m_db.isOpen()) {
        clear();
        return false;
    }
    const TVBoundSQL rows{QStringLiteral("SELECT * FROM TASKLOG WHERE TASKNAME=? AND TASKMODE=? ORDER BY TASKTIMESTAMP DESC"),
                          {m_taskName, m_taskMode}};
    if (!TVBrowseModel::Open(m_db, rows, 0)) {
        clear();
        return false;
    }
    m_active = true;
    return m_active;
}

QVariant TVTaskLogModel::RawValue(int row, const QString &field) const
{
    const int column = record().indexOf(field);
    // Out-of-range rows and unknown fields give an invalid QVariant, the same as a NULL value.
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    const QVariant value = TVBrowseModel::data(index(row, column), Qt::DisplayRole);
    return value.isNull() ? QVariant() : value;
}

QVariant TVTaskLogModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = TVBrowseModel::data(index, role);
    // Only display text of valid cells is mapped; other roles keep the value as stored.
    if (role != Qt::DisplayRole || !index.isValid())
        return value;
    if (const std::optional<QString> text = m_texts.DisplayText(record().fieldName(index.column()), value))
        return *text;
    return value;
}

QVariant TVTaskLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == TVFieldNameRole)
        return record().fieldName(section);
    return TVBrowseModel::headerData(section, orientation, role);
}

bool TVTaskLogModel::DeleteRows(const QSqlDatabase &db, const QList<int> &rows, QString &error)
{
    m_db = db;
    QStringList ids;
    for (const int row : rows) {
        // Ids are collected first because Reopen at the end replaces the rows these indices refer
        // to. Rows without an id are skipped.
        const QVariant id = RawValue(row, QStringLiteral("TASKLOGID"));
        if (id.isValid())
            ids << id.toString();
    }
    bool deleted = true;
    if (!ids.isEmpty()) {
        TVDBTransaction scope(m_db);
        deleted = scope.IsActive();
        if (!deleted)
            error = scope.GetError().text;
        QSqlQuery query(m_db);
        if (deleted)
            deleted = query.prepare(QStringLiteral("DELETE FROM TASKLOG WHERE TASKLOGID=?"));
        // One prepared statement is rebound for each id, and the loop stops at the first failed
        // exec.
        for (int i = 0; deleted && i < ids.size(); ++i) {
            query.bindValue(0, ids[i]);
            deleted = query.exec();
        }
        if (deleted && query.lastError().isValid())
            deleted = false;
        // The first error found is kept, in this order: transaction start, then statement, then
        // commit.
        if (!deleted && error.isEmpty())
            error = query.lastError().text();
        query.finish();
        if (deleted)
            deleted = scope.Commit();
        else
            scope.Rollback();
        if (!deleted && error.isEmpty())
            error = scope.GetError().text;
    }
    Reopen(m_db);
    return deleted;
}
