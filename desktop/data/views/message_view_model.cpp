#include "desktop/data/views/message_view_model.h"

#include "desktop/data/views/row_window.h"
#include "desktop/data/views/view_counter.h"
#include "desktop/data/views/view_read.h"
#include "store/db/db_connection.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

constexpr int kNoLimit = std::numeric_limits<int>::max();
constexpr int kProbePage = TVViewRead::kProbePage;
// Reading towards rows far away goes on a page at a time for at most this
// long before the window's thread has its turn again.
constexpr std::chrono::milliseconds kStepBudget{25};
// Values of rows outside the window are read this many rows at a time.
constexpr int kValuesPage = 2000;
// A count from the counter adds at most this many rows per turn of the
// window's event loop.
constexpr qsizetype kPlacesPerTurn = 100000;

// A text that tells apart the rows whose values differ.
QString IdentityText(const QVariantList &values)
{
    QString text;
    for (const QVariant &value : values) {
        if (!value.isValid() || value.isNull())
            text += QLatin1String("\x01N");
        else
            text += QString::number(value.typeId()) + u':' + value.toString();
        text += u'\x1f';
    }
    return text;
}

int Clamped(qsizetype value)
{
    return static_cast<int>(std::min<qsizetype>(value, kNoLimit));
}

} // namespace

TVMessageViewModel::TVMessageViewModel(QObject *parent) : QAbstractTableModel(parent) {}

QSqlDatabase TVMessageViewModel::Database() const
{
    if (m_connectionName.isEmpty() || !QSqlDatabase::contains(m_connectionName))
        return {};
    return QSqlDatabase::database(m_connectionName, false);
}

void TVMessageViewModel::Reset(const QSqlDatabase &db, Fetch fetch)
{
    m_rows.clear();
    m_first = 0;
    m_total = 0;
    m_atHead = true;
    m_beforeWindow.reset();
    m_atTail = true;
    m_endKnown = true;
    m_endIsViewEnd = true;
    m_totalCurrent = true;
    m_target.reset();
    m_countPending = false;
    ++m_generation;
    m_aside.reset();
    m_refreshWanted = false;
    m_columns.clear();
    m_columnIndex.clear();
    m_handlers.clear();
    m_cursorColumns.clear();
    m_source.reset();
    m_reversed.reset();
    m_planner.Forget(fetch.pageSize);
    m_reversedPlanner.Forget(fetch.pageSize);
    m_sql = {};
    m_lastError = {};
    m_connectionName = db.connectionName();
    m_driver = DBDriverOf(db);
    m_fetch = fetch;
    m_open = true;
}

bool TVMessageViewModel::Open(const QSqlDatabase &db, const TVBoundSQL &sql, Fetch fetch)
{
    m_endWanted = false;
    beginResetModel();
    Reset(db, fetch);
    m_sql = sql;
    std::optional<QList<Row>> rows = ReadStatement(m_sql, m_fetch.maxRows > 0 ? m_fetch.maxRows : kNoLimit, 0);
    m_open = rows.has_value();
    if (rows) {
        m_rows = std::move(*rows);
        m_total = m_rows.size();
    }
    endResetModel();
    return m_open;
}

bool TVMessageViewModel::Open(const QSqlDatabase &db, const TVViewSource &source, Fetch fetch)
{
    m_endWanted = false;
    beginResetModel();
    Reset(db, fetch);
    m_source = source;
    m_cursorColumns = TVViewRead::CursorColumns(source);
    for (int term = 0; term < m_cursorColumns.size(); ++term) {
        if (m_cursorColumns.at(term) < 0)
            m_lastError = TVDBError::Make(TVDBErrorKind::Refused, QStringLiteral("the view is not ordered by its columns (%1)")
                                                                      .arg(source.order.at(term).column));
    }
    if (source.IsEmpty() || source.order.isEmpty())
        m_lastError = TVDBError::Make(TVDBErrorKind::Refused, QStringLiteral("the view has nothing to read"));
    const int maxRows = m_fetch.maxRows > 0 ? m_fetch.maxRows : kNoLimit;
    const int limit = std::min(m_fetch.pageSize > 0 ? m_fetch.pageSize : kNoLimit, maxRows);
    m_sql = TVViewSQL::Rows(source, {}, limit);
    std::optional<QList<Row>> rows;
    if (!m_lastError.IsError())
        rows = ReadAfter(std::nullopt, limit);
    m_open = rows.has_value();
    if (rows) {
        m_rows = std::move(*rows);
        m_total = m_rows.size();
        const bool short_ = m_rows.size() < limit || m_fetch.pageSize <= 0;
        m_atTail = short_ || m_total >= maxRows;
        m_endKnown = m_atTail;
        m_endIsViewEnd = short_;
    }
    endResetModel();
    return m_open;
}

TVMessageViewModel::Snapshot TVMessageViewModel::GetSnapshot() const
{
    if (!m_open)
        return {};
    Snapshot snapshot;
    snapshot.sql = m_sql;
    snapshot.source = m_source;
    snapshot.fetch = m_fetch;
    snapshot.columns = m_columns;
    snapshot.rows = m_rows;
    snapshot.atEnd = m_atTail;
    snapshot.first = m_first;
    snapshot.total = m_total;
    snapshot.atHead = m_atHead;
    snapshot.beforeWindow = m_beforeWindow;
    snapshot.endKnown = m_endKnown;
    snapshot.endIsViewEnd = m_endIsViewEnd;
    snapshot.totalCurrent = m_totalCurrent;
    return snapshot;
}

