/*
 * Moves one table's rows between the database and a backup file. WriteTableRows streams every row
 * into the writer as one array, noting in the summary the values it has no form for.
 * TVTableRestorer works the other way: Open must run first to learn the columns, then Restore
 * converts each row object and inserts it through prepared statements cached by column list.
 */
#include "desktop/data/backup/backup_table_bridge.h"

#include "desktop/data/backup/backup_summary.h"
#include "desktop/data/backup/backup_writer.h"
#include "desktop/data/progress/progress_status.h"
#include "desktop/data/table_columns.h"
#include "store/db/db_connection.h"
#include "store/db/db_statement.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

namespace {

QString RowContext(const QString &table, int rowNumber)
{
    return QStringLiteral("%1, row %2").arg(table, QString::number(rowNumber));
}

// A column as the SELECT of a backup reads it. PostgreSQL's time stamps
// come as text with their microseconds and era: the driver's QDateTime
// would drop the microseconds and cannot hold a local time that a
// daylight-saving change skips.
QString SelectedColumn(const QSqlDatabase &db, const TVBackupColumn &column)
{
    const QString name = db.driver()->escapeIdentifier(column.name, QSqlDriver::FieldName);
    if (DBDriverOf(db) != TVDBDriver::PostgreSQL || column.kind != BackupColumnKind::DateTime)
        return name;
    // isfinite keeps values such as infinity away from to_char and sends them as plain text; the
    // alias keeps the result column's name.
    return QStringLiteral("CASE WHEN isfinite(%1) THEN to_char(%1, 'YYYY-MM-DD HH24:MI:SS.US AD') "
                          "ELSE CAST(%1 AS TEXT) END AS %1")
        .arg(name);
}

} // namespace

bool WriteTableRows(TVBackupWriter &writer, const QSqlDatabase &db, const TVBackupTable &table, TVProgressStatus *status,
                    TVBackupSummary &summary, TVDBError &error)
{
    const TVDBDriver driver = DBDriverOf(db);
    QList<TVBackupColumn> columns;
    if (!ReadBackupColumns(db, table.table, columns, error))
        return false;
    // The count serves only the step percent; when it yields no row, total stays 0 and the percent
    // is never set.
    qlonglong total = 0;
    {
        QSqlQuery count(db);
        if (!RunSQL(count, {QStringLiteral("SELECT COUNT(*) FROM ") + table.table, {}}, error))
            return false;
        if (count.next())
            total = count.value(0).toLongLong();
    }
    QStringList selected;
    QStringList names; // as the file names them
    QList<int> keys;
    // selected, names and columns share one index, which is also the query's column index, so keys
    // work with both names and query.value.
    for (const TVBackupColumn &column : columns) {
        selected << SelectedColumn(db, column);
        names << DeclaredColumnName(column.name, driver);
        if (table.keys.contains(column.name, Qt::CaseInsensitive))
            keys << static_cast<int>(names.size() - 1);
    }
    // Forward only: the rows stream in, on PostgreSQL one at a time.
    QSqlQuery query(db);
    if (!RunSQL(query, {QStringLiteral("SELECT %1 FROM %2").arg(selected.join(u','), table.table), {}}, error)) {
        error.text = QStringLiteral("cannot read table %1: %2").arg(table.table, error.text);
        return false;
    }
    writer.BeginArray();
    qlonglong done = 0;
    while (query.next()) {
        // A stop is checked before every row and ends the table at once with a Refused error,
        // before End is reached.
        if (status && status->GetStopRequested()) {
            error = TVDBError::Make(TVDBErrorKind::Refused, QStringLiteral("stopped"));
            return false;
        }
        TVJSONValue row(JSONValueType::Object);
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = query.value(i);
            // NULL values add no member; the restore then leaves that column out of its INSERT.
            if (!value.isValid() || value.isNull())
                continue;
            TVFileValue file = ColumnToFileValue(value, columns.at(i), driver);
            if (!file.problem.isEmpty()) {
                // The key is built from the row's key columns, e.g. "INBOXID=42", so the summary
                // line can name the row.
                QStringList key;
                for (int k : keys)
                    key << names.at(k) + u'=' + query.value(k).toString();
                summary.Add(table.table, key.join(u','), names.at(i), file.problem);
            }
            // A converted value can come back empty; the column is then left out of the row as a
            // NULL would be.
            if (file.value)
                row.AddMember(std::make_unique<TVJSONObjectProperties>(names.at(i), std::move(file.value)));
        }
        writer.Item();
        writer.Value(row);
        // Checking the writer after every row stops a failed write at once instead of reading the
        // rest of the table.
        if (!writer.IsOk()) {
            error = TVDBError::Make(TVDBErrorKind::Statement, writer.GetError());
            return false;
        }
        ++done;
        // qMin caps rows added after the COUNT: with total 200, row 50 shows 25 and row 250 still
        // shows 100.
        if (status && total > 0)
            status->SetStepPercent(static_cast<int>(qMin<qlonglong>(done, total) * 100 / total));
    }
    // query.next() returns false both at the end and on a read error; lastError tells them apart.
    if (query.lastError().isValid()) {
        error = TVDBError::From(query.lastError(), QStringLiteral("cannot read table ") + table.table);
        return false;
    }
    writer.End();
    if (!writer.IsOk()) {
        error = TVDBError::Make(TVDBErrorKind::Statement, writer.GetError());
        return false;
    }
    return true;
}

