/*
 * Helpers that decide how a message view's rows are read before its SQL is built. LiveSource drops
 * parts that the occupancy query reports empty. ChooseIndexedParts probes each remaining part to
 * choose indexed or plain reading. RowsStatement and CountStatement run these two in that order
 * and pass the result to TVViewSQL. CursorColumns maps each sort term to the result column its
 * cursor value comes from. Any failed query gives nullopt, with error set.
 */
#include "desktop/data/view_read.h"

#include "store/db/db_connection.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

// A part's indexed rows are read instead of its plain rows when the first
// kWindowPages pages' worth of plain rows hold less than a page of matches.
constexpr int kWindowPages = 10;
// Floor of the probe window: with a page of 100 the window is max(10000, 10 * 100) = 10000 rows;
// only pages above 1000 rows raise it.
constexpr int kMinWindow = 10000;

} // namespace

namespace TVViewRead {

std::optional<TVViewSource> LiveSource(const QSqlDatabase &db, const TVViewSource &source, TVDBError &error)
{
    const auto known = std::count_if(source.parts.cbegin(), source.parts.cend(),
                                     [](const TVViewPart &part) { return !part.occupancy.IsEmpty(); });
    // With fewer than two parts that have an occupancy check, the query is not worth running and
    // the source is used unchanged.
    if (known < 2)
        return source;
    QSqlQuery query(db);
    if (!RunSQL(query, TVViewSQL::Occupancy(source), error))
        return std::nullopt;
    if (!query.next()) {
        error = TVDBError::From(query.lastError(), QStringLiteral("cannot tell which folders have messages"));
        return std::nullopt;
    }
    TVViewSource live = source;
    live.parts.clear();
    int column = 0;
    for (const TVViewPart &part : source.parts) {
        // Parts without an occupancy check use no result column and are always kept; each checked
        // part reads the next column, so the Occupancy statement must give one column per checked
        // part, in part order.
        if (part.occupancy.IsEmpty() || query.value(column++).toInt() > 0)
            live.parts << part;
    }
    // Nothing to read: one part still gives the columns.
    if (live.parts.isEmpty())
        live.parts << source.parts.first();
    return live;
}

std::optional<QList<bool>> ChooseIndexedParts(const QSqlDatabase &db, const TVViewSource &source,
                                              const TVViewBounds &bounds, int limit, int pageSize, TVDBError &error)
{
    QList<bool> indexed;
    // The smallest of limit, the page size (kProbePage when the page size is not positive) and
    // kProbePage.
    const int page = std::min({limit, pageSize > 0 ? pageSize : kProbePage, kProbePage});
    const int window = std::max(kMinWindow, kWindowPages * page);
    for (int part = 0; part < source.parts.size(); ++part) {
        const TVViewPart &p = source.parts.at(part);
        // No indexed rows means plain reading, and fewIndexed means indexed reading; neither case
        // is probed.
        if (p.indexedRows.IsEmpty() || p.fewIndexed) {
            indexed << p.fewIndexed;
            continue;
        }
        // A condition most rows meet fills a page within the first rows in
        // order; one few rows meet is cheaper to look up in the index -
        // unless the part has few rows anyway.
        const auto probe = [&](bool counting) -> std::optional<int> {
            QSqlQuery query(db);
            if (!RunSQL(query, TVViewSQL::WindowProbe(source, part, bounds, window, page, counting), error))
                return std::nullopt;
            return query.next() ? query.value(0).toInt() : 0;
        };
        const std::optional<int> matches = probe(false);
        if (!matches)
            return std::nullopt;
        // A full page of matches within the window: reading plain rows in order fills a page soon
        // enough.
        if (*matches >= page) {
            indexed << false;
            continue;
        }
        const std::optional<int> rows = probe(true);
        if (!rows)
            return std::nullopt;
        // Few matches: the index is used only when the counting probe finds at least window rows.
        // For example, 3 matches with a 10000-row window and 10000 or more rows gives indexed,
        // while 3 matches in 500 rows gives plain.
        indexed << (*rows >= window);
    }
    return indexed;
}

std::optional<TVBoundSQL> RowsStatement(const QSqlDatabase &db, const TVViewSource &source,
                                        const TVViewBounds &bounds, int limit, int pageSize, TVDBError &error)
{
    const std::optional<TVViewSource> live = LiveSource(db, source, error);
    if (!live)
        return std::nullopt;
    const std::optional<QList<bool>> indexed = ChooseIndexedParts(db, *live, bounds, limit, pageSize, error);
    if (!indexed)
        return std::nullopt;
    return TVViewSQL::Rows(*live, bounds, limit, *indexed);
}

std::optional<TVBoundSQL> CountStatement(const QSqlDatabase &db, const TVViewSource &source, int pageSize,
                                         TVDBError &error)
{
    const std::optional<TVViewSource> live = LiveSource(db, source, error);
    if (!live)
        return std::nullopt;
    // A count has no bounds and passes kProbePage as limit, so the probe page is kProbePage,
    // capped by a smaller positive page size.
    const std::optional<QList<bool>> indexed = ChooseIndexedParts(db, *live, {}, kProbePage, pageSize, error);
    if (!indexed)
        return std::nullopt;
    return TVViewSQL::Count(*live, *indexed);
}

QList<int> CursorColumns(const TVViewSource &source)
{
    QList<int> columns;
    for (const TVViewSortTerm &term : source.order) {
        // -1 when the cursor column is neither a shown column nor a key column. Key columns are
        // numbered after the shown ones: with 5 shown columns, the second key column is 6.
        int at = static_cast<int>(source.columns.indexOf(term.CursorColumn()));
        if (at < 0 && source.keyColumns.contains(term.CursorColumn()))
            at = static_cast<int>(source.columns.size() + source.keyColumns.indexOf(term.CursorColumn()));
        columns << at;
    }
    return columns;
}

} // namespace TVViewRead