void TVMessageViewModel::TakeWindow(const Snapshot &snapshot)
{
    m_first = snapshot.first;
    // The rows are there whatever the total says.
    m_total = std::max<qsizetype>(snapshot.total, snapshot.first + snapshot.rows.size());
    m_atHead = snapshot.atHead;
    m_beforeWindow = snapshot.beforeWindow;
    m_atTail = snapshot.atEnd;
    m_endKnown = snapshot.endKnown;
    m_endIsViewEnd = snapshot.endIsViewEnd;
    m_totalCurrent = snapshot.totalCurrent;
}

bool TVMessageViewModel::Open(const QSqlDatabase &db, const Snapshot &snapshot)
{
    beginResetModel();
    Reset(db, snapshot.fetch);
    m_sql = snapshot.sql;
    m_source = snapshot.source;
    if (m_source)
        m_cursorColumns = TVViewRead::CursorColumns(*m_source);
    SetColumns(snapshot.columns);
    m_rows = snapshot.rows;
    TakeWindow(snapshot);
    endResetModel();
    return true;
}

void TVMessageViewModel::Apply(const Snapshot &refreshed)
{
    if (!m_open || refreshed.columns != m_columns)
        return;
    if (refreshed.first != m_first) {
        // The window stands elsewhere now (its rows all went): its rows are
        // taken whole, the rows of the model staying where they are.
        TakePlaced(refreshed);
        return;
    }
    // Mostly nothing changed, or little at the top: the rows alike at both
    // ends are passed over (shared copies compare at once).
    const auto same = [](const Row &a, const Row &b) {
        return a.hash == b.hash && a.cursor == b.cursor && a.values == b.values;
    };
    const QList<Row> &rows = refreshed.rows;
    qsizetype first = 0;
    while (first < m_rows.size() && first < rows.size() && same(m_rows.at(first), rows.at(first)))
        ++first;
    qsizetype tail = 0;
    while (tail < m_rows.size() - first && tail < rows.size() - first &&
           same(m_rows.at(m_rows.size() - 1 - tail), rows.at(rows.size() - 1 - tail)))
        ++tail;
    if (first < m_rows.size() - tail || first < rows.size() - tail)
        ApplyRows(first, m_rows.size() - tail, rows.mid(first, rows.size() - tail - first));
    // The places below the window follow the refreshed count.
    const qsizetype total = std::max<qsizetype>(refreshed.total, WindowEnd());
    if (total > m_total)
        InsertPlaces(m_total, total - m_total);
    else
        RemovePlaces(total, m_total - total);
    // The rows are now the refreshed ones: first and total agree with it.
    TakeWindow(refreshed);
}

void TVMessageViewModel::TakePlaced(const Snapshot &placed)
{
    const qsizetype total = std::max<qsizetype>(placed.total, placed.first + placed.rows.size());
    InsertPlaces(m_total, total - m_total);
    PlaceWindow(placed.first, placed.rows);
    RemovePlaces(total, m_total - total);
    TakeWindow(placed);
}

bool TVMessageViewModel::Rebind(const QSqlDatabase &db)
{
    if (!db.isValid() || DBDriverOf(db) != m_driver)
        return false;
    m_connectionName = db.connectionName();
    return true;
}

void TVMessageViewModel::Close()
{
    beginResetModel();
    m_rows.clear();
    m_first = 0;
    m_total = 0;
    m_columns.clear();
    m_columnIndex.clear();
    m_handlers.clear();
    m_source.reset();
    m_reversed.reset();
    m_target.reset();
    m_countPending = false;
    ++m_generation;
    m_aside.reset();
    m_refreshWanted = false;
    m_endWanted = false;
    m_open = false;
    m_atTail = true;
    m_endKnown = true;
    endResetModel();
}

qsizetype TVMessageViewModel::Page() const
{
    return m_fetch.pageSize > 0 ? m_fetch.pageSize : kProbePage;
}

int TVMessageViewModel::WindowRows() const
{
    // Without pages every row is read and held at once.
    if (!m_source || m_fetch.pageSize <= 0)
        return kNoLimit;
    const qsizetype page = Page();
    if (m_fetch.windowRows > 0)
        return Clamped(std::max<qsizetype>(m_fetch.windowRows, 2 * page));
    return Clamped(std::max<qsizetype>(kWindowPages * page, kMinWindowRows));
}

qsizetype TVMessageViewModel::RoomBelow() const
{
    if (m_fetch.maxRows <= 0)
        return kNoLimit;
    return std::max<qsizetype>(0, m_fetch.maxRows - WindowEnd());
}

bool TVMessageViewModel::TakeColumns(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    const int visible = m_source ? static_cast<int>(m_source->columns.size()) : record.count();
    // A source's rows end in their key columns and their hash.
    const int keys = m_source ? static_cast<int>(m_source->keyColumns.size()) + 1 : 0;
    if (record.count() != visible + keys) {
        m_lastError = TVDBError::Make(TVDBErrorKind::Statement,
                                      QStringLiteral("the view gave %1 columns, not %2").arg(record.count()).arg(visible + keys));
        return false;
    }
    QStringList names;
    for (int i = 0; i < visible; ++i)
        names << record.fieldName(i).toUpper();
    SetColumns(names);
    return true;
}

void TVMessageViewModel::SetColumns(const QStringList &names)
{
    for (const QString &name : names) {
        m_columnIndex.insert(name, static_cast<int>(m_columns.size()));
        m_columns << name;
        m_handlers << TVMessageDisplay::HandlerFor(name);
    }
}

