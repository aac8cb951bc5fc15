#pragma once

// Words used by the message views (this folder):
//  - window: the rows the model holds, at most windowRows, around the rows
//    the grid shows; the model's other rows are places without values,
//    read again when the grid comes back to them.
//  - part: one folder's share of a view (TVViewPart; for counting, one
//    table's), read in its own order along its index; the database merges
//    the parts' rows into the view's order.
//  - floor: a guess of the first sort term's value by which one part alone
//    fills the page; the other parts are then read only down to it, and the
//    read goes again without it when the page comes out short.
//  - aside count, read aside: the view counted (RequestEnd) or read
//    (RefreshAside, OpenAside, a far move of the window) on the counter's
//    thread and connection (TVViewCounter), so that the window's thread
//    never waits on it; the answer is taken when it comes, or dropped or
//    asked again when the view was reopened or its rows changed meanwhile.
//  - planner: TVViewPlanner, which chooses per part whether a stretch is
//    read in the folder's order or through the table's text index, and
//    guesses the floor.

#include "desktop/data/views/message_display.h"
#include "desktop/data/views/view_counter.h"
#include "desktop/data/views/view_planner.h"
#include "desktop/data/views/view_row_reader.h"
#include "desktop/data/views/view_source.h"
#include "store/db/db_connection_string.h"
#include "store/db/db_error.h"
#include "store/db/db_statement.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QSqlQuery;
class TVRowWindow;

