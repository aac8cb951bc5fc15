#pragma once

#include "store/browse_model.h"
#include "store/db/connection_users.h"
#include "tasks/db/dbitemlist_tasklog.h"

#include <QSqlDatabase>
#include <QStringList>

// The rows of one task's log, newest first, as the task editor's log grid
// shows them: the log names tasks by name and mode, so the rows are those
// of the task's name and the mode its type has now. Cells of the columns
// the log grid overrides show their texts (yes/no, modes, timestamps).
// Main thread, on the window's connection; read whole, its statement
// finished before the rows show.
class TVTaskLogModel : public TVBrowseModel {
    Q_OBJECT
public:
    explicit TVTaskLogModel(QObject *parent = nullptr);

    // Reads the rows of the task name and mode; false when the log could
    // not be read (the grid is then empty).
    bool Open(const QSqlDatabase &db, const QString &taskName, int taskMode);
    bool IsActive() const { return m_active; }
    // Reads the same rows again, on the connection as it is now (the window
    // reconnects under new names).
    bool Reopen(const QSqlDatabase &db);

    // The stored value of a field of a row (NULL as an invalid QVariant).
    QVariant RawValue(int row, const QString &field) const;
    // Deletes the rows of the log, in one transaction; false (nothing
    // deleted) when that failed. Reads the rows again either way.
    bool DeleteRows(const QSqlDatabase &db, const QList<int> &rows, QString &error);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Columns also answer their field name (TVFieldNameRole), as grids read them.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TVDBItemList_TaskLog m_texts;
    QSqlDatabase m_db;
    QString m_taskName;
    int m_taskMode = 0;
    bool m_active = false;
    // The connection is about to close: the handle goes (the rows hold no
    // query); the editor's next refresh reads them on the new one.
    TVConnectionUser m_connectionUser{[this] { m_db = QSqlDatabase(); }};
};
