#include "desktop/data/views/view_planner.h"

#include "store/db/db_datetime.h"
#include "store/db/db_statement.h"

#include <QSqlQuery>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr int kNoLimit = std::numeric_limits<int>::max();
// Whether a part's indexed rows are the cheaper read is told by its first
// kWindowPages pages' worth of plain rows (at least kMinWindow): how many of
// them match, and so how far a page reaches in order.
constexpr int kWindowPages = 2;
constexpr int kMinWindow = 2000;
// Reading a row through the text index costs about as much as reading this
// many rows in order: the index's walk, the look-up of the row, and the
// sort of every row found.
constexpr int kIndexedRowCost = 4;
// Matches of a whole table that the index reads at little cost: counting
// them never goes further.
constexpr int kFewMatches = 10000;
// Rows outside a count part read at little cost, beside the matches its
// index counts.
constexpr int kFewOutside = 50000;
// Counting a match in the index costs about as much as testing this many
// rows in order.
constexpr int kCountedMatchCost = 2;

// One row, one column of a count; nullopt (error set) when it fails.
std::optional<int> CountOf(const QSqlDatabase &db, const TVBoundSQL &sql, TVDBError &error)
{
    QSqlQuery query(db);
    if (!RunSQL(query, sql, error))
        return std::nullopt;
    return query.next() ? query.value(0).toInt() : 0;
}

// How many rows the part's stretch holds, up to upTo.
std::optional<int> RowsUpTo(const QSqlDatabase &db, const TVViewSource &source, int part, const TVViewBounds &bounds,
                            int upTo, TVDBError &error)
{
    return CountOf(db, TVViewSQL::WindowProbe(source, part, bounds, upTo, 0, true), error);
}

// The first sort term's value at the part's row offset in the stretch: an
// invalid QVariant when it holds fewer rows; nullopt on failure.
std::optional<QVariant> FirstTermAt(const QSqlDatabase &db, const TVViewSource &source, int part,
                                    const TVViewBounds &bounds, int offset, TVDBError &error)
{
    QSqlQuery query(db);
    if (!RunSQL(query, TVViewSQL::FirstTermAt(source, part, bounds, offset), error))
        return std::nullopt;
    if (!query.next() || query.isNull(0))
        return QVariant();
    return query.value(0);
}

// A text of a position that tells positions apart.
QString CursorKey(const std::optional<TVViewCursor> &cursor)
{
    if (!cursor)
        return QStringLiteral("-");
    QString text;
    for (const QVariant &value : *cursor)
        text += (value.isNull() ? QStringLiteral("\x01N") : QString::number(value.typeId()) + u':' + value.toString()) +
                u'\x1f';
    return text;
}

} // namespace

void TVViewPlanner::Forget(int pageSize)
{
    m_pageSize = pageSize;
    m_probes.clear();
    m_readProbes.clear();
    m_indexedMatches.clear();
}

int TVViewPlanner::Page(int limit) const
{
    return std::min({limit, m_pageSize > 0 ? m_pageSize : kProbePage, kProbePage});
}

std::optional<TVViewPlanner::Probe> TVViewPlanner::ProbePart(const QSqlDatabase &db, const TVViewSource &source,
                                                             int part, const TVViewBounds &bounds, int page,
                                                             TVDBError &error)
{
    // From the start, the probe of a part is asked again by a count and by
    // the next reading of the first page: it is kept until Forget. Probes
    // within bounds serve the one read they are made for.
    const bool fromStart = !bounds.after && !bounds.through;
    QHash<QString, Probe> &probes = fromStart ? m_probes : m_readProbes;
    QString key = source.parts.at(part).rows.text + u'\x1f' + QString::number(page);
    if (!fromStart)
        key += u'\x1f' + CursorKey(bounds.after) + u'\x1f' + CursorKey(bounds.through);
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
        const std::optional<QVariant> end = FirstTermAt(db, source, part, bounds, result.window - 1, error);
        if (!end)
            return std::nullopt;
        TVViewBounds window = bounds;
        if (end->isValid())
            window.floor = *end;
        result.end = *end;
        matches = CountOf(db, TVViewSQL::MatchProbe(source, part, window, page), error);
    } else {
        matches = CountOf(db, TVViewSQL::WindowProbe(source, part, bounds, result.window, page), error);
    }
    if (!matches)
        return std::nullopt;
    result.matches = *matches;
    probes.insert(key, result);
    return result;
}