std::optional<QList<TVMessageViewModel::Row>> TVMessageViewModel::ReadStatement(const TVBoundSQL &sql, int limit,
                                                                                int keyCount)
{
    QSqlQuery query(Database());
    if (!RunSQL(query, sql, m_lastError))
        return std::nullopt;
    if (m_columns.isEmpty() && !TakeColumns(query))
        return std::nullopt;
    const int width = static_cast<int>(m_columns.size()) + keyCount;
    QList<Row> rows;
    while (static_cast<int>(rows.size()) < limit && query.next()) {
        Row row;
        row.values.reserve(width);
        for (int i = 0; i < width; ++i)
            row.values << query.value(i);
        for (int at : m_cursorColumns)
            row.cursor << row.values.value(at);
        if (keyCount > 0)
            row.hash = row.values.last().toLongLong();
        row.values.resize(m_columns.size());
        rows << std::move(row);
    }
    if (query.lastError().isValid()) {
        m_lastError = TVDBError::From(query.lastError(), QStringLiteral("reading the view broke off"));
        return std::nullopt;
    }
    return rows;
}

namespace {

// Whether the planner's weighing holds for reading source backwards: its
// probes of a part along the part's extent look at the rows with a date
// only, while a reversed order puts the rows without one first.
bool PlannerFitsReversed(const TVViewSource &source)
{
    if (source.order.isEmpty())
        return false;
    const TVViewSortTerm &first = source.order.first();
    if (!first.nullable || first.column != QLatin1String("SMSDATE"))
        return true;
    return std::all_of(source.parts.cbegin(), source.parts.cend(), [&first](const TVViewPart &part) {
        return part.extent.IsEmpty() || part.neverNull.contains(first.column);
    });
}

} // namespace

std::optional<QList<TVMessageViewModel::Row>> TVMessageViewModel::ReadRows(const TVViewSource &source,
                                                                           const TVViewBounds &bounds, int limit,
                                                                           Direction direction, int offset)
{
    if (limit <= 0)
        return QList<Row>();
    // The rows walked past count as rows the read needs, for the weighing.
    const int needed = Clamped(qsizetype(limit) + std::max(offset, 0));
    // The probes from the view's start are kept by the planner: the order
    // read backwards starts elsewhere and keeps its own.
    const bool forward = direction == Direction::Forward;
    TVViewPlanner &planner = forward ? m_planner : m_reversedPlanner;
    planner.BeginRead();
    const std::optional<TVViewSource> live = TVViewRead::LiveSource(Database(), source, m_lastError);
    if (!live)
        return std::nullopt;
    const bool weighed = forward || PlannerFitsReversed(*live);
    const auto choose = [&](const TVViewBounds &within) -> std::optional<QList<bool>> {
        if (!weighed)
            return QList<bool>();
        return planner.ChooseIndexedParts(Database(), *live, within, needed, m_lastError);
    };
    const int keyCount = static_cast<int>(live->keyColumns.size()) + 1;
    // Several parts each read up to a page of their own, of which the page
    // keeps the first: when the probes tell about where one part alone
    // fills the page, the others need not be read beyond it. Too close a
    // guess leaves the page short, and the read goes again without it.
    // The guess comes first: a part holding few rows above it is read in
    // order at once, without weighing its index. (On PostgreSQL the first
    // part's probe alone makes the guess: see EstimateFloor.)
    if (forward && !live->condition.IsEmpty() && !bounds.through && !bounds.floor && live->parts.size() > 1) {
        const std::optional<QVariant> floor = planner.EstimateFloor(Database(), *live, bounds, needed, m_lastError);
        if (!floor && m_lastError.IsError())
            return std::nullopt;
        if (floor) {
            TVViewBounds narrowed = bounds;
            narrowed.floor = floor;
            const std::optional<QList<bool>> indexed = choose(narrowed);
            if (!indexed)
                return std::nullopt;
            std::optional<QList<Row>> rows =
                ReadStatement(TVViewSQL::Rows(*live, narrowed, limit, *indexed, offset), limit, keyCount);
            if (!rows || rows->size() >= limit)
                return rows;
        }
    }
    const std::optional<QList<bool>> indexed = choose(bounds);
    if (!indexed)
        return std::nullopt;
    return ReadStatement(TVViewSQL::Rows(*live, bounds, limit, *indexed, offset), limit, keyCount);
}

std::optional<QList<TVMessageViewModel::Row>> TVMessageViewModel::ReadAfter(const std::optional<TVViewCursor> &at,
                                                                            int limit)
{
    return ReadRows(*m_source, {at, std::nullopt, std::nullopt}, limit, Direction::Forward);
}

std::optional<QList<TVMessageViewModel::Row>> TVMessageViewModel::ReadBefore(const std::optional<TVViewCursor> &at,
                                                                             int limit)
{
    if (!m_reversed)
        m_reversed = TVViewSQL::Reversed(*m_source);
    std::optional<QList<Row>> rows = ReadRows(*m_reversed, {at, std::nullopt, std::nullopt}, limit, Direction::Backward);
    if (rows)
        std::reverse(rows->begin(), rows->end());
    return rows;
}

QVariantList TVMessageViewModel::IdentityOf(const Row &row) const
{
    // A source's order is total: a row's place says which row it is.
    return m_source ? row.cursor : row.values;
}

