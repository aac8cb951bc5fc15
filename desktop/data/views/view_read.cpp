/*
 * Builds the statements a view is read and counted by, after leaving out the parts that hold no
 * row now. RowsStatement and CountStatement both start from LiveSource, then ask the planner which
 * parts to read through their text index (and, for counts, which to count by index totals) and
 * hand those choices to TVViewSQL. RowsStatement clears the planner's probes within bounds before
 * choosing, since each serves one read; CountStatement does not clear them. CursorColumns maps the
 * sort terms onto positions in a row that RowsStatement's result gives.
 */
#include "desktop/data/views/view_read.h"

#include "store/db/db_connection.h"

#include <QSqlQuery>

#include <algorithm>

namespace TVViewRead {

std::optional<TVViewSource> LiveSource(const QSqlDatabase &db, const TVViewSource &source, TVDBError &error)
{
    const auto known = std::count_if(source.parts.cbegin(), source.parts.cend(),
                                     [](const TVViewPart &part) { return !part.occupancy.IsEmpty(); });
    // With no part or only one part able to tell whether it holds rows, nothing is asked and the
    // source comes back unchanged.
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
    // Occupancy gives one column per part that has an occupancy statement, in the parts' order;
    // the || short-circuits, so column advances only for those parts. Example: parts A
    // (occupancy), B (none), C (occupancy) read columns 0 and 1, and B is always kept.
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

std::optional<TVBoundSQL> RowsStatement(const QSqlDatabase &db, const TVViewSource &source,
                                        const TVViewBounds &bounds, int limit, TVViewPlanner &planner,
                                        TVDBError &error)
{
    const std::optional<TVViewSource> live = LiveSource(db, source, error);
    if (!live)
        return std::nullopt;
    // Cleared before choosing, so no probe made for an earlier stretch's bounds is weighed for
    // this one.
    planner.BeginRead();
    const std::optional<QList<bool>> indexed = planner.ChooseIndexedParts(db, *live, bounds, limit, error);
    if (!indexed)
        return std::nullopt;
    return TVViewSQL::Rows(*live, bounds, limit, *indexed);
}

std::optional<TVBoundSQL> CountStatement(const QSqlDatabase &db, const TVViewSource &source, TVViewPlanner &planner,
                                         TVDBError &error)
{
    const std::optional<TVViewSource> live = LiveSource(db, source, error);
    if (!live)
        return std::nullopt;
    // TVViewSQL::Count checks totals first: a part counted as its index total less its outside
    // rows ignores its indexed choice.
    const std::optional<QList<bool>> totals = planner.ChooseIndexTotals(db, *live, error);
    if (!totals)
        return std::nullopt;
    const std::optional<QList<bool>> indexed = planner.ChooseIndexedCountParts(db, *live, error);
    if (!indexed)
        return std::nullopt;
    return TVViewSQL::Count(*live, *indexed, *totals);
}

QList<int> CursorColumns(const TVViewSource &source)
{
    QList<int> columns;
    for (const TVViewSortTerm &term : source.order) {
        int at = static_cast<int>(source.columns.indexOf(term.CursorColumn()));
        // A term found only among the key columns stands after all the shown columns. Example: 3
        // columns and key columns [ID], a term on ID gives 3; a term in neither gives -1.
        if (at < 0 && source.keyColumns.contains(term.CursorColumn()))
            at = static_cast<int>(source.columns.size() + source.keyColumns.indexOf(term.CursorColumn()));
        columns << at;
    }
    return columns;
}

} // namespace TVViewRead
