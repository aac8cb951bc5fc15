/*
 * Implements the message view model in two modes. A plain bound statement is read whole by
 * ReadStatement. A TVViewSource is read a page at a time by ReadRows, which asks the planner which
 * parts to read by index and, on SQLite, may first try a read narrowed by an estimated floor.
 * fetchMore appends the page after the last row's cursor. Refresh either rereads the statement, or
 * compares row counts and hash sums per stretch and rereads only stretches that differ. ApplyRows
 * then merges the new rows with insert, remove and change signals. m_columns is filled once by the
 * first successful read, and each failing step leaves its reason in m_lastError.
 */
#include "desktop/data/message_view_model.h"

#include "desktop/data/view_read.h"
#include "store/db/db_connection.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <limits>

namespace {

// Stands for "no bound" wherever a limit is computed, so std::min with a real bound always picks
// the real one.
constexpr int kNoLimit = std::numeric_limits<int>::max();
// Stretch length for Refresh when no page size is set.
constexpr int kProbePage = TVViewRead::kProbePage;

// A text that tells apart the rows whose values differ.
QString IdentityText(const QVariantList &values)
{
    QString text;
    for (const QVariant &value : values) {
        // Invalid and null values share one marker, which never equals a real value's text because
        // that text always starts with "typeId:"; so int 5 and string "5" also differ.
        if (!value.isValid() || value.isNull())
            text += QLatin1String("\x01N");
        else
            text += QString::number(value.typeId()) + u':' + value.toString();
        // The separator after each value keeps one value's text from running into the next value's
        // prefix.
        text += u'\x1f';
    }
    return text;
}

} // namespace

TVMessageViewModel::TVMessageViewModel(QObject *parent) : QAbstractTableModel(parent) {}

QSqlDatabase TVMessageViewModel::Database() const
{
    // Returns an invalid database when the named connection has been removed; false asks Qt not to
    // open it.
    if (m_connectionName.isEmpty() || !QSqlDatabase::contains(m_connectionName))
        return {};
    return QSqlDatabase::database(m_connectionName, false);
}

void TVMessageViewModel::Reset(const QSqlDatabase &db, Fetch fetch)
{
    m_rows.clear();
    m_columns.clear();
    m_columnIndex.clear();
    m_handlers.clear();
    m_cursorColumns.clear();
    m_source.reset();
    m_planner.Forget(fetch.pageSize);
    m_sql = {};
    m_lastError = {};
    m_connectionName = db.connectionName();
    m_driver = DBDriverOf(db);
    m_fetch = fetch;
    m_atEnd = false;
    m_open = true;
}

bool TVMessageViewModel::Open(const QSqlDatabase &db, const TVBoundSQL &sql, Fetch fetch)
{
    beginResetModel();
    Reset(db, fetch);
    m_sql = sql;
    // m_rows is empty after Reset, so Remaining() is maxRows, or kNoLimit when there is none.
    // keyCount 0 because statement rows carry no keys or hash.
    std::optional<QList<Row>> rows = ReadStatement(m_sql, Remaining(), 0);
    m_open = rows.has_value();
    if (rows)
        m_rows = std::move(*rows);
    // A statement is never paged, so there is nothing to fetch later.
    m_atEnd = true;
    endResetModel();
    return m_open;
}

bool TVMessageViewModel::Open(const QSqlDatabase &db, const TVViewSource &source, Fetch fetch)
{
    beginResetModel();
    Reset(db, fetch);
    m_source = source;
    m_cursorColumns = TVViewRead::CursorColumns(source);
    for (int term = 0; term < m_cursorColumns.size(); ++term) {
        // A negative entry means that sort term's column is not among the columns read, so rows
        // could not be placed by position.
        if (m_cursorColumns.at(term) < 0)
            m_lastError = TVDBError::Make(TVDBErrorKind::Refused, QStringLiteral("the view is not ordered by its columns (%1)")
                                                                      .arg(source.order.at(term).column));
    }
    if (source.IsEmpty() || source.order.isEmpty())
        m_lastError = TVDBError::Make(TVDBErrorKind::Refused, QStringLiteral("the view has nothing to read"));
    // E.g. pageSize 100, maxRows 250 gives 100; pageSize 0 gives Remaining(): 250, or kNoLimit
    // with no maximum.
    const int limit = std::min(m_fetch.pageSize > 0 ? m_fetch.pageSize : kNoLimit, Remaining());
    m_sql = TVViewSQL::Rows(source, {}, limit);
    std::optional<QList<Row>> rows;
    // A refusal above skips the read, so the model opens closed and GetLastError gives the reason.
    if (!m_lastError.IsError())
        rows = ReadRows({}, limit);
    m_open = rows.has_value();
    if (rows) {
        // A short page means the view ran out; with pageSize 0 the one read took everything.
        m_atEnd = rows->size() < limit || m_fetch.pageSize <= 0;
        m_rows = std::move(*rows);
    } else {
        m_atEnd = true;
    }
    endResetModel();
    return m_open;
}

