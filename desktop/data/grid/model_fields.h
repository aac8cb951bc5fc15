#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <QVariant>

// Rows of other grids (a phonebook query, another in-memory table) are read
// by field name. Browse models (TVBrowseModel) know their field names;
// other models name a column's field in its horizontal header under this
// role, or else show the field name as the header text.
inline constexpr int TVFieldNameRole = Qt::UserRole + 0x5100;

// The field name of a column; empty when the model has no such column.
QString FieldName(const QAbstractItemModel &model, int column);

// The column of the field, compared without regard to case (PostgreSQL
// folds names); -1 when the model has no such field.
int FieldColumn(const QAbstractItemModel &model, const QString &field);
bool HasField(const QAbstractItemModel &model, const QString &field);
// The value of the field in the row: NULL as a null or invalid QVariant,
// an invalid QVariant when the model has no such field or row.
QVariant FieldValue(const QAbstractItemModel &model, int row, const QString &field);
// The same for a column FieldColumn found: look the column up once, then
// read it row by row.
QVariant ColumnValue(const QAbstractItemModel &model, int row, int column);
// 0 .. rowCount()-1: every row of the model, in order.
QList<int> AllRows(const QAbstractItemModel &model);
// NULL in any of the forms the models give it.
bool IsNullValue(const QVariant &value);