void TVMessageViewModel::ApplyRows(qsizetype first, qsizetype end, QList<Row> rows)
{
    QList<QString> ids;
    ids.reserve(end - first);
    QHash<QString, int> ahead; // identities of the window's rows not yet passed
    for (qsizetype r = first; r < end; ++r) {
        ids << IdentityText(IdentityOf(m_rows.at(r)));
        ++ahead[ids.last()];
    }
    const int lastColumn = std::max(0, static_cast<int>(m_columns.size()) - 1);
    qsizetype at = 0; // the held row (from first) the next new row is compared with
    const auto here = [&] { return first + at; };
    const auto modelRow = [&](qsizetype held) { return static_cast<int>(m_first + held); };
    for (qsizetype i = 0; i < rows.size();) {
        const QString id = IdentityText(IdentityOf(rows.at(i)));
        if (at < ids.size() && ids.at(at) == id) {
            --ahead[id];
            Row &row = m_rows[here()];
            if (row.values != rows.at(i).values) {
                row = std::move(rows[i]);
                emit dataChanged(index(modelRow(here()), 0), index(modelRow(here()), lastColumn));
            } else {
                row.hash = rows.at(i).hash;
            }
            ++at;
            ++i;
            continue;
        }
        if (ahead.value(id) == 0) {
            // New rows, as many in a row as there are: one insertion.
            qsizetype stop = i + 1;
            QList<QString> newIds{id};
            while (stop < rows.size()) {
                const QString next = IdentityText(IdentityOf(rows.at(stop)));
                if (ahead.value(next) != 0)
                    break;
                newIds << next;
                ++stop;
            }
            const qsizetype count = stop - i;
            beginInsertRows({}, modelRow(here()), modelRow(here() + count - 1));
            for (qsizetype k = i; k < stop; ++k) {
                m_rows.insert(here() + (k - i), std::move(rows[k]));
                ids.insert(at + (k - i), newIds.at(k - i));
            }
            m_total += count;
            endInsertRows();
            at += count;
            i = stop;
            continue;
        }
        // The window's row here is gone from this place (the new row is
        // further down in the window): take it out.
        --ahead[ids.at(at)];
        beginRemoveRows({}, modelRow(here()), modelRow(here()));
        m_rows.removeAt(here());
        ids.removeAt(at);
        --m_total;
        endRemoveRows();
    }
    if (at < ids.size()) {
        const qsizetype gone = ids.size() - at;
        beginRemoveRows({}, modelRow(here()), modelRow(here() + gone - 1));
        m_rows.erase(m_rows.begin() + here(), m_rows.begin() + here() + gone);
        m_total -= gone;
        endRemoveRows();
    }
}

void TVMessageViewModel::InsertPlaces(qsizetype at, qsizetype count)
{
    if (count <= 0)
        return;
    beginInsertRows({}, Clamped(at), Clamped(at + count - 1));
    m_total += count;
    if (at <= m_first)
        m_first += count;
    endInsertRows();
}

void TVMessageViewModel::RemovePlaces(qsizetype at, qsizetype count)
{
    if (count <= 0)
        return;
    beginRemoveRows({}, Clamped(at), Clamped(at + count - 1));
    m_total -= count;
    if (at + count <= m_first)
        m_first -= count;
    endRemoveRows();
}

void TVMessageViewModel::Arrived(qsizetype first, qsizetype end)
{
    if (end <= first)
        return;
    const int lastColumn = std::max(0, static_cast<int>(m_columns.size()) - 1);
    emit dataChanged(index(Clamped(first), 0), index(Clamped(end - 1), lastColumn));
    emit RowsArrived(Clamped(first), Clamped(end - 1));
}

void TVMessageViewModel::ReleaseRows(qsizetype first, qsizetype end)
{
    // The rows stay rows of the model, without values until read again.
    if (end <= first)
        return;
    const int lastColumn = std::max(0, static_cast<int>(m_columns.size()) - 1);
    emit dataChanged(index(Clamped(first), 0), index(Clamped(end - 1), lastColumn));
}

void TVMessageViewModel::PlaceWindow(qsizetype first, QList<Row> rows)
{
    emit WindowMoving();
    const qsizetype oldFirst = m_first;
    const qsizetype oldEnd = WindowEnd();
    m_rows.clear();
    ReleaseRows(oldFirst, oldEnd);
    m_first = first;
    m_rows = std::move(rows);
    Arrived(m_first, WindowEnd());
}

void TVMessageViewModel::AddBelow(QList<Row> rows, bool ended)
{
    const qsizetype at = WindowEnd();
    const qsizetype fill = std::min<qsizetype>(rows.size(), m_total - at);
    for (qsizetype i = 0; i < fill; ++i)
        m_rows << std::move(rows[i]);
    if (fill > 0) {
        const int lastColumn = std::max(0, static_cast<int>(m_columns.size()) - 1);
        emit dataChanged(index(Clamped(at), 0), index(Clamped(at + fill - 1), lastColumn));
    }
    if (rows.size() > fill) {
        // The view goes on below the model's last row.
        const qsizetype more = rows.size() - fill;
        beginInsertRows({}, Clamped(m_total), Clamped(m_total + more - 1));
        for (qsizetype i = fill; i < rows.size(); ++i)
            m_rows << std::move(rows[i]);
        m_total += more;
        endInsertRows();
    }
    m_atTail = ended;
    if (ended) {
        // Rows below that the view no longer has.
        RemovePlaces(WindowEnd(), m_total - WindowEnd());
        m_endKnown = true;
    }
    if (WindowEnd() > at)
        emit RowsArrived(Clamped(at), Clamped(WindowEnd() - 1));
}

void TVMessageViewModel::AddAbove(QList<Row> rows, bool atStart)
{
    const qsizetype count = rows.size();
    // More rows above than places for them: the view grew above the window.
    InsertPlaces(0, count - m_first);
    m_first -= count;
    for (qsizetype i = count - 1; i >= 0; --i)
        m_rows.prepend(std::move(rows[i]));
    m_atHead = atStart;
    if (atStart) {
        m_beforeWindow.reset();
        // Places above that the view no longer has.
        RemovePlaces(0, m_first);
    }
    Arrived(m_first, m_first + count);
}