bool TVMessageViewModel::Rebind(const QSqlDatabase &db)
{
    if (!db.isValid() || DBDriverOf(db) != m_driver)
        return false;
    // Only the connection changes; rows, source and planner stay for the next Refresh.
    m_connectionName = db.connectionName();
    return true;
}

void TVMessageViewModel::Close()
{
    beginResetModel();
    m_rows.clear();
    m_columns.clear();
    m_columnIndex.clear();
    m_handlers.clear();
    m_source.reset();
    // m_sql and m_lastError stay, but GetQuery, Refresh and CountAll give nothing once m_open is
    // false.
    m_open = false;
    m_atEnd = true;
    endResetModel();
}

int TVMessageViewModel::Remaining() const
{
    if (m_fetch.maxRows <= 0)
        return kNoLimit;
    // E.g. maxRows 250 with 100 rows read gives 150; with more rows than maxRows it gives 0, not a
    // negative.
    return std::max(0, m_fetch.maxRows - static_cast<int>(m_rows.size()));
}

bool TVMessageViewModel::TakeColumns(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    // A source read brings every key column and one hash column after the shown columns. E.g. 5
    // columns and 2 keys must give 8 fields. For a plain statement every field is shown and the
    // check always holds.
    const int visible = m_source ? static_cast<int>(m_source->columns.size()) : record.count();
    // A source's rows end in their key columns and their hash.
    const int keys = m_source ? static_cast<int>(m_source->keyColumns.size()) + 1 : 0;
    if (record.count() != visible + keys) {
        m_lastError = TVDBError::Make(TVDBErrorKind::Statement,
                                      QStringLiteral("the view gave %1 columns, not %2").arg(record.count()).arg(visible + keys));
        return false;
    }
    for (int i = 0; i < visible; ++i) {
        // Names are stored upper-cased so ColumnIndex finds them in any case.
        const QString name = record.fieldName(i).toUpper();
        m_columns << name;
        m_columnIndex.insert(name, i);
        m_handlers << TVMessageDisplay::HandlerFor(name);
    }
    return true;
}

std::optional<QList<TVMessageViewModel::Row>> TVMessageViewModel::ReadStatement(const TVBoundSQL &sql, int limit,
                                                                                int keyCount)
{
    QSqlQuery query(Database());
    if (!RunSQL(query, sql, m_lastError))
        return std::nullopt;
    // Columns are taken from the first query only; later reads of the same view are assumed to
    // give the same layout.
    if (m_columns.isEmpty() && !TakeColumns(query))
        return std::nullopt;
    const int width = static_cast<int>(m_columns.size()) + keyCount;
    QList<Row> rows;
    // Testing the limit first keeps the query from stepping onto one row beyond it.
    while (static_cast<int>(rows.size()) < limit && query.next()) {
        Row row;
        row.values.reserve(width);
        for (int i = 0; i < width; ++i)
            row.values << query.value(i);
        // The cursor is taken from the full row before the keys and hash are cut off, since a sort
        // column may be a key column past the shown ones.
        for (int at : m_cursorColumns)
            row.cursor << row.values.value(at);
        // In source reads the last field is the hash; statement rows keep hash 0.
        if (keyCount > 0)
            row.hash = row.values.last().toLongLong();
        row.values.resize(m_columns.size());
        rows << std::move(row);
    }
    // A read that stopped on an error looks like the end of the rows to next(), so the query's
    // error decides.
    if (query.lastError().isValid()) {
        m_lastError = TVDBError::From(query.lastError(), QStringLiteral("reading the view broke off"));
        return std::nullopt;
    }
    return rows;
}

