#pragma once

#include "desktop/data/message_display.h"
#include "store/db/db_connection_string.h"
#include "store/db/db_error.h"
#include "store/db/db_statement.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <optional>

// The rows of a message view (folders, search, outbox queue) for a grid:
// a read-only table model over one SELECT with bound values, read a page at
// a time so that a folder of a million messages shows its first rows at
// once. Cells show the texts of TVMessageDisplay by column name; Qt::EditRole
// gives the raw value.
//
// Each page is read whole and its statement finished before the model hands
// it out: the window's connection serves other views between two pages, and
// on PostgreSQL a statement in between would cut a streamed result short.
// Used on the thread that owns the connection.
class TVMessageViewModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // How the rows are read. pageSize > 0: pages of that many rows through
    // "LIMIT ? OFFSET ?" after the statement, which must then take them and
    // be in a total order. pageSize 0: the whole result in one go. Never
    // more than maxRows rows (0: no maximum).
    struct Fetch {
        int pageSize = 0;
        int maxRows = 0;
    };

    explicit TVMessageViewModel(QObject *parent = nullptr);

    // Reads the first page; false (model empty and closed, GetLastError
    // says why) when the statement fails.
    bool Open(const QSqlDatabase &db, const TVBoundSQL &sql, Fetch fetch);
    void Close();
    bool IsOpen() const { return m_open; }
    // Reads the statement again, as many rows as were there (or one page).
    bool Refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The result's column names in upper case (PostgreSQL gives them folded).
    const QStringList &ColumnNames() const { return m_columns; }
    // -1 when the result has no such column (any case).
    int ColumnIndex(const QString &name) const;
    // The raw value; invalid for a row or column the model does not have.
    QVariant Value(int row, const QString &column) const;
    QVariant Value(int row, int column) const;
    // The text the grid shows in a cell.
    QString DisplayText(int row, int column) const;
    // How many rows the whole statement gives (at most maxRows), counted by
    // the database; nullopt when the count fails or the model is closed.
    std::optional<int> CountAll();

    const TVDBError &GetLastError() const { return m_lastError; }
    const TVBoundSQL &GetStatement() const { return m_sql; }

private:
    // Reads the next page (or everything) into m_rows. Called inside a
    // reset or an insertion by the callers.
    bool ReadMore(QList<QVariantList> &rows);
    QSqlDatabase Database() const;

    QString m_connectionName;
    TVDBDriver m_driver = TVDBDriver::SQLite;
    TVBoundSQL m_sql;
    Fetch m_fetch;
    bool m_open = false;
    bool m_atEnd = true;
    QStringList m_columns;
    QHash<QString, int> m_columnIndex;
    QList<TVMessageDisplay::Handler> m_handlers;
    QList<QVariantList> m_rows;
    TVDBError m_lastError;
};