bool TVMessageViewModel::ReadHead()
{
    const qsizetype page = Page();
    const int limit = Clamped(std::min<qsizetype>(page, m_fetch.maxRows > 0 ? m_fetch.maxRows : kNoLimit));
    std::optional<QList<Row>> rows = ReadAfter(std::nullopt, limit + 1);
    if (!rows)
        return false;
    const bool whole = rows->size() <= limit;
    if (!whole)
        rows->removeLast();
    const qsizetype count = rows->size();
    InsertPlaces(m_total, count - m_total);
    PlaceWindow(0, std::move(*rows));
    m_atHead = true;
    m_beforeWindow.reset();
    const bool atMax = m_fetch.maxRows > 0 && count >= m_fetch.maxRows;
    m_atTail = whole || atMax;
    if (m_atTail) {
        RemovePlaces(count, m_total - count);
        m_endKnown = true;
        m_endIsViewEnd = whole;
        m_totalCurrent = m_totalCurrent || whole;
    }
    return true;
}

bool TVMessageViewModel::ReadTail()
{
    const qsizetype page = Page();
    std::optional<QList<Row>> rows = ReadBefore(std::nullopt, Clamped(page + 1));
    if (!rows)
        return false;
    const bool whole = rows->size() <= page;
    std::optional<TVViewCursor> before;
    if (!whole) {
        before = rows->first().cursor;
        rows->removeFirst();
    }
    const qsizetype count = rows->size();
    if (whole) {
        InsertPlaces(m_total, count - m_total);
        PlaceWindow(0, std::move(*rows));
        RemovePlaces(count, m_total - count);
        m_atHead = true;
        m_beforeWindow.reset();
    } else {
        // At least one row comes before the window.
        InsertPlaces(m_total, count + 1 - m_total);
        PlaceWindow(m_total - count, std::move(*rows));
        m_atHead = false;
        m_beforeWindow = before;
    }
    m_atTail = true;
    m_endKnown = true;
    m_endIsViewEnd = true;
    return true;
}

bool TVMessageViewModel::ReadAt(qsizetype first)
{
    const qsizetype page = Page();
    if (first <= 0 || first >= m_total)
        return first <= 0 ? ReadHead() : ReadTail();
    // Nearer the end, and the model's end is the view's as counted: read
    // backwards from there, past the rows below the page. After a refresh
    // the count may be off, and the rows' places are counted from the start.
    const bool fromEnd = m_endKnown && m_endIsViewEnd && m_totalCurrent && m_total - first < first;
    std::optional<QList<Row>> rows;
    qsizetype at = first;
    qsizetype limit = page;
    if (fromEnd) {
        const qsizetype end = std::min(first + page, m_total);
        if (!m_reversed)
            m_reversed = TVViewSQL::Reversed(*m_source);
        rows = ReadRows(*m_reversed, {}, Clamped(page + 1), Direction::Backward, Clamped(m_total - end));
        if (rows)
            std::reverse(rows->begin(), rows->end());
        if (rows && rows->size() <= page)
            return ReadHead(); // the view has fewer rows now than counted
        if (rows)
            at = end - (rows->size() - 1);
    } else {
        // With the row before the page, where a refresh of the window
        // starts; never past the most rows the model may show.
        limit = std::min(page, m_fetch.maxRows > 0 ? m_fetch.maxRows - first : page);
        rows = ReadRows(*m_source, {}, Clamped(limit + 1), Direction::Forward, Clamped(first - 1));
        if (rows && rows->size() <= 1)
            return ReadTail(); // the view has fewer rows now than counted
    }
    if (!rows)
        return false;
    const TVViewCursor before = rows->first().cursor;
    rows->removeFirst();
    const qsizetype count = rows->size();
    // Short of a page from the start: the view ends there; or the most rows
    // the model may show end there.
    const bool ended = !fromEnd && count < limit;
    const bool atMax = !fromEnd && !ended && m_fetch.maxRows > 0 && first + count >= m_fetch.maxRows;
    InsertPlaces(m_total, at + count - m_total);
    PlaceWindow(at, std::move(*rows));
    m_atHead = false;
    m_beforeWindow = before;
    m_atTail = fromEnd ? at + count >= m_total : ended || atMax;
    if (ended || atMax) {
        RemovePlaces(WindowEnd(), m_total - WindowEnd());
        m_endKnown = true;
        m_endIsViewEnd = ended;
    }
    return true;
}

bool TVMessageViewModel::RefillWindow()
{
    // Every row of the window went (a refresh found them gone): the rows
    // after the row before it take its place, or else the view's first.
    if (!m_atHead && m_beforeWindow && m_first < m_total) {
        if (!ReadBelow(Page()))
            return false;
        if (!m_rows.isEmpty())
            return true;
    }
    return ReadHead();
}

bool TVMessageViewModel::ReadAbove()
{
    if (m_rows.isEmpty())
        return RefillWindow();
    if (m_atHead) {
        RemovePlaces(0, m_first);
        return true;
    }
    const qsizetype page = Page();
    std::optional<QList<Row>> rows = ReadBefore(m_rows.first().cursor, Clamped(page + 1));
    if (!rows)
        return false;
    const bool atStart = rows->size() <= page;
    if (!atStart) {
        m_beforeWindow = rows->first().cursor;
        rows->removeFirst();
    }
    AddAbove(std::move(*rows), atStart);
    return true;
}

bool TVMessageViewModel::ReadBelow(qsizetype limit)
{
    const qsizetype room = RoomBelow();
    const int wanted = Clamped(std::min(limit, room));
    if (wanted <= 0) {
        // maxRows is reached at the window's last row.
        m_atTail = true;
        RemovePlaces(WindowEnd(), m_total - WindowEnd());
        m_endKnown = true;
        m_endIsViewEnd = false;
        return true;
    }
    std::optional<TVViewCursor> after;
    if (!m_rows.isEmpty())
        after = m_rows.last().cursor;
    else if (!m_atHead)
        after = m_beforeWindow;
    std::optional<QList<Row>> rows = ReadAfter(after, wanted);
    if (!rows)
        return false;
    const bool ended = rows->size() < wanted;
    const bool atMax = !ended && wanted == room;
    AddBelow(std::move(*rows), ended || atMax);
    if (ended || atMax)
        m_endIsViewEnd = ended;
    return true;
}

