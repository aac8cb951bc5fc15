#pragma once

#include "desktop/data/views/view_source.h"
#include "store/db/db_error.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QVariant>

#include <optional>
#include <utility>

// Weighs the reads of one view source on one connection: per part, whether
// its text index or its rows in order are the cheaper read of a stretch,
// and for a search over several parts how far one part alone fills a page.
// What the first rows of a part tell (its probes) is asked again by every
// page and count from the start: the planner keeps it until Forget. Used
// on the thread that owns the connection.
class TVViewPlanner {
public:
    // Pages are weighed against the index at this size at most.
    static constexpr int kProbePage = 1000;

    // Reads go in pages of pageSize rows (0: one read).
    explicit TVViewPlanner(int pageSize = 0) : m_pageSize(pageSize) {}

    // Forgets every probe; reads go in pages of pageSize from now on.
    void Forget(int pageSize);
    // Forgets the probes within bounds: each serves the one read it is made
    // for.
    void BeginRead() { m_readProbes.clear(); }

    // Per part of source: whether its indexed rows are the cheaper read of
    // the stretch, for limit rows; nullopt (error set) on failure.
    std::optional<QList<bool>> ChooseIndexedParts(const QSqlDatabase &db, const TVViewSource &source,
                                                  const TVViewBounds &bounds, int limit, TVDBError &error);
    // The same per count part of source (or per part when it has none),
    // for counting every row.
    std::optional<QList<bool>> ChooseIndexedCountParts(const QSqlDatabase &db, const TVViewSource &source,
                                                       TVDBError &error);
    // Per count part of source: whether to count it as its index's total
    // less its outside rows (TVViewPart::indexedTotal), which costs the
    // index's matches in the whole table and a read of the outside rows:
    // when those are few and the matches sparse in the part's folders;
    // nullopt (error set) on failure.
    std::optional<QList<bool>> ChooseIndexTotals(const QSqlDatabase &db, const TVViewSource &source, TVDBError &error);
    // A floor for reading the stretch's first limit rows: the first sort
    // term's value by which one part alone is expected to have given them;
    // nullopt when none is, or on failure (error set).
    std::optional<QVariant> EstimateFloor(const QSqlDatabase &db, const TVViewSource &source,
                                          const TVViewBounds &bounds, int limit, TVDBError &error);

private:
    // What the first rows of a part in order tell about reading it through
    // its text index: how many of them meet the condition.
    struct Probe {
        int window = 0;  // rows looked at in order
        int matches = 0; // how many of them meet the condition, up to a page
        QVariant end;    // the first sort term at the window's last row, when read
    };

    int Page(int limit) const;
    std::optional<Probe> ProbePart(const QSqlDatabase &db, const TVViewSource &source, int part,
                                   const TVViewBounds &bounds, int page, TVDBError &error);
    // The first sort term's value at the part's row offset reach, beyond
    // its probe's window: told by the window's dates, read if they cannot
    // tell; an invalid QVariant when the part holds fewer rows.
    std::optional<QVariant> TermAtReach(const QSqlDatabase &db, const TVViewSource &source, int part,
                                        const TVViewBounds &bounds, const Probe &probe, qint64 reach, TVDBError &error);
    // How many rows of its whole table the part's index finds, up to upTo.
    std::optional<int> IndexedMatches(const QSqlDatabase &db, const TVViewPart &part, int upTo, TVDBError &error);

    int m_pageSize = 0;
    // Probes of parts from the start, by the part's statement and page; the
    // counts of tables' matches, by their statement: limit and count.
    QHash<QString, Probe> m_probes;
    QHash<QString, Probe> m_readProbes; // within bounds, for one read
    QHash<QString, std::pair<int, int>> m_indexedMatches;
};
