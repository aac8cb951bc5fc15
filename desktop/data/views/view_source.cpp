#include "desktop/data/views/view_source.h"

#include "store/db/sqlite_functions.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace {

bool IsNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Where a part's rows fall for the first term of the order: a column that
// may be NULL is read in two runs, its rows with a value (in the order an
// index gives them) and then those without, so that neither run needs an
// expression in its ORDER BY.
enum class Run { Whole, Valued, Nulls };

// TVBoundSQL pieces joined in order, values following their text.
class Pieces {
public:
    void Add(const QString &text, const QVariantList &values = {})
    {
        m_texts << text;
        m_values += values;
    }
    void Add(const TVBoundSQL &sql) { Add(sql.text, sql.values); }
    bool IsEmpty() const { return m_texts.isEmpty(); }
    qsizetype Size() const { return m_texts.size(); }
    TVBoundSQL Joined(const QString &separator) const { return {m_texts.join(separator), m_values}; }

private:
    QStringList m_texts;
    QVariantList m_values;
};

QString Column(const QString &alias, const QString &column)
{
    return alias + u'.' + column;
}

// Rows strictly after cursor in the order, the terms before from being
// equal to the cursor's. Never NULL, so that NOT gives the complement.
TVBoundSQL After(const QList<TVViewSortTerm> &order, const TVViewCursor &cursor, int from, const QString &alias)
{
    if (from >= order.size())
        return {QStringLiteral("1=0"), {}};
    const TVViewSortTerm &term = order.at(from);
    const QString column = Column(alias, term.column);
    const QVariant value = cursor.value(from);
    const bool last = from + 1 == order.size();
    if (IsNullValue(value)) {
        // NULLs last: only more NULLs can follow. NULLs first: every value
        // follows, and the NULLs after this one.
        const QString valued = column + QStringLiteral(" IS NOT NULL");
        if (last)
            return {term.nullsFirst ? valued : QStringLiteral("1=0"), {}};
        const TVBoundSQL rest = After(order, cursor, from + 1, alias);
        const TVBoundSQL nulls{u'(' + column + QStringLiteral(" IS NULL AND ") + rest.text + u')', rest.values};
        if (!term.nullsFirst)
            return nulls;
        return {u'(' + valued + QStringLiteral(" OR ") + nulls.text + u')', nulls.values};
    }
    Pieces alternatives;
    if (term.nullable && !term.nullsFirst)
        alternatives.Add(column + QStringLiteral(" IS NULL"));
    alternatives.Add(column + (term.descending ? QStringLiteral(" < ?") : QStringLiteral(" > ?")), {value});
    if (!last) {
        const TVBoundSQL rest = After(order, cursor, from + 1, alias);
        alternatives.Add(u'(' + column + QStringLiteral(" = ? AND ") + rest.text + u')', QVariantList{value} + rest.values);
    }
    const TVBoundSQL joined = alternatives.Joined(QStringLiteral(" OR "));
    return {u'(' + joined.text + u')', joined.values};
}

// One term of an ORDER BY; mayBeNull puts NULLs last in either direction
// (databases disagree on where they go by themselves).
QString TermOrder(const TVViewSortTerm &term, const QString &alias, bool mayBeNull)
{
    const QString column = Column(alias, term.column);
    const QString direction = term.descending ? QStringLiteral(" DESC") : QString();
    if (mayBeNull)
        return u'(' + column + (term.nullsFirst ? QStringLiteral(" IS NULL) DESC,") : QStringLiteral(" IS NULL),")) +
               column + direction;
    return column + direction;
}

// The ORDER BY list of the whole order; a run of a part leaves out what
// its rows share, and orders the first term by the plain column, as an
// index gives it. Nothing follows a column no two of the rows share
// (unique): an index that ends in it then gives the whole order, and the
// database need not sort rows of the same time stamp.
QString OrderList(const QList<TVViewSortTerm> &order, const QString &alias, Run run, const QStringList &unique = {})
{
    QStringList terms;
    for (int i = 0; i < order.size(); ++i) {
        if (i == 0 && run == Run::Nulls)
            continue;
        const bool mayBeNull = order.at(i).nullable && !(i == 0 && run == Run::Valued);
        terms << TermOrder(order.at(i), alias, mayBeNull);
        if (unique.contains(order.at(i).column))
            break;
    }
    return terms.join(u',');
}

