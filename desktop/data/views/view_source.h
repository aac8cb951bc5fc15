#pragma once

#include "store/db/db_connection_string.h"
#include "store/db/db_statement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// What a message view reads, in a form that lets it read any stretch of its
// rows cheaply: parts whose rows together make the view (one per folder, so
// that each is read newest first along an index), a condition on the view's
// columns, and a total order. The model reads a page as "the next rows after
// the last one shown" (keyset paging): each part gives at most a page of
// its rows after that row, in order, and the database merges them. So a
// page deep down costs what the first one costs, and rows that arrive or
// leave between two pages make none repeat or go missing.
//
// Every part is a SELECT giving the view's columns and then the key
// columns, which the grid does not show: the exact form of the date (a
// PostgreSQL time stamp as text keeps its microseconds, which the driver's
// QDateTime drops) and what tells rows of one message apart.
//
// Each row read also carries a hash of what the grid shows (QV_HASH, last).
// Summed by the database over a stretch of rows, it tells a refresh which
// stretches changed without reading them.

// One term of the view's order.
struct TVViewSortTerm {
    QString column;          // a column of the parts' rows
    bool descending = false;
    bool nullable = true;    // NULLs come after every value, in either direction
    QString cursorColumn;    // the column a row's position takes the value from (empty: column)
    bool nullsFirst = false; // NULLs before every value instead (the order read backwards)

    const QString &CursorColumn() const { return cursorColumn.isEmpty() ? column : cursorColumn; }
};

struct TVViewPart {
    // "SELECT <columns>, <key columns> FROM ..." of the part's rows.
    TVBoundSQL rows;
    // The same rows, found through a text index for a condition few rows
    // meet (empty: none). Reading them costs what the matches of the whole
    // table cost, while the plain rows in order stop as soon as a page is
    // full: the model weighs the one against the other (see indexedCount).
    TVBoundSQL indexedRows;
    // With indexedRows: "SELECT COUNT(*) FROM (<matches> LIMIT ?) Q"
    // without the limit's value, which the reader adds: how many rows of the
    // whole table the index finds, counted up to that limit.
    TVBoundSQL indexedCount;
    // With indexedRows: the rowids of the table's matches (QV_MATCH), which
    // indexedRows looks up; and the same rows as indexedRows read from a
    // relation of the statement named matchesName that holds those rowids
    // (rowsOfMatches, with no values of its own). The runs of a read that
    // take one table's rows through its index then search it once, not once
    // each (empty: no relation is shared).
    TVBoundSQL matches;
    QString matchesName;
    QString rowsOfMatches;
    // Columns this part never gives as NULL: a first sort term among them
    // needs no second run for the rows without a value.
    QStringList neverNull;
    // Columns no two rows of this part share a value of (a key): the
    // part's rows are read in the order up to such a term, which then
    // decides alone, so that an index ending in it gives them in order.
    QStringList uniqueColumns;
    // The index finds few rows for the whole table: read its rows always,
    // without looking at a window first.
    bool fewIndexed = false;
    // "SELECT <date> AS SMSDATE FROM ..." of the same rows, or a superset,
    // that an index answers alone: how many rows a stretch of the part
    // roughly holds is counted on it (empty: on the rows).
    TVBoundSQL extent;
    // "SELECT ... FROM ..." that an index answers, finding a row whenever
    // the part has any (empty: not known). A read leaves out the parts
    // found empty just before: each would cost its planning and a look
    // into its index for nothing.
    TVBoundSQL occupancy;
    // The table the rows come from (counting reads each table once, see
    // TVViewSource::countParts).
    QString table;
    // Count parts, with TVViewSource::indexedCondition: "SELECT COUNT(*)
    // FROM ..." of the rows of the whole table meeting that condition, which
    // an index answers without reading the rows (empty: none does).
    TVBoundSQL indexedTotal;
    // With indexedTotal: the table's rows that are not the part's, in the
    // part's columns. The part's count is then the index's total less those
    // of them meeting the condition: cheap while they are few.
    TVBoundSQL outside;
};

