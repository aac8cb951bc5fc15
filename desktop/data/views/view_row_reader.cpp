/*
 * Reads every row of a TVViewQuery in the view's order, either streaming a plain statement or,
 * when there is a source, a page at a time. Each ReadPage asks TVViewRead::RowsStatement for at
 * most a page of rows after m_after, stores them whole, then sets m_after to the last row's sort
 * values, so the next page starts strictly after that row. Next walks m_page with m_at and reads
 * another page when it runs out; Value finds columns by upper-case name in m_columns, taken from
 * the first result. Fail keeps the error and makes every later Next return false; maxRows caps
 * Next, ReadPage and Count.
 */
#include "desktop/data/views/view_row_reader.h"

#include "desktop/data/views/view_read.h"
#include "store/db/db_connection.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <limits>

TVViewRowReader::TVViewRowReader(const QSqlDatabase &db, const TVViewQuery &query)
    : m_db(db), m_query(query), m_driver(DBDriverOf(db)), m_planner(query.pageSize)
{
    // An empty query is refused at once, so Next returns false without running anything.
    if (m_query.IsEmpty()) {
        Fail(TVDBError::Make(TVDBErrorKind::Refused, QStringLiteral("the view has nothing to read")));
        return;
    }
    if (!m_query.source)
        return;
    m_cursorColumns = TVViewRead::CursorColumns(*m_query.source);
    // Each page's cursor needs every sort term's value from the row read, so a source with no
    // order, or with a term outside its columns and key columns, is refused.
    if (m_query.source->order.isEmpty() || m_cursorColumns.contains(-1))
        Fail(TVDBError::Make(TVDBErrorKind::Refused, QStringLiteral("the view is not ordered by its columns")));
}

TVViewRowReader::~TVViewRowReader() = default;

std::optional<int> TVViewRowReader::Count(const QSqlDatabase &db, const TVViewQuery &query, TVDBError &error)
{
    // A planner of its own: whatever it learns is dropped once the count returns.
    TVViewPlanner planner(query.pageSize);
    return Count(db, query, planner, error);
}

std::optional<int> TVViewRowReader::Count(const QSqlDatabase &db, const TVViewQuery &query, TVViewPlanner &planner,
                                          TVDBError &error)
{
    TVBoundSQL sql;
    if (query.source) {
        const std::optional<TVBoundSQL> count = TVViewRead::CountStatement(db, *query.source, planner, error);
        if (!count)
            return std::nullopt;
        sql = *count;
    } else {
        // A plain statement is counted by wrapping it whole in a subquery.
        sql = {QStringLiteral("SELECT COUNT(*) FROM (") + query.statement.text + QStringLiteral(") Q"),
               query.statement.values};
    }
    QSqlQuery counted(db);
    if (!RunSQL(counted, sql, error))
        return std::nullopt;
    if (!counted.next()) {
        error = TVDBError::From(counted.lastError(), QStringLiteral("cannot count the view"));
        return std::nullopt;
    }
    const qlonglong rows = counted.value(0).toLongLong();
    // Example: 5000 rows with maxRows 1000 give 1000; the result is then held to the largest int.
    const qlonglong capped = query.maxRows > 0 ? std::min<qlonglong>(rows, query.maxRows) : rows;
    return static_cast<int>(std::min<qlonglong>(capped, std::numeric_limits<int>::max()));
}

// Returns false so callers can end with return Fail(...); the page is cleared so Value gives
// nothing afterwards.
bool TVViewRowReader::Fail(const TVDBError &error)
{
    m_error = error;
    m_failed = true;
    m_page.clear();
    return false;
}

void TVViewRowReader::TakeColumns(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    // A source's rows end in their key columns and their hash, which are
    // not the view's.
    const int visible = m_query.source ? std::min<int>(record.count(), static_cast<int>(m_query.source->columns.size()))
                                       : record.count();
    // PostgreSQL reports the names folded to lower case.
    for (int i = 0; i < visible; ++i)
        m_columns.insert(record.fieldName(i).toUpper(), i);
}

bool TVViewRowReader::StartStatement()
{
    // Run once, on the first Next, for a query without a source; its rows are then read as they
    // stream.
    m_statement = std::make_unique<QSqlQuery>(m_db);
    TVDBError error;
    if (!RunSQL(*m_statement, m_query.statement, error))
        return Fail(error);
    TakeColumns(*m_statement);
    return true;
}

bool TVViewRowReader::ReadPage()
{
    m_page.clear();
    // Example: pageSize 0 reads 1000; with maxRows 2500 and 2000 rows already read, only 500.
    int limit = m_query.pageSize > 0 ? m_query.pageSize : kDefaultPage;
    if (m_query.maxRows > 0)
        limit = std::min(limit, m_query.maxRows - m_rowCount);
    // Nothing left under maxRows: marked as the last page without asking the database.
    if (limit <= 0) {
        m_lastPage = true;
        return true;
    }
    TVDBError error;
    const std::optional<TVBoundSQL> sql =
        TVViewRead::RowsStatement(m_db, *m_query.source, {m_after, std::nullopt, std::nullopt}, limit, m_planner, error);
    if (!sql)
        return Fail(error);
    // The page is read whole and its statement ended before the next one
    // is planned: on PostgreSQL a statement in between would cut a streamed
    // result short.
    QSqlQuery query(m_db);
    if (!RunSQL(query, *sql, error))
        return Fail(error);
    if (m_columns.isEmpty())
        TakeColumns(query);
    const int width = query.record().count();
    while (query.next()) {
        QVariantList values;
        values.reserve(width);
        for (int i = 0; i < width; ++i)
            values << query.value(i);
        m_page << std::move(values);
    }
    if (query.lastError().isValid())
        return Fail(TVDBError::From(query.lastError(), QStringLiteral("reading the view broke off")));
    // A short page means nothing follows: 400 rows for a limit of 1000 end the read. A full page
    // may be followed by an empty one, which Next then ends on.
    m_lastPage = m_page.size() < limit;
    // An empty page leaves m_after as it was.
    if (!m_page.isEmpty()) {
        TVViewCursor cursor;
        for (const int at : m_cursorColumns)
            cursor << m_page.last().value(at);
        m_after = cursor;
    }
    return true;
}

bool TVViewRowReader::Next()
{
    if (m_failed || (m_query.maxRows > 0 && m_rowCount >= m_query.maxRows))
        return false;
    if (!m_query.source) {
        if (!m_statement && !StartStatement())
            return false;
        if (!m_statement->next()) {
            if (m_statement->lastError().isValid())
                Fail(TVDBError::From(m_statement->lastError(), QStringLiteral("reading the view broke off")));
            return false;
        }
        ++m_rowCount;
        return true;
    }
    // m_at starts at -1 against an empty page, so the first Next reads the first page.
    ++m_at;
    if (m_at >= m_page.size()) {
        if (m_lastPage || !ReadPage() || m_page.isEmpty())
            return false;
        // m_at is reset only after a page with rows was read.
        m_at = 0;
    }
    ++m_rowCount;
    return true;
}

QVariant TVViewRowReader::Value(const QString &column) const
{
    const auto found = m_columns.constFind(column.toUpper());
    if (found == m_columns.constEnd())
        return {};
    // For a plain statement the value comes from the query's current row.
    if (m_statement)
        return m_statement->value(*found);
    // Before the first Next or past the end there is no row: an invalid QVariant.
    if (m_at < 0 || m_at >= m_page.size())
        return {};
    return m_page.at(m_at).value(*found);
}