QList<Run> RunsOf(const TVViewSource &source, int part)
{
    const TVViewSortTerm &first = source.order.first();
    if (!first.nullable)
        return {Run::Whole};
    if (source.parts.at(part).neverNull.contains(first.column))
        return {Run::Valued};
    return {Run::Valued, Run::Nulls};
}

// One run of one part limited to the bounds, in order and at most limit
// rows (limit 0: every row, in no order); nothing when the bounds leave no
// row of the run.
std::optional<TVBoundSQL> RunQuery(const TVBoundSQL &rows, const TVViewSource &source, const TVViewBounds &bounds,
                                   Run run, bool withCondition, int limit, bool rough = false,
                                   const QStringList &unique = {})
{
    const TVViewSortTerm &first = source.order.first();
    const QString firstColumn = Column(QStringLiteral("TX"), first.column);
    Pieces where;
    if (withCondition && !source.condition.IsEmpty())
        where.Add(u'(' + source.condition.text + u')', source.condition.values);
    const int from = run == Run::Nulls ? 1 : 0;
    if (run == Run::Valued)
        where.Add(firstColumn + QStringLiteral(" IS NOT NULL"));
    else if (run == Run::Nulls)
        where.Add(firstColumn + QStringLiteral(" IS NULL"));
    // Whether every row of the run comes before, or after, a row whose
    // first term has this value.
    const auto runBefore = [&](const QVariant &value) {
        return first.nullsFirst ? run == Run::Nulls && !IsNullValue(value) : run == Run::Valued && IsNullValue(value);
    };
    const auto runAfter = [&](const QVariant &value) {
        return first.nullsFirst ? run == Run::Valued && IsNullValue(value) : run == Run::Nulls && !IsNullValue(value);
    };
    // The comparisons on the first term alone let the database start and
    // stop in its index; the full ones decide.
    if (bounds.after) {
        const QVariant value = bounds.after->value(0);
        if (runBefore(value))
            return std::nullopt;
        if (!runAfter(value)) {
            if (run != Run::Nulls && !IsNullValue(value))
                where.Add(firstColumn + (first.descending ? QStringLiteral(" <= ?") : QStringLiteral(" >= ?")), {value});
            if (!rough)
                where.Add(After(source.order, *bounds.after, from, QStringLiteral("TX")));
        }
    }
    if (bounds.through) {
        const QVariant value = bounds.through->value(0);
        if (runAfter(value))
            return std::nullopt;
        if (!runBefore(value)) {
            if (run != Run::Nulls && !IsNullValue(value))
                where.Add(firstColumn + (first.descending ? QStringLiteral(" >= ?") : QStringLiteral(" <= ?")), {value});
            if (!rough) {
                const TVBoundSQL after = After(source.order, *bounds.through, from, QStringLiteral("TX"));
                where.Add(QStringLiteral("NOT ") + after.text, after.values);
            }
        }
    }
    if (bounds.floor) {
        if (run == Run::Nulls)
            return std::nullopt; // past every value
        where.Add(firstColumn + (first.descending ? QStringLiteral(" >= ?") : QStringLiteral(" <= ?")), {*bounds.floor});
    }
    TVBoundSQL sql{QStringLiteral("SELECT * FROM (") + rows.text + QStringLiteral(") TX"), rows.values};
    if (!where.IsEmpty()) {
        const TVBoundSQL condition = where.Joined(QStringLiteral(" AND "));
        sql.text += QStringLiteral(" WHERE ") + condition.text;
        sql.values += condition.values;
    }
    if (limit > 0) {
        sql.text += QStringLiteral(" ORDER BY ") + OrderList(source.order, QStringLiteral("TX"), run, unique) +
                    QStringLiteral(" LIMIT ?");
        sql.values << limit;
    }
    return sql;
}

const TVBoundSQL &PartRows(const TVViewSource &source, int part, const QList<bool> &indexed)
{
    const TVViewPart &p = source.parts.at(part);
    return indexed.value(part) && !p.indexedRows.IsEmpty() ? p.indexedRows : p.rows;
}

QStringList FinalExpressions(const TVViewSource &source)
{
    if (!source.finalExpressions.isEmpty())
        return source.finalExpressions;
    QStringList expressions;
    for (const QString &column : source.columns)
        expressions << Column(QStringLiteral("T2"), column);
    return expressions;
}

