/*
 * Reads grid rows by field name over any item model. Browse models give names from their SQL
 * record; other models give them through their horizontal header, first under TVFieldNameRole and
 * then as display text. Look-ups compare without regard to case, and a missing field or row gives
 * -1 or an invalid QVariant.
 */
#include "desktop/data/grid/model_fields.h"

#include "store/browse_model.h"

#include <QSqlRecord>

QString FieldName(const QAbstractItemModel &model, int column)
{
    if (const auto *browse = qobject_cast<const TVBrowseModel *>(&model))
        return browse->record().fieldName(column);
    const QVariant named = model.headerData(column, Qt::Horizontal, TVFieldNameRole);
    return named.isValid() ? named.toString() : model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

int FieldColumn(const QAbstractItemModel &model, const QString &field)
{
    if (const auto *browse = qobject_cast<const TVBrowseModel *>(&model))
        return browse->record().indexOf(field); // compares without regard to case
    const int columns = model.columnCount();
    // Every column is tried under the name role before any display text. So a column named by role
    // wins over an earlier column whose title happens to match.
    for (const int role : {TVFieldNameRole, static_cast<int>(Qt::DisplayRole)}) {
        for (int column = 0; column < columns; ++column) {
            const QVariant name = model.headerData(column, Qt::Horizontal, role);
            if (name.isValid() && name.toString().compare(field, Qt::CaseInsensitive) == 0)
                return column;
        }
    }
    return -1;
}

bool HasField(const QAbstractItemModel &model, const QString &field)
{
    return FieldColumn(model, field) >= 0;
}

QVariant FieldValue(const QAbstractItemModel &model, int row, const QString &field)
{
    return ColumnValue(model, row, FieldColumn(model, field));
}

QVariant ColumnValue(const QAbstractItemModel &model, int row, int column)
{
    // A column of -1, as FieldColumn gives for a missing field, or a row outside the model gives
    // an invalid QVariant.
    if (column < 0 || row < 0 || row >= model.rowCount())
        return {};
    return model.data(model.index(row, column), Qt::EditRole);
}

QList<int> AllRows(const QAbstractItemModel &model)
{
    QList<int> rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << row;
    return rows;
}

bool IsNullValue(const QVariant &value)
{
    // Both forms count as NULL: an invalid QVariant and a valid one holding a null value.
    return !value.isValid() || value.isNull();
}