// The rows of a message view (folders, search, outbox queue) for a grid:
// a read-only table model, read a page at a time so that a folder of a
// million messages shows its first rows at once. Cells show the texts of
// TVMessageDisplay by column name; Qt::EditRole gives the raw value.
//
// A view given as a TVViewSource is read by position: each page is the rows
// after the last row read, or before the first, so rows that arrive or
// leave meanwhile make no row repeat or go missing, and a page deep down
// costs what the first one costs. A plain statement is read whole.
//
// The model holds a window of rows, at most windowRows, around the rows
// the grid shows (ShowRows); its other rows are places without values,
// read again when the grid comes back to them. The rows of the model are
// the view's rows from its first one, as far as they were read, so memory
// does not grow with how far the user scrolls. The first and the last
// rows are reached in one step: from the start, and from the end read
// backwards once the view's rows were counted (RequestEnd, on a thread and
// connection of its own when a TVViewCounter is given). Rows that arrived
// or left outside the window since it was read are found when the window
// reaches the view's start or end, and inserted or removed there.
//
// Refresh keeps the window's rows. The database tells, for every page's
// worth of rows of the window (the first also holds what came in between
// the row before the window and its first row; when the window ends the
// view, the last holds what came in below), how many rows it holds now and
// the sum of their hashes; only the stretches that differ are read again.
// The model then removes, inserts and changes rows (never a reset), so
// persistent indexes - the grid's selection and current row, a row saved to
// scroll back to - stay on their rows.
//
// Each page is read whole and its statement finished before the model hands
// it out: the window's connection serves other views between two pages, and
// on PostgreSQL a statement in between would cut a streamed result short.
// Used on the thread that owns the connection.
class TVMessageViewModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // How the rows are read: pages of pageSize rows (0: everything at
    // once), never more than maxRows rows (0: no maximum), at most
    // windowRows held at once (0: a few pages, see DefaultWindow). A plain
    // statement is always read and held whole.
    struct Fetch {
        int pageSize = 0;
        int maxRows = 0;
        int windowRows = 0;
    };
    // The window when none is asked for: this many pages, and never fewer
    // rows than kMinWindowRows.
    static constexpr int kWindowPages = 4;
    static constexpr int kMinWindowRows = 2000;

    struct Row {
        QVariantList values;
        TVViewCursor cursor; // position in the source's order
        qint64 hash = 0;     // of what the row shows (sources only)
    };

    // The rows read and how the model reads on: what a copy of the model on
    // another thread's connection takes and hands back, so that a slow view
    // (a search) is read off the window's thread.
    struct Snapshot {
        TVBoundSQL sql;
        std::optional<TVViewSource> source;
        Fetch fetch;
        QStringList columns;
        QList<Row> rows;
        bool atEnd = true; // nothing follows the rows (or maxRows is reached there)
        // Where the rows stand among the model's: model rows [first,
        // first + rows.size()) of total; the rest as the model keeps them.
        qsizetype first = 0;
        qsizetype total = 0;
        bool atHead = true;
        std::optional<TVViewCursor> beforeWindow;
        bool endKnown = true;
        bool endIsViewEnd = true;
        bool totalCurrent = true;
    };

    explicit TVMessageViewModel(QObject *parent = nullptr);

    // Reads the first page; false (model empty and closed, GetLastError
    // says why) when the statement fails.
    bool Open(const QSqlDatabase &db, const TVBoundSQL &sql, Fetch fetch);
    bool Open(const QSqlDatabase &db, const TVViewSource &source, Fetch fetch);
    void Close();
    bool IsOpen() const { return m_open; }
    // The rows and reading of an open model (an empty snapshot while closed).
    Snapshot GetSnapshot() const;
    // Opens on db with the rows of a snapshot, reading nothing.
    bool Open(const QSqlDatabase &db, const Snapshot &snapshot);
    // Takes the rows of a snapshot that was taken from this model, with no
    // row changed since, and refreshed elsewhere: rows are removed, inserted
    // and changed as Refresh does.
    void Apply(const Snapshot &refreshed);
    // The view goes on reading on db (the window's connection opened anew),
    // keeping its rows until the next Refresh. False, and nothing changed,
    // when db is of another kind of database: its statements would not fit.
    bool Rebind(const QSqlDatabase &db);
    // Brings the window's rows (at least one page) up to date, as described
    // above. False (rows left as they were, GetLastError says why) when
    // reading fails.
    bool Refresh();
    // Refresh, read on the counter's thread and connection when the model
    // has a counter (else here and now): the answer is applied as Apply
    // does when it comes, unless the view was opened or closed meanwhile;
    // when the window's rows changed meanwhile, they are read again. False
    // only when a refresh here fails; a refresh elsewhere that fails leaves
    // the rows as they are (GetLastError says why).
    bool RefreshAside();
    // Open with a source, its first page read on the counter's thread and
    // connection when the model has a counter (else here and now): the rows
    // shown stay until that page is read, and then give way to it as Open
    // does. A read that fails there closes the model (GetLastError says
    // why, after OpenFailed). An Open or Close meanwhile drops the answer.
    bool OpenAside(const QSqlDatabase &db, const TVViewSource &source, Fetch fetch);
    // A read on the counter's thread whose answer is still to come.
    bool IsReadingAside() const { return m_aside.has_value(); }

    // The grid shows the model's rows first to last: the window moves to
    // hold them, a page at a time towards them; far away rows are reached
    // from the view's start or end when that is nearer, and otherwise a
    // page per turn of the event loop, so the window's thread never waits
    // long. With a counter the pages are read on its thread and connection
    // instead, and the window takes them when they are all there. Rows read
    // arrive with dataChanged or rowsInserted.
    void ShowRows(int first, int last);
    // The window is still on its way to the rows last shown: the rest of
    // its reads follow in later turns of the event loop.
    bool IsMoving() const;
    // Whether the model's last row is the view's last row.
    bool IsEndKnown() const;
    // Makes the model's rows as many as the view has, counted by the
    // database, and then emits EndKnown; the rows below the window stay
    // places until shown. With a counter the count runs on its thread and
    // connection, else here. A count that fails leaves the rows as they
    // were (GetLastError says why, after EndFailed).
    void RequestEnd();
    // RequestEnd was asked while the view is reopened by OpenAside: the
    // new order's end follows once it is open.
    bool IsEndWanted() const { return m_endWanted; }
    // The same, counted here and now; false when the count fails.
    bool CountToEnd();
    void SetCounter(TVViewCounter *counter) { m_counter = counter; }
    bool HasCounter() const { return !m_counter.isNull(); }
    // The view's rows counted elsewhere (a search counts what it finds):
    // taken as RequestEnd takes its count, unless the end is known or a
    // count is on its way already.
    void TakeCount(int viewRows);

    // The rows the model holds now: [first, first + count).
    int HeldFirst() const { return static_cast<int>(m_first); }
    int HeldCount() const { return static_cast<int>(m_rows.size()); }
    bool IsHeld(int row) const { return row >= m_first && row < m_first + m_rows.size(); }
    int WindowRows() const;
    // The values of columns in rows of the model, held or not: rows outside
    // the window are read (a page at a time, only the values asked for are
    // kept) from the window's first row backwards and from its last row
    // forwards. A row the view no longer has gives invalid values. nullopt
    // (GetLastError says why) when reading fails.
    std::optional<QList<QVariantList>> ValuesAt(const QList<int> &rows, const QStringList &columns);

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
    // The raw value; invalid for a row or column the model does not hold.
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