// A hash of what a row shows, the same in a page and in a fingerprint
// (which gives it expressions of the same values). PostgreSQL hashes each
// value by its type, which costs a fraction of writing the row as text.
QString RowHash(const TVViewSource &source, const QStringList &expressions)
{
    const QString values = expressions.join(u',');
    if (source.driver == TVDBDriver::PostgreSQL)
        return QStringLiteral("hash_record(ROW(") + values + QStringLiteral("))");
    return QString::fromLatin1(TVSQLiteFunctions::kHash) + u'(' + values + u')';
}

// The columns of a page's rows from T2, each looked up once, and the keys.
QString ComputedColumns(const TVViewSource &source)
{
    QStringList columns;
    const QStringList expressions = FinalExpressions(source);
    for (int i = 0; i < expressions.size(); ++i)
        columns << expressions.at(i) + QStringLiteral(" AS ") + source.columns.value(i);
    for (const QString &key : source.keyColumns)
        columns << Column(QStringLiteral("T2"), key);
    return columns.join(u',');
}

// The same columns from F (ComputedColumns), and the hash of what they show.
QString HashedColumns(const TVViewSource &source)
{
    QStringList shown;
    for (const QString &column : source.columns)
        shown << Column(QStringLiteral("F"), column);
    QStringList columns = shown;
    for (const QString &key : source.keyColumns)
        columns << Column(QStringLiteral("F"), key);
    columns << RowHash(source, shown) + QStringLiteral(" AS QV_HASH");
    return columns.join(u',');
}

// Keeps the database from merging a subquery into the query around it,
// which would write each of its looked-up columns out twice, once for the
// column and once inside the hash (PostgreSQL then takes several times as
// long over a page).
QString Fence(const TVViewSource &source)
{
    return source.driver == TVDBDriver::PostgreSQL ? QStringLiteral(" OFFSET 0") : QStringLiteral(" LIMIT -1 OFFSET 0");
}

// The chunk of a row of T2 among chunks first..last, chunk i ending at
// ends[i] and chunk ends.size() holding the rest: halving the range at
// each step, a row is compared with a few ends, not with every one before
// its own.
TVBoundSQL ChunkOf(const QList<TVViewSortTerm> &order, const QList<TVViewCursor> &ends, int first, int last)
{
    if (first == last)
        return {QString::number(first), {}};
    const int middle = first + (last - first) / 2;
    const TVBoundSQL after = After(order, ends.at(middle), 0, QStringLiteral("T2"));
    const TVBoundSQL upTo = ChunkOf(order, ends, first, middle);
    const TVBoundSQL beyond = ChunkOf(order, ends, middle + 1, last);
    return {QStringLiteral("CASE WHEN ") + after.text + QStringLiteral(" THEN ") + beyond.text + QStringLiteral(" ELSE ") +
                upTo.text + QStringLiteral(" END"),
            after.values + beyond.values + upTo.values};
}

// Every run of every part within the bounds, as UNION ALL terms (limit 0:
// all their rows, in no order), and what they read before them.
struct Runs {
    // "WITH ... " of the matches that several runs share; empty if none.
    TVBoundSQL with;
    Pieces terms;
};

