#pragma once

#include "desktop/data/views/view_planner.h"
#include "desktop/data/views/view_source.h"
#include "store/db/db_error.h"

#include <QList>
#include <QSqlDatabase>

#include <optional>

// How a stretch of a view (TVViewSource) is read on a connection: the
// parts that have no row now are left out, and each part is read plainly
// or through its text index, whichever is cheaper for the stretch
// (TVViewPlanner). Shared
// by the grid's model, which reads a page at a time for the window, and by
// the readers of jobs, which read every row of a view on a connection of
// their own. Used on the thread that owns db.
namespace TVViewRead {

// Pages are weighed against the index at this size at most.
constexpr int kProbePage = TVViewPlanner::kProbePage;

// The source without the parts that have no row now; nullopt (error set)
// when asking fails.
std::optional<TVViewSource> LiveSource(const QSqlDatabase &db, const TVViewSource &source, TVDBError &error);

// The statement of at most limit rows of the stretch (the columns, the key
// columns, QV_HASH): the live source, each part read as planner finds
// cheaper.
std::optional<TVBoundSQL> RowsStatement(const QSqlDatabase &db, const TVViewSource &source,
                                        const TVViewBounds &bounds, int limit, TVViewPlanner &planner,
                                        TVDBError &error);

// The statement of one row, one column: how many rows the view has.
std::optional<TVBoundSQL> CountStatement(const QSqlDatabase &db, const TVViewSource &source, TVViewPlanner &planner,
                                         TVDBError &error);

// Where each sort term's value stands in a row read (the columns, then the
// key columns); -1 for a term that is neither.
QList<int> CursorColumns(const TVViewSource &source);

} // namespace TVViewRead