signals:
    // The window is about to be dropped for rows elsewhere: its rows become
    // places whose values are read again when shown.
    void WindowMoving();
    // Rows first to last were read and are held now.
    void RowsArrived(int first, int last);
    // RequestEnd has counted the view: the last row is the view's last.
    void EndKnown();
    void EndFailed();
    // OpenAside could not read the view's first page.
    void OpenFailed();
    // The answer of a read on the counter's thread was handled (applied,
    // dropped, or asked again).
    void AsideAnswered();

private:
    // A read on the counter's thread: what it does, and the rows it
    // started from, to tell whether its answer still fits.
    enum class AsideKind { Refresh, Open, Move };
    struct Aside {
        quint64 id = 0;
        AsideKind kind = AsideKind::Refresh;
        Snapshot from;
        QString connection; // the window's connection an Open goes on with
    };
    // work runs on the counter's thread on a model of its own, given the
    // snapshot the read starts from; false (error set) when it fails.
    using AsideWork = std::function<bool(TVMessageViewModel &copy, const QSqlDatabase &db, const Snapshot &from)>;
    void ReadAside(AsideKind kind, AsideWork work);
    void AsideRead(const Aside &aside, const std::optional<Snapshot> &read, const TVDBError &error);
    // Whether the model's rows are still those a read aside started from.
    bool StillAt(const Snapshot &from) const;
    // Takes the rows of a snapshot read from the model's own, wherever its
    // window stands, with row-level signals only.
    void TakePlaced(const Snapshot &placed);
    void Reset(const QSqlDatabase &db, Fetch fetch);
    // Takes where a snapshot's rows stand, its rows taken already.
    void TakeWindow(const Snapshot &snapshot);
    // Whether a read goes in the view's order (m_source) or against it
    // (m_reversed).
    enum class Direction { Forward, Backward };
    // At most limit rows of a stretch of source, in source's order, each
    // part read plainly or through its index as the direction's planner
    // weighs it; nullopt (error set) when reading fails.
    // With an offset, the rows after the stretch's first offset rows.
    std::optional<QList<Row>> ReadRows(const TVViewSource &source, const TVViewBounds &bounds, int limit,
                                       Direction direction, int offset = 0);
    // At most limit rows after the row at (from the start without one),
    // and before it, nearest last, both in the view's order.
    std::optional<QList<Row>> ReadAfter(const std::optional<TVViewCursor> &at, int limit);
    std::optional<QList<Row>> ReadBefore(const std::optional<TVViewCursor> &at, int limit);
    std::optional<QList<Row>> ReadStatement(const TVBoundSQL &sql, int limit, int keyCount);
    bool TakeColumns(const QSqlQuery &query);
    void SetColumns(const QStringList &names);
    bool RefreshSource();
    // Makes the held rows [first, end) equal rows, with row-level signals.
    void ApplyRows(qsizetype first, qsizetype end, QList<Row> rows);
    QVariantList IdentityOf(const Row &row) const;
    QSqlDatabase Database() const;

    qsizetype Page() const;
    qsizetype WindowEnd() const { return m_first + m_rows.size(); }
    // Rows the view may still give below the window's last row.
    qsizetype RoomBelow() const;
    // Where the window stands, for choosing its next read and what it keeps.
    TVRowWindow Geometry() const;
    // One step of ShowRows towards m_target; true when more are due.
    bool StepTowardsTarget();
    // With a counter: the steps to m_target taken on its thread; false.
    bool MoveAside();
    // Steps until the target is reached or the window's thread is due for
    // its other work; the rest follows in later turns of its event loop.
    void StepForAWhile();
    void ContinueLater();
    // The window moves to the view's start or end (one page), or reads a
    // page above or below its rows; false (error set) when reading fails.
    bool ReadHead();
    bool RefillWindow();
    bool ReadTail();
    bool ReadAbove();
    bool ReadBelow(qsizetype limit);
    // The window moves to a page from model row first on, read at its place
    // in the view: the database walks there from the view's start, or from
    // its end when that is nearer and known; false (error set) when reading
    // fails.
    bool ReadAt(qsizetype first);
    // Drops the window and holds rows from model row first on.
    void PlaceWindow(qsizetype first, QList<Row> rows);
    // Appends rows that follow the window's last row; ended: the view has
    // no row after them.
    void AddBelow(QList<Row> rows, bool ended);
    // Puts rows before the window's first row; atStart: the view has no row
    // before them.
    void AddAbove(QList<Row> rows, bool atStart);
    // Inserts or removes places (rows not held) so that the model has
    // total rows; places in [from, to) only.
    void InsertPlaces(qsizetype at, qsizetype count);
    void RemovePlaces(qsizetype at, qsizetype count);
    // Keeps at most the window's rows, those nearest the rows shown.
    void TrimWindow();
    void ApplyCount(std::optional<int> count);
    void ApplyCountInTurns(std::optional<int> count);
    // The model's rows for a view of viewRows rows.
    qsizetype TotalOf(qsizetype viewRows) const;
    void ReleaseRows(qsizetype first, qsizetype end);
    void Arrived(qsizetype first, qsizetype end);

    QString m_connectionName;
    TVDBDriver m_driver = TVDBDriver::SQLite;
    TVBoundSQL m_sql;
    std::optional<TVViewSource> m_source;
    std::optional<TVViewSource> m_reversed;
    QList<int> m_cursorColumns; // per sort term: its column in a read row
    Fetch m_fetch;
    bool m_open = false;
    QStringList m_columns;
    QHash<QString, int> m_columnIndex;
    QList<TVMessageDisplay::Handler> m_handlers;

    // The window: model rows [m_first, m_first + m_rows.size()) of m_total.
    QList<Row> m_rows;
    qsizetype m_first = 0;
    qsizetype m_total = 0;
    // The window starts at the view's first row; else the row just before
    // its first row (where a refresh of the window starts).
    bool m_atHead = true;
    std::optional<TVViewCursor> m_beforeWindow;
    // Nothing follows the window's last row (or maxRows is reached there).
    bool m_atTail = true;
    // The model's last row is the view's last row: m_total was counted, or
    // the rows were read to the end; and whether that end is the view's own
    // or the one maxRows sets.
    bool m_endKnown = true;
    bool m_endIsViewEnd = true;
    // No refresh since m_total was counted or read: rows placed from the
    // view's end are at their true places. A refresh reads only the window,
    // so rows that came or went elsewhere leave the total short or long.
    bool m_totalCurrent = true;
    // The rows the grid shows; where the window goes.
    std::optional<std::pair<qsizetype, qsizetype>> m_target;
    bool m_stepPending = false;
    // Opening and closing make answers to earlier counts stale.
    quint64 m_generation = 0;
    bool m_countPending = false;
    QPointer<TVViewCounter> m_counter;
    // The read on the counter's thread whose answer is awaited; a refresh
    // asked for while another read runs follows it.
    std::optional<Aside> m_aside;
    quint64 m_lastAside = 0;
    bool m_refreshWanted = false;
    bool m_endWanted = false;
    // What the reads learnt about the source, kept until the next Open;
    // the reads backwards (m_reversed) learn on their own.
    TVViewPlanner m_planner;
    TVViewPlanner m_reversedPlanner;
    TVDBError m_lastError;
};
