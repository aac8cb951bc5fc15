#pragma once

#include "store/db/db_error.h"
#include "store/db/db_statement.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariant>

#include <optional>

// The rows of a SELECT for a grid, read into memory a page at a time.
//
// Each page is a statement run of its own (the SELECT with LIMIT and
// OFFSET), read whole and finished before the model hands its rows out.
// A statement left part way through its rows would keep its read snapshot:
// in SQLite's WAL mode every later write on the same connection then fails
// at once with "database is locked" as soon as another program has written,
// and on PostgreSQL another statement in between cuts a streamed result
// short. Rows that others add or remove between two pages may shift a row
// across a page boundary; sort by a unique column last (the key) so that
// every page keeps its rows in the same order.
//
// Cells give the stored value for the display and edit roles (NULL as a
// null QVariant), column headers the field name, as QSqlQueryModel does.
// Only the connection's name is kept: a connection closed meanwhile makes
// the next read fail instead of touching a dead handle. Used on the thread
// that owns the connection.
class TVBrowseModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // What a grid shows before the user scrolls (QSqlQueryModel's fetch).
    static constexpr int DefaultPageSize = 256;

    explicit TVBrowseModel(QObject *parent = nullptr);

    // Runs sql and reads its first pageSize rows (0: every row at once).
    // sql is a SELECT that a LIMIT clause may follow. False (model empty,
    // GetLastError says why) when it fails.
    bool Open(const QSqlDatabase &db, const TVBoundSQL &sql, int pageSize = DefaultPageSize);
    // Reads the statement again from its first page. False (model empty)
    // when that fails or the model was never opened.
    bool Requery();
    // Empties the model and forgets the statement.
    void clear();
    bool IsOpen() const { return m_open; }
    // Reads every row not read yet; false when a page could not be read.
    bool FetchAll();
    // Reads the rows not read yet up to maxRows rows in all, in one
    // statement rather than a page at a time: a page deep down costs as
    // much as reading every row before it. False when the read fails (the
    // rows read before stay).
    bool FetchUpTo(int maxRows);

    // The columns, names without values; empty until a statement ran.
    QSqlRecord record() const { return m_columns; }
    // The names and values of a row; empty for a row the model has not read.
    QSqlRecord record(int row) const;
    const TVDBError &GetLastError() const { return m_lastError; }
    const TVBoundSQL &GetStatement() const { return m_sql; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

private:
    // Rows from offset on, at most limit (0: all); nullopt (error set) when
    // reading fails. The statement is finished either way.
    std::optional<QList<QVariantList>> ReadRows(qsizetype offset, int limit);
    // Reads the first page into the emptied model.
    bool ReadFirstPage();
    QSqlDatabase Database() const;

    QString m_connectionName;
    TVBoundSQL m_sql;
    int m_pageSize = DefaultPageSize;
    bool m_open = false;
    bool m_atEnd = true;
    QSqlRecord m_columns;
    QList<QVariantList> m_rows;
    TVDBError m_lastError;
};