Runs AllRuns(const TVViewSource &source, const TVViewBounds &bounds, int limit, const QList<bool> &indexed)
{
    const auto query = [&](const TVBoundSQL &rows, int part, Run run) {
        return RunQuery(rows, source, bounds, run, true, limit, false, source.parts.at(part).uniqueColumns);
    };
    // The relation of matches a part's run reads through the text index
    // (empty: none).
    const auto matchesOf = [&](int part) {
        return indexed.value(part) ? source.parts.at(part).matchesName : QString();
    };
    // SQLite searches a text index again for every run that reads through
    // it: runs of one table's matches read them once, from the statement's
    // own relation.
    struct Kept {
        int part;
        Run run;
        TVBoundSQL sql;
    };
    QList<Kept> kept;
    QHash<QString, int> readers;
    for (int part = 0; part < source.parts.size(); ++part) {
        for (Run run : RunsOf(source, part)) {
            std::optional<TVBoundSQL> sql = query(PartRows(source, part, indexed), part, run);
            if (!sql)
                continue;
            kept << Kept{part, run, std::move(*sql)};
            if (const QString name = matchesOf(part); !name.isEmpty())
                ++readers[name];
        }
    }
    Runs runs;
    Pieces shared;
    QStringList defined;
    for (Kept &k : kept) {
        const TVViewPart &p = source.parts.at(k.part);
        const QString name = matchesOf(k.part);
        if (readers.value(name) > 1) {
            if (!defined.contains(name)) {
                defined << name;
                shared.Add(name + QStringLiteral(" AS MATERIALIZED (") + p.matches.text + u')', p.matches.values);
            }
            k.sql = *query({p.rowsOfMatches, {}}, k.part, k.run);
        }
        runs.terms.Add(QStringLiteral("SELECT * FROM (") + k.sql.text + QStringLiteral(") P") +
                           QString::number(runs.terms.Size()),
                       k.sql.values);
    }
    if (runs.terms.IsEmpty()) {
        // The bounds leave nothing: the same columns, no row.
        const TVBoundSQL &rows = source.parts.first().rows;
        runs.terms.Add(QStringLiteral("SELECT * FROM (") + rows.text + QStringLiteral(") P0 WHERE 1=0"), rows.values);
    }
    if (!shared.IsEmpty()) {
        const TVBoundSQL with = shared.Joined(QStringLiteral(","));
        runs.with = {QStringLiteral("WITH ") + with.text + u' ', with.values};
    }
    return runs;
}

} // namespace

TVBoundSQL TVViewSQL::Rows(const TVViewSource &source, const TVViewBounds &bounds, int limit, const QList<bool> &indexed,
                           int offset)
{
    if (source.IsEmpty() || source.order.isEmpty())
        return {};
    offset = std::max(offset, 0);
    // Each run gives as many rows as the page may need of it.
    const int runLimit = static_cast<int>(std::min<qint64>(qint64(std::max(limit, 1)) + offset, std::numeric_limits<int>::max()));
    const Runs runs = AllRuns(source, bounds, runLimit, indexed);
    const TVBoundSQL merged = runs.terms.Joined(QStringLiteral(" UNION ALL "));
    // Under a floor every row has a first term: the order need not put the
    // rows without one apart, and PostgreSQL then merges the runs' own
    // orders, reading each only as far as the page goes, rather than
    // sorting every row they hold.
    const Run merging = bounds.floor ? Run::Valued : Run::Whole;
    TVBoundSQL sql{runs.with.text + QStringLiteral("SELECT ") + HashedColumns(source) +
                       QStringLiteral(" FROM (SELECT ") + ComputedColumns(source) +
                       QStringLiteral(" FROM (SELECT * FROM (") + merged.text + QStringLiteral(") U ORDER BY ") +
                       OrderList(source.order, QStringLiteral("U"), merging) +
                       (offset > 0 ? QStringLiteral(" LIMIT ? OFFSET ?) T2") : QStringLiteral(" LIMIT ?) T2")) +
                       Fence(source) + QStringLiteral(") F ORDER BY ") +
                       OrderList(source.order, QStringLiteral("F"), Run::Whole),
                   runs.with.values + merged.values};
    sql.values << limit;
    if (offset > 0)
        sql.values << offset;
    return sql;
}

