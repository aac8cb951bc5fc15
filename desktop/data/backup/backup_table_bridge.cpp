#include "desktop/data/backup/backup_table_bridge.h"

#include "core/util.h"
#include "desktop/data/backup/backup_catalogue.h"
#include "desktop/data/json/json_text.h"
#include "desktop/data/progress/progress_status.h"
#include "desktop/data/table_columns.h"
#include "desktop/data/variant_types.h"
#include "store/db/db_connection.h"
#include "store/db/db_datetime.h"
#include "store/db/db_statement.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

namespace {

bool IsDateTimeField(const QString &table, const QSqlField &field)
{
    const int type = field.metaType().id();
    return type == QMetaType::QDateTime || type == QMetaType::QDate || IsDateTimeColumn(table, field.name());
}

// A number text as the value to bind: whole numbers stay whole.
QVariant NumberValue(const QString &text, double number)
{
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (whole.match(text).hasMatch()) {
        bool ok = false;
        const qlonglong value = text.trimmed().toLongLong(&ok);
        if (ok)
            return value;
    }
    return number;
}

QString RowContext(const QString &table, int rowNumber)
{
    return QStringLiteral("%1, row %2").arg(table).arg(rowNumber);
}

} // namespace

std::unique_ptr<TVJSONValue> RowToJSONObject(const QSqlRecord &record, const QString &table, TVDBDriver driver)
{
    auto row = std::make_unique<TVJSONValue>(JSONValueType::Object);
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        const QVariant value = field.value();
        if (value.isNull() || !value.isValid())
            continue;
        const QString name = DeclaredColumnName(field.name(), driver);
        if (IsDateTimeField(table, field)) {
            const QDateTime dateTime = TVDBDateTime::FromDb(driver, value);
            // A text that is no date-time is kept as it stands rather than lost.
            row->SetMemberFromVariant(name, dateTime.isValid() ? QVariant(dateTime) : value);
            continue;
        }
        row->SetMemberFromVariant(name, value);
    }
    return row;
}

std::unique_ptr<TVJSONValue> TableToJSONArray(const QSqlDatabase &db, const QString &table, TVProgressStatus *status,
                                              TVDBError &error)
{
    const TVDBDriver driver = DBDriverOf(db);
    qlonglong total = 0;
    {
        QSqlQuery count(db);
        if (!RunSQL(count, {QStringLiteral("SELECT COUNT(*) FROM ") + table, {}}, error))
            return nullptr;
        if (count.next())
            total = count.value(0).toLongLong();
    }
    QSqlQuery query(db);
    if (!RunSQL(query, {QStringLiteral("SELECT * FROM ") + table, {}}, error)) {
        error.text = QStringLiteral("cannot read table %1: %2").arg(table, error.text);
        return nullptr;
    }
    auto array = std::make_unique<TVJSONValue>(JSONValueType::Array);
    qlonglong done = 0;
    while (query.next()) {
        array->AddItem(RowToJSONObject(query.record(), table, driver));
        ++done;
        if (status && total > 0)
            status->SetStepPercent(static_cast<int>(qMin<qlonglong>(done, total) * 100 / total));
    }
    if (query.lastError().isValid()) {
        error = TVDBError::From(query.lastError(), QStringLiteral("cannot read table ") + table);
        return nullptr;
    }
    return array;
}

bool TableToJSONMember(TVJSONValue &section, const QString &member, const QSqlDatabase &db, const QString &table,
                       TVProgressStatus *status, TVDBError &error)
{
    auto array = TableToJSONArray(db, table, status, error);
    if (!array)
        return false;
    return section.AddMember(std::make_unique<TVJSONObjectProperties>(member, std::move(array)));
}

TVTableRestorer::TVTableRestorer(const QSqlDatabase &db, const QString &table)
    : m_db(db), m_table(table), m_driver(DBDriverOf(db))
{
}

TVTableRestorer::~TVTableRestorer() = default;

bool TVTableRestorer::Open(TVDBError &error)
{
    m_columns.clear();
    m_columnByUpperName.clear();
    QSqlRecord record;
    if (!ReadTableColumns(m_db, m_table, record, error))
        return false;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        const int type = field.metaType().id();
        ColumnKind kind = ColumnKind::Other;
        if (IsIntegerMetaType(type))
            kind = ColumnKind::Integer;
        else if (IsFloatMetaType(type))
            kind = ColumnKind::Real;
        else if (type == QMetaType::Bool)
            kind = ColumnKind::Boolean;
        else if (type == QMetaType::QString)
            kind = ColumnKind::Text;
        if (IsDateTimeField(m_table, field))
            kind = ColumnKind::DateTime;
        m_columnByUpperName.insert(field.name().toUpper(), static_cast<int>(m_columns.size()));
        m_columns.append({field.name(), kind});
    }
    return true;
}