TVRowWindow TVMessageViewModel::Geometry() const
{
    TVRowWindow window;
    window.first = m_first;
    window.held = m_rows.size();
    window.total = m_total;
    window.atTail = m_atTail;
    window.endIsViewEnd = m_endKnown && m_endIsViewEnd;
    window.page = Page();
    window.capacity = WindowRows();
    return window;
}

void TVMessageViewModel::TrimWindow()
{
    if (m_rows.size() <= WindowRows())
        return;
    // Keep the rows nearest those shown, or the window's first ones.
    const auto [keepFirst, keepEnd] = Geometry().Kept(m_target);
    const qsizetype oldFirst = m_first;
    const qsizetype oldEnd = WindowEnd();
    if (keepFirst > m_first) {
        const qsizetype dropped = keepFirst - m_first;
        m_beforeWindow = m_rows.at(dropped - 1).cursor;
        m_atHead = false;
        m_rows.erase(m_rows.begin(), m_rows.begin() + dropped);
        m_first = keepFirst;
    }
    if (keepEnd < oldEnd) {
        m_rows.resize(keepEnd - keepFirst);
        m_atTail = false;
    }
    ReleaseRows(oldFirst, keepFirst);
    ReleaseRows(keepEnd, oldEnd);
}

bool TVMessageViewModel::StepTowardsTarget()
{
    if (!m_target || !m_open || !m_source || m_fetch.pageSize <= 0 || m_lastError.IsError())
        return false;
    // The window goes on from where a read aside leaves it (a refresh's
    // rows may be read and moved meanwhile: it is read again then).
    if (m_aside && m_aside->kind != AsideKind::Refresh)
        return false;
    const auto before = std::make_tuple(m_first, m_rows.size(), m_total, m_atHead, m_atTail);
    const TVRowWindow::Step step = Geometry().Next(m_target->first, m_target->second);
    if (step.move == TVRowWindow::Move::None)
        return false;
    if (m_counter)
        return MoveAside();
    bool ok = true;
    switch (step.move) {
    case TVRowWindow::Move::None:
        break;
    case TVRowWindow::Move::Refill:
        ok = RefillWindow();
        break;
    case TVRowWindow::Move::Jump:
        ok = ReadAt(step.jumpTo);
        break;
    case TVRowWindow::Move::Head:
        ok = ReadHead();
        break;
    case TVRowWindow::Move::Tail:
        ok = ReadTail();
        break;
    case TVRowWindow::Move::Above:
        ok = ReadAbove();
        break;
    case TVRowWindow::Move::Below:
        ok = ReadBelow(Page());
        break;
    }
    if (!ok) {
        m_target.reset();
        return false;
    }
    TrimWindow();
    return before != std::make_tuple(m_first, m_rows.size(), m_total, m_atHead, m_atTail);
}

void TVMessageViewModel::StepForAWhile()
{
    QElapsedTimer spent;
    spent.start();
    while (StepTowardsTarget()) {
        if (std::chrono::milliseconds(spent.elapsed()) > kStepBudget) {
            ContinueLater();
            return;
        }
    }
}

void TVMessageViewModel::ContinueLater()
{
    if (m_stepPending)
        return;
    m_stepPending = true;
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        m_stepPending = false;
        if (generation == m_generation)
            StepForAWhile();
    });
}

void TVMessageViewModel::ShowRows(int first, int last)
{
    if (!m_open || !m_source || m_fetch.pageSize <= 0 || first < 0)
        return;
    m_target = std::make_pair<qsizetype, qsizetype>(first, std::max(first, last));
    m_lastError = {};
    StepForAWhile();
}

bool TVMessageViewModel::IsMoving() const
{
    return m_stepPending || (m_aside && m_aside->kind == AsideKind::Move);
}

bool TVMessageViewModel::IsEndKnown() const
{
    return !m_open || m_endKnown || (WindowEnd() == m_total && m_atTail);
}

qsizetype TVMessageViewModel::TotalOf(qsizetype viewRows) const
{
    const qsizetype total = m_fetch.maxRows > 0 ? std::min<qsizetype>(viewRows, m_fetch.maxRows) : viewRows;
    // The window's rows are there whatever the count says.
    return std::max(total, WindowEnd());
}

void TVMessageViewModel::ApplyCountInTurns(std::optional<int> count)
{
    // A million places at once keep the grid (its proxy and its header
    // hold something for every row) busy too long: they come in parts, a
    // part per turn of the event loop, and the end is known after the last.
    if (count && TotalOf(*count) - m_total > kPlacesPerTurn) {
        InsertPlaces(m_total, kPlacesPerTurn);
        QTimer::singleShot(0, this, [this, generation = m_generation, count] {
            if (generation == m_generation)
                ApplyCountInTurns(count);
        });
        return;
    }
    ApplyCount(count);
}

void TVMessageViewModel::ApplyCount(std::optional<int> count)
{
    m_countPending = false;
    if (!count) {
        emit EndFailed();
        return;
    }
    const qsizetype viewRows = *count;
    const qsizetype total = TotalOf(viewRows);
    if (total > m_total)
        InsertPlaces(m_total, total - m_total);
    else
        RemovePlaces(total, m_total - total);
    m_endKnown = true;
    m_endIsViewEnd = m_fetch.maxRows <= 0 || viewRows <= m_fetch.maxRows;
    m_totalCurrent = true;
    if (WindowEnd() == m_total)
        m_atTail = true;
    emit EndKnown();
}