std::optional<TVViewSource> TVMessageViewModel::LiveSource()
{
    return TVViewRead::LiveSource(Database(), *m_source, m_lastError);
}

std::optional<QList<bool>> TVMessageViewModel::ChooseIndexedParts(const TVViewSource &source, const TVViewBounds &bounds,
                                                                  int limit)
{
    return m_planner.ChooseIndexedParts(Database(), source, bounds, limit, m_lastError);
}

std::optional<QList<TVMessageViewModel::Row>> TVMessageViewModel::ReadRows(const TVViewBounds &bounds, int limit)
{
    // Reached when Remaining() is 0: no statement is run and an empty page results.
    if (limit <= 0)
        return QList<Row>();
    m_planner.BeginRead();
    const std::optional<TVViewSource> source = LiveSource();
    if (!source)
        return std::nullopt;
    const std::optional<QList<bool>> indexed = ChooseIndexedParts(*source, bounds, limit);
    if (!indexed)
        return std::nullopt;
    // Key columns plus the hash column, which ReadStatement expects after the shown ones.
    const int keyCount = static_cast<int>(source->keyColumns.size()) + 1;
    // Several parts each read up to a page of their own, of which the page
    // keeps the first: when the probes tell about where one part alone
    // fills the page, the others need not be read beyond it. Too close a
    // guess leaves the page short, and the read goes again without it.
    // (PostgreSQL merges the parts' ordered rows itself and stops at the
    // page: there the guess costs more than it saves.)
    if (source->driver == TVDBDriver::SQLite && !source->condition.IsEmpty() && !bounds.through && !bounds.floor &&
        source->parts.size() > 1) {
        const std::optional<QVariant> floor = m_planner.EstimateFloor(Database(), *source, bounds, limit, m_lastError);
        // nullopt with no error means no guess could be made, and the plain read below follows.
        if (!floor && m_lastError.IsError())
            return std::nullopt;
        if (floor) {
            TVViewBounds narrowed = bounds;
            narrowed.floor = floor;
            std::optional<QList<Row>> rows = ReadStatement(TVViewSQL::Rows(*source, narrowed, limit, *indexed), limit, keyCount);
            // A full page from the narrowed read is the answer; a short one may lack rows below
            // the floor, so the unnarrowed read is done.
            if (!rows || rows->size() >= limit)
                return rows;
        }
    }
    return ReadStatement(TVViewSQL::Rows(*source, bounds, limit, *indexed), limit, keyCount);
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
    QHash<QString, int> ahead; // identities of the model's rows not yet passed
    for (qsizetype r = first; r < end; ++r) {
        ids << IdentityText(IdentityOf(m_rows.at(r)));
        ++ahead[ids.last()];
    }
    const int lastColumn = std::max(0, static_cast<int>(m_columns.size()) - 1);
    qsizetype at = 0; // the model's row (from first) the next new row is compared with
    const auto here = [&] { return first + at; };
    for (qsizetype i = 0; i < rows.size();) {
        const QString id = IdentityText(IdentityOf(rows.at(i)));
        // The new row is the model's row at this place: it stays, and is replaced only when its
        // values differ.
        if (at < ids.size() && ids.at(at) == id) {
            --ahead[id];
            Row &row = m_rows[here()];
            if (row.values != rows.at(i).values) {
                row = std::move(rows[i]);
                emit dataChanged(index(static_cast<int>(here()), 0), index(static_cast<int>(here()), lastColumn));
            } else {
                // Same values: only the hash is taken, so the next Refresh's sums match the
                // database.
                row.hash = rows.at(i).hash;
            }
            ++at;
            ++i;
            continue;
        }
        // No model row still ahead has this identity, so the row can only be new.
        if (ahead.value(id) == 0) {
            // New rows, as many in a row as there are: one insertion.
            qsizetype stop = i + 1;
            QList<QString> newIds{id};
            while (stop < rows.size()) {
                const QString next = IdentityText(IdentityOf(rows.at(stop)));
                // The run ends at the first row that some model row ahead will match.
                if (ahead.value(next) != 0)
                    break;
                newIds << next;
                ++stop;
            }
            beginInsertRows({}, static_cast<int>(here()), static_cast<int>(here() + (stop - i) - 1));
            for (qsizetype k = i; k < stop; ++k) {
                m_rows.insert(here() + (k - i), std::move(rows[k]));
                ids.insert(at + (k - i), newIds.at(k - i));
            }
            endInsertRows();
            at += stop - i;
            i = stop;
            continue;
        }
        // The model's row here is gone from this place (the new row is
        // further down in the model): take it out.
        --ahead[ids.at(at)];
        // i does not advance: the same new row is compared with the next model row.
        beginRemoveRows({}, static_cast<int>(here()), static_cast<int>(here()));
        m_rows.removeAt(here());
        ids.removeAt(at);
        endRemoveRows();
    }
    // Model rows after the last matched place have no counterpart and go in one removal.
    if (at < ids.size()) {
        beginRemoveRows({}, static_cast<int>(here()), static_cast<int>(first + ids.size() - 1));
        m_rows.erase(m_rows.begin() + here(), m_rows.begin() + first + ids.size());
        endRemoveRows();
    }
}