struct TVViewSource {
    TVDBDriver driver = TVDBDriver::SQLite;
    QStringList columns;      // what the view shows, in order
    QStringList keyColumns;   // after them in every part, not shown
    // Per column, its expression over the merged page T2, for values looked
    // up only for the rows of a page; empty: T2.<column> for every column.
    QStringList finalExpressions;
    // The same values for many rows at once (a refresh's comparison): per
    // column an expression over T2 and the relations manyRowsJoins adds
    // after it, which look a value up once per value rather than once per
    // row; empty: finalExpressions.
    QStringList manyRowsExpressions;
    QString manyRowsJoins;
    QList<TVViewPart> parts;
    // The same rows for counting, one part per table of the parts (its
    // folders together, in no order): a count then reads a table and its
    // index once, not once per folder. Empty: the parts are counted.
    QList<TVViewPart> countParts;
    TVBoundSQL condition;     // over the columns (bare names); may be empty
    // The part of the condition that the count parts' indexedTotal counts
    // exactly, when the rest of it holds for every row of those parts (the
    // folders a search selects): empty otherwise.
    TVBoundSQL indexedCondition;
    QList<TVViewSortTerm> order; // must be total

    bool IsEmpty() const { return parts.isEmpty(); }
};

// A row's place in the order: its value for each sort term.
using TVViewCursor = QVariantList;

// A stretch of the view: the rows after one row, up to and including
// another, or both; nothing means from the start, or to the end.
struct TVViewBounds {
    std::optional<TVViewCursor> after;
    std::optional<TVViewCursor> through;
    // And only rows whose first sort term does not go past this value (rows
    // without a value go past every one): a guess that spares a read the
    // rows far down, as long as enough rows are left above it.
    std::optional<QVariant> floor;
};

namespace TVViewSQL {

// At most limit rows of the stretch, in order: the columns, the key
// columns, QV_HASH. indexed tells per part whether to read its indexed rows
// (a part without any reads its plain rows); empty for none. With an
// offset, the rows after the first offset rows of the stretch: the
// database walks past those, which costs what reading their keys costs.
TVBoundSQL Rows(const TVViewSource &source, const TVViewBounds &bounds, int limit, const QList<bool> &indexed = {},
                int offset = 0);

// Rows QV_CHUNK, QV_COUNT, QV_SUM: the stretches of the view ending at each
// of ends (in order; chunk i holds the rows after end i - 1 up to and
// including end i, chunk 0 those after the row after, or from the start),
// and when tail is set the rest after the last end as chunk ends.size(),
// each with its number of rows and the sum of their QV_HASH. A chunk
// without rows has no result row.
TVBoundSQL Fingerprints(const TVViewSource &source, const QList<TVViewCursor> &ends, bool tail,
                        const QList<bool> &indexed = {}, const std::optional<TVViewCursor> &after = std::nullopt);

// The same rows in the opposite order: Rows of it after a row gives the
// rows before that row, nearest first.
TVViewSource Reversed(const TVViewSource &source);

// One row, one column: how many of the first window rows of the part's
// stretch meet the condition, counted up to limit; with counting set,
// roughly how many rows the stretch holds, up to window (counted on the
// first sort term alone, so that an index answers without the rows).
TVBoundSQL WindowProbe(const TVViewSource &source, int part, const TVViewBounds &bounds, int window, int limit,
                       bool counting = false);

// One row, one column: how many rows of the part's stretch meet the
// condition, counted up to limit, in no order (the stretch's floor, when
// given, keeps it to the first rows).
TVBoundSQL MatchProbe(const TVViewSource &source, int part, const TVViewBounds &bounds, int limit);

// One row, one column: the first sort term's value at the part's row
// offset (from 0) in the stretch, counted on the part's extent; no row when
// the stretch holds fewer rows, or the order does not begin with the date
// the extent gives. PostgreSQL gives it as text, whole to the microsecond.
TVBoundSQL FirstTermAt(const TVViewSource &source, int part, const TVViewBounds &bounds, int offset);

// One row, a column per part with an occupancy query, in the parts'
// order: 1 when the part has a row, 0 when not.
TVBoundSQL Occupancy(const TVViewSource &source);

// One row, one column: how many rows the view has, counted on the count
// parts when the source has them (indexed then tells per count part).
// totals tells per part whether to count it as its indexedTotal less its
// outside rows meeting the indexed condition (a part without them, or a
// source without that condition, is counted as indexed tells). On
// PostgreSQL the other parts' rows are put together and counted at once.
TVBoundSQL Count(const TVViewSource &source, const QList<bool> &indexed = {}, const QList<bool> &totals = {});

// One row, one column: how many of the part's outside rows there are,
// counted up to limit.
TVBoundSQL OutsideRows(const TVViewPart &part, int limit);

} // namespace TVViewSQL