TVTableRestorer::TVTableRestorer(const QSqlDatabase &db, const QString &table)
    : m_db(db), m_table(table), m_driver(DBDriverOf(db))
{
}

TVTableRestorer::~TVTableRestorer() = default;

bool TVTableRestorer::Open(TVDBError &error)
{
    // The map is cleared before the columns are reread, so a second Open leaves no stale names;
    // upper-casing lets file members match case-insensitively.
    m_columnByUpperName.clear();
    if (!ReadBackupColumns(m_db, m_table, m_columns, error))
        return false;
    for (int i = 0; i < m_columns.size(); ++i)
        m_columnByUpperName.insert(m_columns.at(i).name.toUpper(), i);
    return true;
}

bool TVTableRestorer::Convert(const TVJSONValue &row, int rowNumber, QStringList &columns, QVariantList &values,
                              TVDBError &error) const
{
    columns.clear();
    values.clear();
    if (row.GetType() != JSONValueType::Object) {
        error = TVDBError::Make(TVDBErrorKind::Item, RowContext(m_table, rowNumber) + QStringLiteral(": not a row object"));
        return false;
    }
    for (int i = 0; i < row.GetMemberCount(); ++i) {
        const TVJSONObjectProperties *member = row.GetMember(i);
        const auto found = m_columnByUpperName.constFind(member->GetName().toUpper());
        // Members naming no column of the table are skipped without error, as are members with no
        // value.
        if (found == m_columnByUpperName.constEnd() || !member->GetValue())
            continue;
        const JSONValueType type = member->GetValue()->GetType();
        // Null members are left out too, so the column gets what the database gives an omitted
        // column.
        if (type == JSONValueType::Null || type == JSONValueType::Unset)
            continue;
        const TVBackupColumn &column = m_columns.at(found.value());
        const QString declared = DeclaredColumnName(column.name, m_driver);
        // columns holds the table's own names, so members "inboxid" and "INBOXID" both map to
        // INBOXID and the second is refused.
        if (columns.contains(column.name)) {
            // Two members differing only in case name one column.
            error = TVDBError::Make(TVDBErrorKind::Item, RowContext(m_table, rowNumber) +
                                                             QStringLiteral(": column %1 given twice").arg(declared));
            return false;
        }
        QString why;
        const std::optional<QVariant> value = FileValueToColumn(*member->GetValue(), column, m_driver, why);
        if (!value) {
            error = TVDBError::Make(TVDBErrorKind::Item,
                                    RowContext(m_table, rowNumber) + QStringLiteral(": column %1 ").arg(declared) + why);
            return false;
        }
        columns.append(column.name);
        values.append(*value);
    }
    return true;
}

bool TVTableRestorer::Insert(const QStringList &columns, const QVariantList &values, int rowNumber, TVDBError &error)
{
    const QString key = columns.join(u',');
    // Statements are cached by the joined column list: rows carrying A,B share one prepared
    // INSERT, a row carrying A,B,C gets another.
    std::shared_ptr<QSqlQuery> &query = m_inserts[key];
    if (!query) {
        query = std::make_shared<QSqlQuery>(m_db);
        QStringList marks;
        marks.fill(QStringLiteral("?"), columns.size());
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_table, key, marks.join(u','));
        if (!query->prepare(sql)) {
            error = TVDBError::From(query->lastError(), QStringLiteral("cannot prepare the rows of ") + m_table);
            // The entry already holds the query that failed to prepare; removing it makes the next
            // row with these columns prepare afresh instead of executing it.
            m_inserts.remove(key);
            return false;
        }
    }
    // Values are bound by position, in the order of the column list the statement was prepared
    // with.
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    if (!query->exec()) {
        error = TVDBError::From(query->lastError(), RowContext(m_table, rowNumber));
        return false;
    }
    return true;
}

bool TVTableRestorer::Restore(const TVJSONValue &row, int rowNumber, TVDBError &error)
{
    QStringList columns;
    QVariantList values;
    if (!Convert(row, rowNumber, columns, values, error))
        return false;
    // A row with nothing to insert, such as one whose members were all NULL or unknown, is counted
    // in m_skipped and still succeeds.
    if (columns.isEmpty()) {
        ++m_skipped;
        return true;
    }
    return Insert(columns, values, rowNumber, error);
}
