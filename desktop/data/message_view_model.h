#pragma once

#include "desktop/data/message_display.h"
#include "desktop/data/view_planner.h"
#include "desktop/data/view_row_reader.h"
#include "desktop/data/view_source.h"
#include "store/db/db_connection_string.h"
#include "store/db/db_error.h"
#include "store/db/db_statement.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <optional>

class QSqlQuery;

// The rows of a message view (folders, search, outbox queue) for a grid:
// a read-only table model, read a page at a time so that a folder of a
// million messages shows its first rows at once. Cells show the texts of
// TVMessageDisplay by column name; Qt::EditRole gives the raw value.
//
// A view given as a TVViewSource is read by position: each page is the rows
// after the last row shown, so rows that arrive or leave meanwhile make no
// row repeat or go missing, and a page deep down costs what the first one
// costs. A plain statement is read whole.
//
// Refresh keeps the rows shown. The database tells, for every page's worth
// of rows shown (and what came in above the first and, when every row was
// shown, below the last), how many rows it holds now and the sum of their
// hashes; only the stretches that differ are read again. The model then
// removes, inserts and changes rows (never a reset), so persistent indexes -
// the grid's selection and current row, a row saved to scroll back to -
// stay on their rows, and rows that came in above appear above them.
//
// Each page is read whole and its statement finished before the model hands
// it out: the window's connection serves other views between two pages, and
// on PostgreSQL a statement in between would cut a streamed result short.
// Used on the thread that owns the connection.
class TVMessageViewModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // How the rows are read: pages of pageSize rows (0: everything at
    // once), never more than maxRows rows (0: no maximum). A plain
    // statement is always read at once.
    struct Fetch {
        int pageSize = 0;
        int maxRows = 0;
    };

    explicit TVMessageViewModel(QObject *parent = nullptr);

    // Reads the first page; false (model empty and closed, GetLastError
    // says why) when the statement fails.
    bool Open(const QSqlDatabase &db, const TVBoundSQL &sql, Fetch fetch);
    bool Open(const QSqlDatabase &db, const TVViewSource &source, Fetch fetch);
    void Close();
    bool IsOpen() const { return m_open; }
    // The view goes on reading on db (the window's connection opened anew),
    // keeping its rows until the next Refresh. False, and nothing changed,
    // when db is of another kind of database: its statements would not fit.
    bool Rebind(const QSqlDatabase &db);
    // Brings the rows shown (at least one page) up to date, as described
    // above. False (rows left as they were, GetLastError says why) when
    // reading fails.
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
    // How many rows the whole view gives (at most maxRows), counted by the
    // database without reading them; nullopt when the count fails or the
    // model is closed.
    std::optional<int> CountAll();

    const TVDBError &GetLastError() const { return m_lastError; }
    // The statement: a plain one as given, a source's first page.
    const TVBoundSQL &GetStatement() const { return m_sql; }
    // Every row of the view, not only those read so far, as another
    // connection reads them again (TVViewRowReader); empty while closed.
    TVViewQuery GetQuery() const;

private:
    struct Row {
        QVariantList values;
        TVViewCursor cursor; // position in the source's order
        qint64 hash = 0;     // of what the row shows (sources only)
    };

    void Reset(const QSqlDatabase &db, Fetch fetch);
    // The rows of a source's stretch, at most limit; nullopt (error set)
    // when reading fails.
    std::optional<QList<Row>> ReadRows(const TVViewBounds &bounds, int limit);
    std::optional<QList<Row>> ReadStatement(const TVBoundSQL &sql, int limit, int keyCount);
    // The source without the parts that have no row now; nullopt (error
    // set) when asking fails.
    std::optional<TVViewSource> LiveSource();
    // Per part of source: whether its indexed rows are the cheaper read of
    // the stretch.
    std::optional<QList<bool>> ChooseIndexedParts(const TVViewSource &source, const TVViewBounds &bounds, int limit);
    bool TakeColumns(const QSqlQuery &query);
    bool RefreshSource();
    // Makes the model's rows [first, end) equal rows, with row-level signals.
    void ApplyRows(qsizetype first, qsizetype end, QList<Row> rows);
    QVariantList IdentityOf(const Row &row) const;
    int Remaining() const;
    QSqlDatabase Database() const;

    QString m_connectionName;
    TVDBDriver m_driver = TVDBDriver::SQLite;
    TVBoundSQL m_sql;
    std::optional<TVViewSource> m_source;
    QList<int> m_cursorColumns; // per sort term: its column in a read row
    Fetch m_fetch;
    bool m_open = false;
    bool m_atEnd = true;
    QStringList m_columns;
    QHash<QString, int> m_columnIndex;
    QList<TVMessageDisplay::Handler> m_handlers;
    QList<Row> m_rows;
    // What the reads learnt about the source, kept until the next Open.
    TVViewPlanner m_planner;
    TVDBError m_lastError;
};