bool TVTableRestorer::ConvertValue(const TVJSONValue &value, const Column &column, QVariant &out, QString &why) const
{
    const QVariant scalar = value.GetScalar();
    switch (value.GetType()) {
    case JSONValueType::Object:
    case JSONValueType::Array:
        why = QStringLiteral("holds an object or array");
        return false;
    case JSONValueType::Boolean: {
        const bool flag = scalar.toInt() == 1 || scalar.toInt() == -1;
        if (column.kind == ColumnKind::DateTime) {
            why = QStringLiteral("holds a boolean where a date-time belongs");
            return false;
        }
        out = column.kind == ColumnKind::Boolean ? QVariant(flag) : QVariant(flag ? 1 : 0);
        return true;
    }
    case JSONValueType::Number:
    case JSONValueType::String: {
        const bool isNumber = value.GetType() == JSONValueType::Number;
        const QString text = isNumber ? JSONNumberText(scalar) : scalar.toString();
        const std::optional<double> number = JSONNumberFromText(text);
        switch (column.kind) {
        case ColumnKind::DateTime: {
            QDateTime dateTime = number ? TVUtil::DayNumberToDateTime(*number) : QDateTime();
            if (!dateTime.isValid() && !isNumber)
                dateTime = TVDBDateTime::FromDb(m_driver, text);
            if (!dateTime.isValid()) {
                why = QStringLiteral("holds no date-time (\"%1\")").arg(text.left(40));
                return false;
            }
            out = TVDBDateTime::ToDb(m_driver, dateTime);
            return true;
        }
        case ColumnKind::Integer:
        case ColumnKind::Real:
        case ColumnKind::Boolean:
            if (!number) {
                why = QStringLiteral("holds no number (\"%1\")").arg(text.left(40));
                return false;
            }
            if (column.kind == ColumnKind::Boolean)
                out = *number != 0.0;
            else if (column.kind == ColumnKind::Real)
                out = *number;
            else
                out = NumberValue(text, *number);
            return true;
        case ColumnKind::Text:
        case ColumnKind::Other:
            out = text;
            return true;
        }
        return false;
    }
    case JSONValueType::Unset:
    case JSONValueType::Null:
        break;
    }
    out = QVariant();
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
        if (found == m_columnByUpperName.constEnd() || !member->GetValue())
            continue;
        const JSONValueType type = member->GetValue()->GetType();
        if (type == JSONValueType::Null || type == JSONValueType::Unset)
            continue;
        const Column &column = m_columns.at(found.value());
        if (columns.contains(column.name)) {
            // Two members differing only in case name one column.
            error = TVDBError::Make(TVDBErrorKind::Item, RowContext(m_table, rowNumber) +
                                                             QStringLiteral(": column %1 given twice").arg(column.name));
            return false;
        }
        QVariant value;
        QString why;
        if (!ConvertValue(*member->GetValue(), column, value, why)) {
            error = TVDBError::Make(TVDBErrorKind::Item,
                                    RowContext(m_table, rowNumber) + QStringLiteral(": column %1 ").arg(column.name) + why);
            return false;
        }
        columns.append(column.name);
        values.append(value);
    }
    return true;
}

bool TVTableRestorer::Insert(const QStringList &columns, const QVariantList &values, int rowNumber, TVDBError &error)
{
    const QString key = columns.join(u',');
    std::shared_ptr<QSqlQuery> &query = m_inserts[key];
    if (!query) {
        query = std::make_shared<QSqlQuery>(m_db);
        QStringList marks;
        marks.fill(QStringLiteral("?"), columns.size());
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_table, key, marks.join(u','));
        if (!query->prepare(sql)) {
            error = TVDBError::From(query->lastError(), QStringLiteral("cannot prepare the rows of ") + m_table);
            m_inserts.remove(key);
            return false;
        }
    }
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    if (!query->exec()) {
        error = TVDBError::From(query->lastError(), RowContext(m_table, rowNumber));
        return false;
    }
    return true;
}

bool TVTableRestorer::Walk(const TVJSONValue &array, bool write, TVDBError &error)
{
    if (array.GetType() != JSONValueType::Array) {
        error = TVDBError::Make(TVDBErrorKind::Item, QStringLiteral("the rows of %1 are not an array").arg(m_table));
        return false;
    }
    m_skipped = 0;
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < array.GetItemCount(); ++i) {
        if (!Convert(*array.GetItem(i), i + 1, columns, values, error))
            return false;
        if (columns.isEmpty()) {
            ++m_skipped;
            continue;
        }
        if (write && !Insert(columns, values, i + 1, error))
            return false;
    }
    return true;
}

bool TVTableRestorer::Check(const TVJSONValue &array, TVDBError &error)
{
    return Walk(array, false, error);
}

bool TVTableRestorer::Fill(const TVJSONValue &array, TVDBError &error)
{
    return Walk(array, true, error);
}