void TVMessageViewModel::RequestEnd()
{
    // Reordered meanwhile: the end wanted is the new order's.
    if (m_aside && m_aside->kind == AsideKind::Open) {
        m_endWanted = true;
        return;
    }
    if (IsEndKnown()) {
        emit EndKnown();
        return;
    }
    if (!m_counter) {
        ApplyCount(CountAll());
        return;
    }
    if (m_countPending)
        return;
    m_countPending = true;
    TVViewQuery query = GetQuery();
    query.maxRows = 0;
    QPointer<TVMessageViewModel> self(this);
    m_counter->Count(query, [self, generation = m_generation](std::optional<int> count, const TVDBError &error) {
        if (!self || generation != self->m_generation)
            return;
        if (!count)
            self->m_lastError = error;
        self->ApplyCountInTurns(count);
    });
}

void TVMessageViewModel::TakeCount(int viewRows)
{
    if (!m_open || !m_source || IsEndKnown() || m_countPending || (m_aside && m_aside->kind == AsideKind::Open))
        return;
    m_countPending = true;
    ApplyCountInTurns(viewRows);
}

bool TVMessageViewModel::CountToEnd()
{
    if (IsEndKnown())
        return true;
    if (!m_source)
        return false;
    TVViewQuery query = GetQuery();
    query.maxRows = 0;
    m_lastError = {};
    ApplyCount(TVViewRowReader::Count(Database(), query, m_lastError));
    return m_endKnown;
}

bool TVMessageViewModel::RefreshSource()
{
    const qsizetype chunk = Page();
    if (m_rows.isEmpty()) {
        if (m_total > 0 || !m_atHead)
            return ReadHead();
        const int maxRows = m_fetch.maxRows > 0 ? m_fetch.maxRows : kNoLimit;
        const int limit = std::min(m_fetch.pageSize > 0 ? m_fetch.pageSize : kNoLimit, maxRows);
        std::optional<QList<Row>> rows = ReadAfter(std::nullopt, limit);
        if (!rows)
            return false;
        const bool short_ = m_fetch.pageSize <= 0 || rows->size() < limit;
        AddBelow(std::move(*rows), short_ || rows->size() >= maxRows);
        m_endIsViewEnd = short_;
        return true;
    }
    // The stretches: a page's worth of the window's rows each (the first
    // also holds what came in above it, after the row before the window),
    // and, when the window ends the view, the rest.
    const qsizetype shown = m_rows.size();
    QList<qsizetype> starts;
    QList<TVViewCursor> ends;
    for (qsizetype start = 0; start < shown; start += chunk) {
        starts << start;
        ends << m_rows.at(std::min<qsizetype>(start + chunk, shown) - 1).cursor;
    }
    const bool tail = m_atTail && WindowEnd() == m_total;
    const std::optional<TVViewCursor> after = m_atHead ? std::nullopt : m_beforeWindow;
    TVViewBounds all{after, std::nullopt, std::nullopt};
    if (!tail)
        all.through = ends.last();
    const std::optional<TVViewSource> source = TVViewRead::LiveSource(Database(), *m_source, m_lastError);
    if (!source)
        return false;
    m_planner.BeginRead();
    const std::optional<QList<bool>> indexed = m_planner.ChooseIndexedParts(Database(), *source, all, Clamped(shown), m_lastError);
    if (!indexed)
        return false;
    QHash<int, std::pair<qint64, qint64>> counted; // chunk: rows, sum of hashes
    {
        QSqlQuery query(Database());
        if (!RunSQL(query, TVViewSQL::Fingerprints(*source, ends, tail, *indexed, after), m_lastError))
            return false;
        while (query.next())
            counted.insert(query.value(0).toInt(), {query.value(1).toLongLong(), query.value(2).toLongLong()});
        if (query.lastError().isValid()) {
            m_lastError = TVDBError::From(query.lastError(), QStringLiteral("cannot compare the view's rows"));
            return false;
        }
    }
    // The rest below the window's last row first: appending leaves the rows
    // above in their places; then the stretches that changed, last first.
    if (tail && counted.value(static_cast<int>(ends.size())).first > 0) {
        const int limit = Clamped(std::min(chunk, RoomBelow()));
        std::optional<QList<Row>> rows =
            ReadRows(*source, {ends.last(), std::nullopt, std::nullopt}, limit, Direction::Forward);
        if (!rows)
            return false;
        const bool ended = rows->size() < limit;
        const bool full = RoomBelow() <= rows->size();
        AddBelow(std::move(*rows), ended || full);
        if (ended)
            m_endIsViewEnd = true;
    }
    for (qsizetype i = ends.size() - 1; i >= 0; --i) {
        const qsizetype start = starts.at(i);
        const qsizetype end = std::min<qsizetype>(start + chunk, shown);
        qint64 sum = 0;
        for (qsizetype r = start; r < end; ++r)
            sum += m_rows.at(r).hash;
        const std::pair<qint64, qint64> now = counted.value(static_cast<int>(i));
        if (now.first == end - start && now.second == sum)
            continue;
        const TVViewBounds bounds{i > 0 ? std::optional<TVViewCursor>(ends.at(i - 1)) : after, ends.at(i), std::nullopt};
        // Room for rows that come in between the comparison and this read.
        std::optional<QList<Row>> rows = ReadRows(*source, bounds, Clamped(now.first + chunk), Direction::Forward);
        if (!rows)
            return false;
        ApplyRows(start, end, std::move(*rows));
    }
    if (m_fetch.maxRows > 0 && m_total > m_fetch.maxRows) {
        const qsizetype keep = m_fetch.maxRows;
        beginRemoveRows({}, Clamped(keep), Clamped(m_total - 1));
        m_rows.resize(std::clamp<qsizetype>(keep - m_first, 0, m_rows.size()));
        m_total = keep;
        endRemoveRows();
        m_atTail = WindowEnd() == m_total;
        m_endKnown = true;
        m_endIsViewEnd = false;
    }
    if (m_rows.isEmpty() && m_total > 0 && !RefillWindow())
        return false;
    TrimWindow();
    // Only a window that holds the whole view saw every change.
    m_totalCurrent = m_totalCurrent && m_atHead && m_atTail && m_first == 0 && WindowEnd() == m_total;
    return true;
}