bool TVMessageViewModel::RefreshSource()
{
    m_planner.BeginRead();
    const int maxRows = m_fetch.maxRows > 0 ? m_fetch.maxRows : kNoLimit;
    const int chunk = m_fetch.pageSize > 0 ? m_fetch.pageSize : kProbePage;
    // An empty model has no stretches to compare, so the first page is read as Open reads it.
    if (m_rows.isEmpty()) {
        const int limit = std::min(m_fetch.pageSize > 0 ? m_fetch.pageSize : kNoLimit, maxRows);
        std::optional<QList<Row>> rows = ReadRows({}, limit);
        if (!rows)
            return false;
        m_atEnd = m_fetch.pageSize <= 0 || rows->size() < limit;
        ApplyRows(0, 0, std::move(*rows));
        return true;
    }
    // The stretches: a page's worth of the rows shown each (the first also
    // holds what came in above), and, when every row was shown, the rest.
    const qsizetype shown = m_rows.size();
    QList<qsizetype> starts;
    QList<TVViewCursor> ends;
    // E.g. 250 rows shown with chunk 100 gives starts 0, 100 and 200, and ends holding the cursors
    // of rows 99, 199 and 249.
    for (qsizetype start = 0; start < shown; start += chunk) {
        starts << start;
        ends << m_rows.at(std::min<qsizetype>(start + chunk, shown) - 1).cursor;
    }
    const bool tail = m_atEnd;
    TVViewBounds all;
    if (!tail)
        all.through = ends.last();
    const std::optional<TVViewSource> source = LiveSource();
    if (!source)
        return false;
    const std::optional<QList<bool>> indexed = ChooseIndexedParts(*source, all, std::min<qsizetype>(shown, kNoLimit));
    if (!indexed)
        return false;
    QHash<int, std::pair<qint64, qint64>> counted; // chunk: rows, sum of hashes
    {
        QSqlQuery query(Database());
        if (!RunSQL(query, TVViewSQL::Fingerprints(*source, ends, tail, *indexed), m_lastError))
            return false;
        while (query.next())
            counted.insert(query.value(0).toInt(), {query.value(1).toLongLong(), query.value(2).toLongLong()});
        if (query.lastError().isValid()) {
            m_lastError = TVDBError::From(query.lastError(), QStringLiteral("cannot compare the view's rows"));
            return false;
        }
    }
    // The rest below the last row shown first: appending leaves the rows
    // above in their places; then the stretches that changed, last first.
    if (tail && counted.value(static_cast<int>(ends.size())).first > 0) {
        const int limit = std::min(chunk, Remaining());
        std::optional<QList<Row>> rows = ReadRows({ends.last(), std::nullopt, std::nullopt}, limit);
        if (!rows)
            return false;
        m_atEnd = rows->size() < limit;
        // An empty old stretch at the end makes every row an insertion.
        ApplyRows(shown, shown, std::move(*rows));
    }
    // Going from the last stretch to the first keeps the earlier stretches' starts valid while
    // later ones grow or shrink.
    for (qsizetype i = ends.size() - 1; i >= 0; --i) {
        const qsizetype start = starts.at(i);
        const qsizetype end = std::min<qsizetype>(start + chunk, shown);
        qint64 sum = 0;
        for (qsizetype r = start; r < end; ++r)
            sum += m_rows.at(r).hash;
        const std::pair<qint64, qint64> now = counted.value(static_cast<int>(i));
        // E.g. a stretch of 100 rows whose hashes sum to S, and the database still reports 100
        // rows summing to S: it is left alone.
        if (now.first == end - start && now.second == sum)
            continue;
        // From after the previous stretch's last row through this one's; the first stretch has no
        // lower bound, so rows that came in above fall into it.
        TVViewBounds bounds{i > 0 ? std::optional<TVViewCursor>(ends.at(i - 1)) : std::nullopt, ends.at(i), std::nullopt};
        // Room for rows that come in between the comparison and this read.
        const qint64 limit = std::min<qint64>(now.first + chunk, kNoLimit);
        std::optional<QList<Row>> rows = ReadRows(bounds, static_cast<int>(limit));
        if (!rows)
            return false;
        ApplyRows(start, end, std::move(*rows));
    }
    // Insertions may have pushed the model past maxRows; the excess at the bottom goes.
    if (m_rows.size() > maxRows) {
        beginRemoveRows({}, maxRows, static_cast<int>(m_rows.size() - 1));
        m_rows.resize(maxRows);
        endRemoveRows();
    }
    // Once the maximum is reached, canFetchMore stops offering pages.
    if (Remaining() == 0)
        m_atEnd = true;
    return true;
}