TVBoundSQL TVViewSQL::WindowProbe(const TVViewSource &source, int part, const TVViewBounds &bounds, int window, int limit,
                                  bool counting)
{
    if (part < 0 || part >= source.parts.size() || source.order.isEmpty())
        return {QStringLiteral("SELECT 0"), {}};
    // The run the bounds start in: the probe looks at the first rows.
    Run run = Run::Whole;
    if (source.order.first().nullable) {
        const bool afterNull = bounds.after && IsNullValue(bounds.after->value(0));
        const bool nullsAhead = source.order.first().nullsFirst ? !bounds.after || afterNull : afterNull;
        run = nullsAhead ? Run::Nulls : Run::Valued;
    }
    if (counting) {
        // Unordered, on the first term's range: an index counts it.
        const TVViewPart &p = source.parts.at(part);
        const bool extent = !p.extent.IsEmpty() && source.order.first().column == QLatin1String("SMSDATE");
        const std::optional<TVBoundSQL> query = RunQuery(extent ? p.extent : p.rows, source, bounds, run, false, 0, true);
        if (!query)
            return {QStringLiteral("SELECT 0"), {}};
        return {QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS QV_ONE FROM (") + query->text +
                    QStringLiteral(") TW LIMIT ?) Q"),
                query->values + QVariantList{window}};
    }
    const std::optional<TVBoundSQL> query =
        RunQuery(source.parts.at(part).rows, source, bounds, run, false, window, false, source.parts.at(part).uniqueColumns);
    if (!query)
        return {QStringLiteral("SELECT 0"), {}};
    TVBoundSQL sql{QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS QV_ONE FROM (") + query->text + QStringLiteral(") TW"),
                   query->values};
    if (!source.condition.IsEmpty()) {
        sql.text += QStringLiteral(" WHERE ") + source.condition.text;
        sql.values += source.condition.values;
    }
    sql.text += QStringLiteral(" LIMIT ?) Q");
    sql.values << limit;
    return sql;
}

TVBoundSQL TVViewSQL::MatchProbe(const TVViewSource &source, int part, const TVViewBounds &bounds, int limit)
{
    if (part < 0 || part >= source.parts.size() || source.order.isEmpty())
        return {QStringLiteral("SELECT 0"), {}};
    Run run = Run::Whole;
    if (source.order.first().nullable)
        run = bounds.after && IsNullValue(bounds.after->value(0)) ? Run::Nulls : Run::Valued;
    const std::optional<TVBoundSQL> query = RunQuery(source.parts.at(part).rows, source, bounds, run, true, 0);
    if (!query)
        return {QStringLiteral("SELECT 0"), {}};
    return {QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS QV_ONE FROM (") + query->text +
                QStringLiteral(") TW LIMIT ?) Q"),
            query->values + QVariantList{limit}};
}

TVBoundSQL TVViewSQL::FirstTermAt(const TVViewSource &source, int part, const TVViewBounds &bounds, int offset)
{
    const QString none = QStringLiteral("SELECT NULL WHERE 1=0");
    if (part < 0 || part >= source.parts.size() || source.order.isEmpty() || source.parts.at(part).extent.IsEmpty() ||
        source.order.first().column != QLatin1String("SMSDATE"))
        return {none, {}};
    const TVViewSortTerm &first = source.order.first();
    const Run run = first.nullable ? Run::Valued : Run::Whole;
    TVViewBounds within = bounds;
    within.floor.reset();
    const std::optional<TVBoundSQL> query = RunQuery(source.parts.at(part).extent, source, within, run, false, 0, true);
    if (!query)
        return {none, {}};
    const QString column = Column(QStringLiteral("TW"), first.column);
    const QString value =
        source.driver == TVDBDriver::PostgreSQL ? QStringLiteral("CAST(") + column + QStringLiteral(" AS TEXT)") : column;
    return {QStringLiteral("SELECT ") + value + QStringLiteral(" FROM (") + query->text + QStringLiteral(") TW ORDER BY ") +
                column + (first.descending ? QStringLiteral(" DESC") : QString()) + QStringLiteral(" LIMIT 1 OFFSET ?"),
            query->values + QVariantList{offset}};
}

TVBoundSQL TVViewSQL::Occupancy(const TVViewSource &source)
{
    Pieces found;
    for (const TVViewPart &part : source.parts) {
        if (!part.occupancy.IsEmpty())
            found.Add(QStringLiteral("(SELECT COUNT(*) FROM (SELECT 1 AS QV_ONE FROM (") + part.occupancy.text +
                          QStringLiteral(") TE LIMIT 1) Q)"),
                      part.occupancy.values);
    }
    if (found.IsEmpty())
        return {QStringLiteral("SELECT 0 WHERE 1=0"), {}};
    const TVBoundSQL columns = found.Joined(QStringLiteral(","));
    return {QStringLiteral("SELECT ") + columns.text, columns.values};
}

TVBoundSQL TVViewSQL::Count(const TVViewSource &source, const QList<bool> &indexed, const QList<bool> &totals)
{
    if (source.IsEmpty())
        return {QStringLiteral("SELECT 0"), {}};
    const QList<TVViewPart> &parts = source.countParts.isEmpty() ? source.parts : source.countParts;
    // PostgreSQL runs scalar subqueries one after another, each on its own;
    // the rows of the parts put together and counted at once let it share
    // its parallel workers among the tables, every table's matches read by
    // several of them side by side.
    const bool together = source.driver == TVDBDriver::PostgreSQL;
    Pieces counts;
    Pieces rowsOfParts;
    for (int part = 0; part < parts.size(); ++part) {
        const TVViewPart &p = parts.at(part);
        if (totals.value(part) && !p.indexedTotal.IsEmpty() && !p.outside.IsEmpty() &&
            !source.indexedCondition.IsEmpty()) {
            counts.Add(TVBoundSQL{QStringLiteral("((") + p.indexedTotal.text + QStringLiteral(") - (SELECT COUNT(*) FROM (") +
                            p.outside.text + QStringLiteral(") TX WHERE ") + source.indexedCondition.text +
                            QStringLiteral("))"),
                        p.indexedTotal.values + p.outside.values + source.indexedCondition.values});
            continue;
        }
        const TVBoundSQL &rows = indexed.value(part) && !p.indexedRows.IsEmpty() ? p.indexedRows : p.rows;
        TVBoundSQL matching{QStringLiteral("FROM (") + rows.text + QStringLiteral(") TX"), rows.values};
        if (!source.condition.IsEmpty()) {
            matching.text += QStringLiteral(" WHERE ") + source.condition.text;
            matching.values += source.condition.values;
        }
        if (together)
            rowsOfParts.Add(QStringLiteral("SELECT 1 AS QV_ONE ") + matching.text, matching.values);
        else
            counts.Add(QStringLiteral("(SELECT COUNT(*) ") + matching.text + u')', matching.values);
    }
    if (!rowsOfParts.IsEmpty()) {
        const TVBoundSQL all = rowsOfParts.Joined(QStringLiteral(" UNION ALL "));
        counts.Add(QStringLiteral("(SELECT COUNT(*) FROM (") + all.text + QStringLiteral(") Q)"), all.values);
    }
    const TVBoundSQL sum = counts.Joined(QStringLiteral(" + "));
    return {QStringLiteral("SELECT ") + sum.text, sum.values};
}

TVBoundSQL TVViewSQL::OutsideRows(const TVViewPart &part, int limit)
{
    if (part.outside.IsEmpty())
        return {QStringLiteral("SELECT 0"), {}};
    return {QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS QV_ONE FROM (") + part.outside.text +
                QStringLiteral(") TX LIMIT ?) Q"),
            part.outside.values + QVariantList{limit}};
}

TVBoundSQL TVViewSQL::Fingerprints(const TVViewSource &source, const QList<TVViewCursor> &ends, bool tail,
                                   const QList<bool> &indexed, const std::optional<TVViewCursor> &after)
{
    if (source.IsEmpty() || source.order.isEmpty())
        return {QStringLiteral("SELECT 0 AS QV_CHUNK, 0 AS QV_COUNT, 0 AS QV_SUM WHERE 1=0"), {}};
    TVViewBounds bounds;
    bounds.after = after;
    if (!tail && !ends.isEmpty())
        bounds.through = ends.last();
    const Runs runs = AllRuns(source, bounds, 0, indexed);
    const TVBoundSQL merged = runs.terms.Joined(QStringLiteral(" UNION ALL "));
    // A row's chunk: the first end it does not come after.
    const TVBoundSQL chunk = ChunkOf(source.order, ends, 0, static_cast<int>(ends.size()));
    const QStringList expressions =
        source.manyRowsExpressions.isEmpty() ? FinalExpressions(source) : source.manyRowsExpressions;
    return {runs.with.text +
                QStringLiteral("SELECT QV_CHUNK, COUNT(*) AS QV_COUNT, SUM(QV_HASH) AS QV_SUM FROM (SELECT ") +
                chunk.text + QStringLiteral(" AS QV_CHUNK,") + RowHash(source, expressions) +
                QStringLiteral(" AS QV_HASH FROM (") + merged.text + QStringLiteral(") T2 ") + source.manyRowsJoins +
                QStringLiteral(") Q GROUP BY QV_CHUNK"),
            runs.with.values + chunk.values + merged.values};
}

TVViewSource TVViewSQL::Reversed(const TVViewSource &source)
{
    TVViewSource reversed = source;
    for (TVViewSortTerm &term : reversed.order) {
        term.descending = !term.descending;
        term.nullsFirst = !term.nullsFirst;
    }
    return reversed;
}