std::optional<int> TVViewPlanner::IndexedMatches(const QSqlDatabase &db, const TVViewPart &part, int upTo,
                                                 TVDBError &error)
{
    // The count of a table's matches is asked by each of its parts, with
    // limits of their own: the highest count made answers every lower limit.
    const QString key = part.indexedCount.text + u'\x1f' + part.indexedCount.values.value(0).toString();
    const auto kept = m_indexedMatches.constFind(key);
    if (kept != m_indexedMatches.constEnd() && (kept->first >= upTo || kept->second < kept->first))
        return std::min(kept->second, upTo);
    TVBoundSQL sql = part.indexedCount;
    sql.values << upTo;
    const std::optional<int> counted = CountOf(db, sql, error);
    if (!counted)
        return std::nullopt;
    m_indexedMatches.insert(key, {upTo, *counted});
    return *counted;
}

std::optional<QList<bool>> TVViewPlanner::ChooseIndexedParts(const QSqlDatabase &db, const TVViewSource &source,
                                                             const TVViewBounds &bounds, int limit, TVDBError &error)
{
    QList<bool> indexed;
    const int page = Page(limit);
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
        const std::optional<Probe> probe = ProbePart(db, source, part, bounds, page, error);
        if (!probe)
            return std::nullopt;
        if (probe->matches >= page) {
            indexed << false;
            continue;
        }
        // Few rows above the stretch's floor are read in order for less
        // than any index look-up.
        if (bounds.floor) {
            const std::optional<int> above = RowsUpTo(db, source, part, bounds, kMinWindow, error);
            if (!above)
                return std::nullopt;
            if (*above < kMinWindow) {
                indexed << false;
                continue;
            }
        }
        const qint64 inOrder = probe->matches > 0 ? qint64(page) * probe->window / probe->matches : kNoLimit;
        const int worth = static_cast<int>(std::min<qint64>(kFewMatches, inOrder / kIndexedRowCost));
        const std::optional<int> matches = IndexedMatches(db, p, worth, error);
        if (!matches)
            return std::nullopt;
        if (*matches >= worth && inOrder < kNoLimit) {
            indexed << false; // the index reads more than a page in order
            continue;
        }
        const int indexedCost = kIndexedRowCost * std::max(*matches, 1);
        const std::optional<int> rows = RowsUpTo(db, source, part, bounds, indexedCost, error);
        if (!rows)
            return std::nullopt;
        indexed << (*rows >= indexedCost);
    }
    return indexed;
}