bool TVMessageViewModel::Refresh()
{
    if (!m_open)
        return false;
    m_lastError = {};
    if (m_source)
        return RefreshSource();
    // A statement's rows have no cursor, so they are reread whole and matched by all their values.
    std::optional<QList<Row>> rows = ReadStatement(m_sql, m_fetch.maxRows > 0 ? m_fetch.maxRows : kNoLimit, 0);
    if (!rows)
        return false;
    ApplyRows(0, m_rows.size(), std::move(*rows));
    return true;
}

int TVMessageViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TVMessageViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TVMessageViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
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
    // Only a source is read in pages.
    return !parent.isValid() && m_open && !m_atEnd && m_source.has_value();
}

void TVMessageViewModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const int limit = std::min(m_fetch.pageSize, Remaining());
    TVViewBounds bounds;
    if (!m_rows.isEmpty())
        bounds.after = m_rows.last().cursor;
    std::optional<QList<Row>> rows = ReadRows(bounds, limit);
    if (!rows) {
        // The rows read so far stay; the rest cannot be had now.
        m_atEnd = true;
        return;
    }
    // Remaining() still counts before the append. E.g. pageSize 100, maxRows 250, 200 shown: limit
    // 50; 50 read gives 50 - 50 = 0, so the end is reached.
    m_atEnd = rows->size() < limit || Remaining() - rows->size() <= 0;
    if (rows->isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(rows->size()) - 1);
    m_rows += std::move(*rows);
    endInsertRows();
}

TVViewQuery TVMessageViewModel::GetQuery() const
{
    TVViewQuery query;
    if (!m_open)
        return query;
    query.source = m_source;
    // A source is read again from its definition; only a plain statement travels as SQL.
    if (!m_source)
        query.statement = m_sql;
    query.pageSize = m_fetch.pageSize;
    query.maxRows = m_fetch.maxRows;
    return query;
}

int TVMessageViewModel::ColumnIndex(const QString &name) const
{
    // -1 both for an unknown name and for a closed model with no columns.
    return m_columnIndex.value(name.toUpper(), -1);
}

QVariant TVMessageViewModel::Value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows.at(row).values.at(column);
}

QVariant TVMessageViewModel::Value(int row, const QString &column) const
{
    return Value(row, ColumnIndex(column));
}

QString TVMessageViewModel::DisplayText(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return QString();
    // The handler may look up other columns of the same row by name, and the driver is passed
    // along with them.
    return TVMessageDisplay::Text(m_handlers.at(column), m_columns.at(column),
                                  [this, row](const QString &name) { return Value(row, name); }, m_driver);
}

std::optional<int> TVMessageViewModel::CountAll()
{
    if (!m_open)
        return std::nullopt;
    // Counts the whole view, as GetQuery describes it, with the same planner the reads use.
    return TVViewRowReader::Count(Database(), GetQuery(), m_planner, m_lastError);
}