bool TVMessageViewModel::Refresh()
{
    if (!m_open)
        return false;
    m_lastError = {};
    if (m_source)
        return RefreshSource();
    std::optional<QList<Row>> rows = ReadStatement(m_sql, m_fetch.maxRows > 0 ? m_fetch.maxRows : kNoLimit, 0);
    if (!rows)
        return false;
    ApplyRows(0, m_rows.size(), std::move(*rows));
    return true;
}

std::optional<QList<QVariantList>> TVMessageViewModel::ValuesAt(const QList<int> &rows, const QStringList &columns)
{
    QList<int> indexes;
    for (const QString &column : columns)
        indexes << ColumnIndex(column);
    const auto valuesOf = [&](const Row &row) {
        QVariantList values;
        for (int at : indexes)
            values << (at >= 0 ? row.values.value(at) : QVariant());
        return values;
    };
    QList<QVariantList> result(rows.size(), QVariantList(columns.size()));
    QHash<qsizetype, QList<qsizetype>> wanted; // model row: places in the result
    qsizetype lowest = std::numeric_limits<qsizetype>::max();
    qsizetype highest = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qsizetype row = rows.at(i);
        if (IsHeld(static_cast<int>(row))) {
            result[i] = valuesOf(m_rows.at(row - m_first));
        } else if (m_source && !m_rows.isEmpty() && row >= 0 && row < m_total) {
            wanted[row] << i;
            lowest = std::min(lowest, row);
            highest = std::max(highest, row);
        }
    }
    if (wanted.isEmpty())
        return result;
    m_lastError = {};
    const auto take = [&](qsizetype row, const Row &read) {
        for (qsizetype i : wanted.value(row))
            result[i] = valuesOf(read);
    };
    // Below the window, forwards from its last row.
    qsizetype row = WindowEnd();
    std::optional<TVViewCursor> cursor = m_rows.last().cursor;
    while (row <= highest) {
        std::optional<QList<Row>> page = ReadAfter(cursor, kValuesPage);
        if (!page)
            return std::nullopt;
        for (const Row &read : *page)
            take(row++, read);
        if (page->size() < kValuesPage)
            break;
        cursor = page->last().cursor;
    }
    // Above it, backwards from its first row.
    row = m_first - 1;
    cursor = m_rows.first().cursor;
    while (row >= lowest) {
        std::optional<QList<Row>> page = ReadBefore(cursor, kValuesPage);
        if (!page)
            return std::nullopt;
        for (qsizetype i = page->size() - 1; i >= 0; --i)
            take(row--, page->at(i));
        if (page->size() < kValuesPage)
            break;
        cursor = page->first().cursor;
    }
    return result;
}

int TVMessageViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Clamped(m_total);
}

int TVMessageViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TVMessageViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IsHeld(index.row()) || index.column() >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(index.row(), index.column());
    case Qt::EditRole:
        return Value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (TVMessageDisplay::AlignsLeft(m_handlers.at(index.column())))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    default:
        return {};
    }
}

QVariant TVMessageViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_columns.at(section);
}

bool TVMessageViewModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_open && m_source.has_value() && WindowEnd() == m_total && !m_atTail;
}

void TVMessageViewModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    if (!ReadBelow(Page())) {
        // The rows read so far stay; the rest cannot be had now.
        m_atTail = true;
        return;
    }
    // The grid is at the end: the rows just read are the ones to keep.
    const std::optional<std::pair<qsizetype, qsizetype>> shown = m_target;
    m_target = std::make_pair(WindowEnd() - 1, WindowEnd() - 1);
    TrimWindow();
    m_target = shown;
}

TVViewQuery TVMessageViewModel::GetQuery() const
{
    TVViewQuery query;
    if (!m_open)
        return query;
    query.source = m_source;
    if (!m_source)
        query.statement = m_sql;
    query.pageSize = m_fetch.pageSize;
    query.maxRows = m_fetch.maxRows;
    return query;
}

int TVMessageViewModel::ColumnIndex(const QString &name) const
{
    return m_columnIndex.value(name.toUpper(), -1);
}

QVariant TVMessageViewModel::Value(int row, int column) const
{
    if (!IsHeld(row) || column < 0 || column >= m_columns.size())
        return {};
    return m_rows.at(row - m_first).values.at(column);
}

QVariant TVMessageViewModel::Value(int row, const QString &column) const
{
    return Value(row, ColumnIndex(column));
}

QString TVMessageViewModel::DisplayText(int row, int column) const
{
    if (!IsHeld(row) || column < 0 || column >= m_columns.size())
        return QString();
    return TVMessageDisplay::Text(m_handlers.at(column), m_columns.at(column),
                                  [this, row](const QString &name) { return Value(row, name); }, m_driver);
}

std::optional<int> TVMessageViewModel::CountAll()
{
    if (!m_open)
        return std::nullopt;
    return TVViewRowReader::Count(Database(), GetQuery(), m_planner, m_lastError);
}