std::optional<QVariant> TVViewPlanner::EstimateFloor(const QSqlDatabase &db, const TVViewSource &source,
                                                     const TVViewBounds &bounds, int limit, TVDBError &error)
{
    if (source.order.isEmpty() || source.order.first().column != QLatin1String("SMSDATE"))
        return std::nullopt;
    const int page = Page(limit);
    // A probe costs PostgreSQL milliseconds a part: there the first part's
    // guess stands for all (any part's guess is a floor, if a lower one).
    const bool firstPartOnly = source.driver == TVDBDriver::PostgreSQL;
    bool probed = false;
    std::optional<QString> floor;
    for (int part = 0; part < source.parts.size(); ++part) {
        if (source.parts.at(part).extent.IsEmpty())
            continue;
        if (firstPartOnly && std::exchange(probed, true))
            break;
        const std::optional<Probe> probe = ProbePart(db, source, part, bounds, page, error);
        if (!probe)
            return std::nullopt;
        if (probe->matches == 0)
            continue;
        // Where the part alone is expected to have shown limit rows, with
        // a quarter to spare.
        const qint64 reach = qint64(limit) * probe->window / probe->matches * 5 / 4;
        if (reach > kNoLimit)
            continue;
        const std::optional<QVariant> at = TermAtReach(db, source, part, bounds, *probe, reach, error);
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

std::optional<QVariant> TVViewPlanner::TermAtReach(const QSqlDatabase &db, const TVViewSource &source, int part,
                                                   const TVViewBounds &bounds, const Probe &probe, qint64 reach,
                                                   TVDBError &error)
{
    // Walking the folder index down to the reach costs PostgreSQL several
    // milliseconds for ten thousand rows; the window's first and last dates
    // tell about where it is, as the part's rows come at that pace. A guess
    // too close is found out by the page it leaves short.
    if (!probe.end.isValid())
        return QVariant(); // the part holds fewer rows than its window
    const std::optional<QVariant> start = FirstTermAt(db, source, part, bounds, 0, error);
    if (!start)
        return std::nullopt;
    const QDateTime first = TVDBDateTime::FromDb(source.driver, *start);
    const QDateTime last = TVDBDateTime::FromDb(source.driver, probe.end);
    const qint64 span = first.isValid() && last.isValid() ? first.msecsTo(last) : 0;
    if (span == 0)
        return FirstTermAt(db, source, part, bounds, static_cast<int>(reach), error);
    // Far beyond any row (a window of a few milliseconds, a reach of
    // millions of rows) is as good as a century away.
    constexpr double kCentury = 100.0 * 365 * 24 * 3600 * 1000;
    const double offset = std::clamp(double(span) * double(reach) / (probe.window - 1), -kCentury, kCentury);
    const QVariant guess = TVDBDateTime::ToDb(source.driver, first.addMSecs(static_cast<qint64>(offset)));
    // A part ending above the guess does not reach that far: one look in
    // its index tells.
    TVViewBounds beyond = bounds;
    beyond.after = TVViewCursor{guess};
    const std::optional<QVariant> below = FirstTermAt(db, source, part, beyond, 0, error);
    if (!below)
        return std::nullopt;
    return below->isValid() ? guess : QVariant();
}

std::optional<QList<bool>> TVViewPlanner::ChooseIndexedCountParts(const QSqlDatabase &db, const TVViewSource &source,
                                                                  TVDBError &error)
{
    if (source.countParts.isEmpty())
        return ChooseIndexedParts(db, source, {}, kProbePage, error);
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
        const std::optional<int> matches = IndexedMatches(db, countPart, kFewMatches, error);
        if (!matches)
            return std::nullopt;
        const int indexedCost = kIndexedRowCost * std::max(*matches, 1);
        bool viaIndex = false;
        int plainRows = 0;
        for (int part = 0; part < source.parts.size() && !viaIndex; ++part) {
            if (source.parts.at(part).table != countPart.table || source.parts.at(part).indexedRows.IsEmpty())
                continue;
            if (*matches < kFewMatches) {
                const std::optional<int> rows = RowsUpTo(db, source, part, {}, indexedCost, error);
                if (!rows)
                    return std::nullopt;
                plainRows += *rows;
                viaIndex = plainRows >= indexedCost;
                continue;
            }
            const std::optional<Probe> probe = ProbePart(db, source, part, {}, kProbePage, error);
            if (!probe)
                return std::nullopt;
            if (probe->matches * kIndexedRowCost >= probe->window)
                continue;
            const std::optional<int> rows = RowsUpTo(db, source, part, {}, probe->window, error);
            if (!rows)
                return std::nullopt;
            viaIndex = *rows >= probe->window;
        }
        indexed << viaIndex;
    }
    return indexed;
}

std::optional<QList<bool>> TVViewPlanner::ChooseIndexTotals(const QSqlDatabase &db, const TVViewSource &source,
                                                            TVDBError &error)
{
    QList<bool> totals;
    for (const TVViewPart &countPart : source.countParts) {
        if (countPart.indexedTotal.IsEmpty() || countPart.outside.IsEmpty() || source.indexedCondition.IsEmpty()) {
            totals << false;
            continue;
        }
        // Against reading each match's row: the outside rows cost less
        // while there are fewer of them than that costs, and a few.
        const std::optional<int> matches = IndexedMatches(db, countPart, kFewMatches, error);
        if (!matches)
            return std::nullopt;
        const int fewOutside = *matches < kFewMatches ? kIndexedRowCost * std::max(*matches, 1) : kFewOutside;
        const std::optional<int> outside = CountOf(db, TVViewSQL::OutsideRows(countPart, fewOutside), error);
        if (!outside)
            return std::nullopt;
        bool viaTotal = *outside < fewOutside;
        // Many matches: the first rows of each of the part's folders tell
        // whether they are sparse enough there to count at less than
        // reading the folders.
        for (int part = 0; part < source.parts.size() && viaTotal && *matches >= kFewMatches; ++part) {
            if (source.parts.at(part).table != countPart.table)
                continue;
            const std::optional<Probe> probe = ProbePart(db, source, part, {}, kProbePage, error);
            if (!probe)
                return std::nullopt;
            viaTotal = probe->matches * kCountedMatchCost < probe->window;
        }
        totals << viaTotal;
    }
    return totals;
}
