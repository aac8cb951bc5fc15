#include "desktop/data/message_view_model.h"

#include "store/db/db_connection.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <limits>

namespace {

constexpr int kNoLimit = std::numeric_limits<int>::max();
// Whether a part's indexed rows are the cheaper read is told by its first
// kWindowPages pages' worth of plain rows (at least kMinWindow): how many of
// them match, and so how far a page reaches in order.
constexpr int kWindowPages = 2;
constexpr int kMinWindow = 2000;
constexpr int kProbePage = 1000;
// Reading a row through the text index costs about as much as reading this
// many rows in order: the index's walk, the look-up of the row, and the
// sort of every row found.
constexpr int kIndexedRowCost = 4;
// Matches of a whole table that the index reads at little cost: counting
// them never goes further.
constexpr int kFewMatches = 10000;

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
    m_columns.clear();
    m_columnIndex.clear();
    m_handlers.clear();
    m_cursorColumns.clear();
    m_source.reset();
    m_probes.clear();
    m_indexedMatches.clear();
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
    std::optional<QList<Row>> rows = ReadStatement(m_sql, Remaining(), 0);
    m_open = rows.has_value();
    if (rows)
        m_rows = std::move(*rows);
    m_atEnd = true;
    endResetModel();
    return m_open;
}

bool TVMessageViewModel::Open(const QSqlDatabase &db, const TVViewSource &source, Fetch fetch)
{
    beginResetModel();
    Reset(db, fetch);
    m_source = source;
    // Where each sort term's value stands in a row read: the columns, then
    // the key columns.
    for (const TVViewSortTerm &term : source.order) {
        int at = static_cast<int>(source.columns.indexOf(term.CursorColumn()));
        if (at < 0 && source.keyColumns.contains(term.CursorColumn()))
            at = static_cast<int>(source.columns.size() + source.keyColumns.indexOf(term.CursorColumn()));
        m_cursorColumns << at;
        if (at < 0)
            m_lastError = TVDBError::Make(TVDBErrorKind::Refused,
                                          QStringLiteral("the view is not ordered by its columns (%1)").arg(term.column));
    }
    if (source.IsEmpty() || source.order.isEmpty())
        m_lastError = TVDBError::Make(TVDBErrorKind::Refused, QStringLiteral("the view has nothing to read"));
    const int limit = std::min(m_fetch.pageSize > 0 ? m_fetch.pageSize : kNoLimit, Remaining());
    m_sql = TVViewSQL::Rows(source, {}, limit);
    std::optional<QList<Row>> rows;
    if (!m_lastError.IsError())
        rows = ReadRows({}, limit);
    m_open = rows.has_value();
    if (rows) {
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
    m_open = false;
    m_atEnd = true;
    endResetModel();
}

int TVMessageViewModel::Remaining() const
{
    if (m_fetch.maxRows <= 0)
        return kNoLimit;
    return std::max(0, m_fetch.maxRows - static_cast<int>(m_rows.size()));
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
    for (int i = 0; i < visible; ++i) {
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

std::optional<TVViewSource> TVMessageViewModel::LiveSource()
{
    const TVViewSource &source = *m_source;
    const auto known = std::count_if(source.parts.cbegin(), source.parts.cend(),
                                     [](const TVViewPart &part) { return !part.occupancy.IsEmpty(); });
    if (known < 2)
        return source;
    QSqlQuery query(Database());
    if (!RunSQL(query, TVViewSQL::Occupancy(source), m_lastError))
        return std::nullopt;
    if (!query.next()) {
        m_lastError = TVDBError::From(query.lastError(), QStringLiteral("cannot tell which folders have messages"));
        return std::nullopt;
    }
    TVViewSource live = source;
    live.parts.clear();
    int column = 0;
    for (const TVViewPart &part : source.parts) {
        if (part.occupancy.IsEmpty() || query.value(column++).toInt() > 0)
            live.parts << part;
    }
    // Nothing to read: one part still gives the columns.
    if (live.parts.isEmpty())
        live.parts << source.parts.first();
    return live;
}

std::optional<int> TVMessageViewModel::CountOf(const TVBoundSQL &sql)
{
    QSqlQuery query(Database());
    if (!RunSQL(query, sql, m_lastError))
        return std::nullopt;
    return query.next() ? query.value(0).toInt() : 0;
}

std::optional<TVMessageViewModel::Probe> TVMessageViewModel::ProbePart(const TVViewSource &source, int part,
                                                                     const TVViewBounds &bounds, int page)
{
    // From the start, the probe of a part is asked again by a count and by
    // the next reading of the first page: it is kept until the next Open.
    // Probes within bounds serve the one read they are made for.
    const bool fromStart = !bounds.after && !bounds.through;
    QHash<QString, Probe> &probes = fromStart ? m_probes : m_readProbes;
    QString key = source.parts.at(part).rows.text + u'\x1f' + QString::number(page);
    if (!fromStart)
        key += u'\x1f' + IdentityText(bounds.after.value_or(TVViewCursor())) + u'\x1f' +
               IdentityText(bounds.through.value_or(TVViewCursor()));
    const auto kept = probes.constFind(key);
    if (kept != probes.constEnd())
        return *kept;
    Probe result;
    result.window = std::max(kMinWindow, kWindowPages * page);
    std::optional<int> matches;
    if (!source.parts.at(part).extent.IsEmpty() && source.order.first().column == QLatin1String("SMSDATE")) {
        // The window's end found in the folder index, the rows up to it
        // tested in no order: the condition is then tested before a part's
        // row is joined to what it looks up.
        const std::optional<QVariant> end = FirstTermAt(source, part, bounds, result.window - 1);
        if (!end)
            return std::nullopt;
        TVViewBounds window = bounds;
        if (end->isValid())
            window.floor = *end;
        matches = CountOf(TVViewSQL::MatchProbe(source, part, window, page));
    } else {
        matches = CountOf(TVViewSQL::WindowProbe(source, part, bounds, result.window, page));
    }
    if (!matches)
        return std::nullopt;
    result.matches = *matches;
    probes.insert(key, result);
    return result;
}

std::optional<int> TVMessageViewModel::IndexedMatches(const TVViewPart &part, int upTo)
{
    // The count of a table's matches is asked by each of its parts, with
    // limits of their own: the highest count made answers every lower limit.
    const QString key = part.indexedCount.text + u'\x1f' + part.indexedCount.values.value(0).toString();
    const auto kept = m_indexedMatches.constFind(key);
    if (kept != m_indexedMatches.constEnd() && (kept->first >= upTo || kept->second < kept->first))
        return std::min(kept->second, upTo);
    TVBoundSQL sql = part.indexedCount;
    sql.values << upTo;
    const std::optional<int> counted = CountOf(sql);
    if (!counted)
        return std::nullopt;
    m_indexedMatches.insert(key, {upTo, *counted});
    return *counted;
}

std::optional<int> TVMessageViewModel::RowsUpTo(const TVViewSource &source, int part, const TVViewBounds &bounds,
                                                int upTo)
{
    return CountOf(TVViewSQL::WindowProbe(source, part, bounds, upTo, 0, true));
}

std::optional<QList<bool>> TVMessageViewModel::ChooseIndexedParts(const TVViewSource &source, const TVViewBounds &bounds,
                                                                  int limit)
{
    QList<bool> indexed;
    const int page = std::min({limit, m_fetch.pageSize > 0 ? m_fetch.pageSize : kProbePage, kProbePage});
    for (int part = 0; part < source.parts.size(); ++part) {
        const TVViewPart &p = source.parts.at(part);
        if (p.indexedRows.IsEmpty() || p.indexedCount.IsEmpty()) {
            indexed << false;
            continue;
        }
        // A condition most rows meet fills a page within the first rows in
        // order. Otherwise those rows tell how far in order a page reaches,
        // against which the index costs its table's every match; and a
        // part with fewer rows than that is read whole in order at less.
        const std::optional<Probe> probe = ProbePart(source, part, bounds, page);
        if (!probe)
            return std::nullopt;
        if (probe->matches >= page) {
            indexed << false;
            continue;
        }
        const qint64 inOrder = probe->matches > 0 ? qint64(page) * probe->window / probe->matches : kNoLimit;
        const int worth = static_cast<int>(std::min<qint64>(kFewMatches, inOrder / kIndexedRowCost));
        const std::optional<int> matches = IndexedMatches(p, worth);
        if (!matches)
            return std::nullopt;
        if (*matches >= worth && inOrder < kNoLimit) {
            indexed << false; // the index reads more than a page in order
            continue;
        }
        const int indexedCost = kIndexedRowCost * std::max(*matches, 1);
        const std::optional<int> rows = RowsUpTo(source, part, bounds, indexedCost);
        if (!rows)
            return std::nullopt;
        indexed << (*rows >= indexedCost);
    }
    return indexed;
}

std::optional<QVariant> TVMessageViewModel::FirstTermAt(const TVViewSource &source, int part, const TVViewBounds &bounds,
                                                        int offset)
{
    QSqlQuery query(Database());
    if (!RunSQL(query, TVViewSQL::FirstTermAt(source, part, bounds, offset), m_lastError))
        return std::nullopt;
    if (!query.next() || query.isNull(0))
        return QVariant();
    return query.value(0);
}

std::optional<QVariant> TVMessageViewModel::EstimateFloor(const TVViewSource &source, const TVViewBounds &bounds, int limit)
{
    if (source.order.isEmpty() || source.order.first().column != QLatin1String("SMSDATE"))
        return std::nullopt;
    const int page = std::min({limit, m_fetch.pageSize > 0 ? m_fetch.pageSize : kProbePage, kProbePage});
    std::optional<QString> floor;
    for (int part = 0; part < source.parts.size(); ++part) {
        if (source.parts.at(part).extent.IsEmpty())
            continue;
        const std::optional<Probe> probe = ProbePart(source, part, bounds, page);
        if (!probe)
            return std::nullopt;
        if (probe->matches == 0)
            continue;
        // Where the part alone is expected to have shown limit rows, with
        // a quarter to spare.
        const qint64 reach = qint64(limit) * probe->window / probe->matches * 5 / 4;
        if (reach > kNoLimit)
            continue;
        const std::optional<QVariant> at = FirstTermAt(source, part, bounds, static_cast<int>(reach));
        if (!at)
            return std::nullopt;
        if (!at->isValid())
            continue; // the part does not reach that far
        // Date texts of one database sort as their times do.
        const QString value = at->toString();
        if (!floor || (source.order.first().descending ? value > *floor : value < *floor))
            floor = value;
    }
    if (!floor)
        return std::nullopt;
    return QVariant(*floor);
}

std::optional<QList<bool>> TVMessageViewModel::ChooseIndexedCountParts(const TVViewSource &source)
{
    QList<bool> indexed;
    for (const TVViewPart &countPart : source.countParts) {
        if (countPart.indexedRows.IsEmpty() || countPart.indexedCount.IsEmpty()) {
            indexed << false;
            continue;
        }
        // A count reads every row of its folders in order, or every row
        // the index finds in the table. A table's few matches are read
        // through the index unless its folders hold fewer rows; many
        // matches when one of its large folders shows them sparse.
        const std::optional<int> matches = IndexedMatches(countPart, kFewMatches);
        if (!matches)
            return std::nullopt;
        const int indexedCost = kIndexedRowCost * std::max(*matches, 1);
        bool viaIndex = false;
        int plainRows = 0;
        for (int part = 0; part < source.parts.size() && !viaIndex; ++part) {
            if (source.parts.at(part).table != countPart.table || source.parts.at(part).indexedRows.IsEmpty())
                continue;
            if (*matches < kFewMatches) {
                const std::optional<int> rows = RowsUpTo(source, part, {}, indexedCost);
                if (!rows)
                    return std::nullopt;
                plainRows += *rows;
                viaIndex = plainRows >= indexedCost;
                continue;
            }
            const std::optional<Probe> probe = ProbePart(source, part, {}, kProbePage);
            if (!probe)
                return std::nullopt;
            if (probe->matches * kIndexedRowCost >= probe->window)
                continue;
            const std::optional<int> rows = RowsUpTo(source, part, {}, probe->window);
            if (!rows)
                return std::nullopt;
            viaIndex = *rows >= probe->window;
        }
        indexed << viaIndex;
    }
    return indexed;
}

std::optional<QList<TVMessageViewModel::Row>> TVMessageViewModel::ReadRows(const TVViewBounds &bounds, int limit)
{
    if (limit <= 0)
        return QList<Row>();
    m_readProbes.clear();
    const std::optional<TVViewSource> source = LiveSource();
    if (!source)
        return std::nullopt;
    const std::optional<QList<bool>> indexed = ChooseIndexedParts(*source, bounds, limit);
    if (!indexed)
        return std::nullopt;
    const int keyCount = static_cast<int>(source->keyColumns.size()) + 1;
    // Several parts each read up to a page of their own, of which the page
    // keeps the first: when the probes tell about where one part alone
    // fills the page, the others need not be read beyond it. Too close a
    // guess leaves the page short, and the read goes again without it.
    if (!source->condition.IsEmpty() && !bounds.through && !bounds.floor && source->parts.size() > 1) {
        const std::optional<QVariant> floor = EstimateFloor(*source, bounds, limit);
        if (!floor && m_lastError.IsError())
            return std::nullopt;
        if (floor) {
            TVViewBounds narrowed = bounds;
            narrowed.floor = floor;
            std::optional<QList<Row>> rows = ReadStatement(TVViewSQL::Rows(*source, narrowed, limit, *indexed), limit, keyCount);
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
        if (at < ids.size() && ids.at(at) == id) {
            --ahead[id];
            Row &row = m_rows[here()];
            if (row.values != rows.at(i).values) {
                row = std::move(rows[i]);
                emit dataChanged(index(static_cast<int>(here()), 0), index(static_cast<int>(here()), lastColumn));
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
        beginRemoveRows({}, static_cast<int>(here()), static_cast<int>(here()));
        m_rows.removeAt(here());
        ids.removeAt(at);
        endRemoveRows();
    }
    if (at < ids.size()) {
        beginRemoveRows({}, static_cast<int>(here()), static_cast<int>(first + ids.size() - 1));
        m_rows.erase(m_rows.begin() + here(), m_rows.begin() + first + ids.size());
        endRemoveRows();
    }
}

bool TVMessageViewModel::RefreshSource()
{
    m_readProbes.clear();
    const int maxRows = m_fetch.maxRows > 0 ? m_fetch.maxRows : kNoLimit;
    const int chunk = m_fetch.pageSize > 0 ? m_fetch.pageSize : kProbePage;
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
        std::optional<QList<Row>> rows = ReadRows({ends.last(), std::nullopt}, limit);
        if (!rows)
            return false;
        m_atEnd = rows->size() < limit;
        ApplyRows(shown, shown, std::move(*rows));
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
        TVViewBounds bounds{i > 0 ? std::optional<TVViewCursor>(ends.at(i - 1)) : std::nullopt, ends.at(i)};
        // Room for rows that come in between the comparison and this read.
        const qint64 limit = std::min<qint64>(now.first + chunk, kNoLimit);
        std::optional<QList<Row>> rows = ReadRows(bounds, static_cast<int>(limit));
        if (!rows)
            return false;
        ApplyRows(start, end, std::move(*rows));
    }
    if (m_rows.size() > maxRows) {
        beginRemoveRows({}, maxRows, static_cast<int>(m_rows.size() - 1));
        m_rows.resize(maxRows);
        endRemoveRows();
    }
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
    m_atEnd = rows->size() < limit || Remaining() - rows->size() <= 0;
    if (rows->isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(rows->size()) - 1);
    m_rows += std::move(*rows);
    endInsertRows();
}

int TVMessageViewModel::ColumnIndex(const QString &name) const
{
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
    return TVMessageDisplay::Text(m_handlers.at(column), m_columns.at(column),
                                  [this, row](const QString &name) { return Value(row, name); }, m_driver);
}

std::optional<int> TVMessageViewModel::CountAll()
{
    if (!m_open)
        return std::nullopt;
    TVBoundSQL sql;
    if (m_source) {
        const std::optional<TVViewSource> source = LiveSource();
        if (!source)
            return std::nullopt;
        const std::optional<QList<bool>> indexed =
            source->countParts.isEmpty() ? ChooseIndexedParts(*source, {}, kProbePage) : ChooseIndexedCountParts(*source);
        if (!indexed)
            return std::nullopt;
        sql = TVViewSQL::Count(*source, *indexed);
    } else {
        sql = {QStringLiteral("SELECT COUNT(*) FROM (") + m_sql.text + QStringLiteral(") Q"), m_sql.values};
    }
    QSqlQuery query(Database());
    TVDBError error;
    if (!RunSQL(query, sql, error) || !query.next()) {
        m_lastError = error.IsError() ? error : TVDBError::From(query.lastError(), QStringLiteral("cannot count the view"));
        return std::nullopt;
    }
    const qlonglong count = query.value(0).toLongLong();
    query.finish();
    const qlonglong capped = m_fetch.maxRows > 0 ? std::min<qlonglong>(count, m_fetch.maxRows) : count;
    return static_cast<int>(std::min<qlonglong>(capped, std::numeric_limits<int>::max()));
}
