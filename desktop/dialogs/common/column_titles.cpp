/*
 * A proxy that passes the source model's rows and columns through unchanged and only replaces the
 * horizontal display titles of the fields listed in m_columns. Columns are matched by the source's
 * header text, compared without regard to case. ApplyTo then hides every unlisted column of a view
 * and sizes the listed ones, so it must run again when the source's columns change.
 */
#include "desktop/dialogs/common/column_titles.h"

#include <QTableView>

TVColumnTitles::TVColumnTitles(QObject *parent) : QIdentityProxyModel(parent) {}

void TVColumnTitles::SetColumns(const TVGridColumns &columns)
{
    m_columns = columns;
    // Tells attached views to repaint their titles; skipped with no columns, where the range would
    // be 0 to -1.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QString TVColumnTitles::FieldName(int column) const
{
    if (!sourceModel())
        return {};
    // Reads the source's header, because this proxy's own header returns titles instead of field
    // names.
    return sourceModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

int TVColumnTitles::FieldColumn(const QString &field) const
{
    for (int column = 0; column < columnCount(); ++column) {
        if (FieldName(column).compare(field, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

const TVGridColumn *TVColumnTitles::ColumnOf(int column) const
{
    const QString field = FieldName(column);
    for (const TVGridColumn &c : m_columns) {
        if (c.fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

void TVColumnTitles::ApplyTo(QTableView &view) const
{
    for (int column = 0; column < columnCount(); ++column) {
        const TVGridColumn *c = ColumnOf(column);
        view.setColumnHidden(column, c == nullptr);
        if (c)
            view.setColumnWidth(column, c->width);
    }
}

QVariant TVColumnTitles::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (const TVGridColumn *column = ColumnOf(section))
            return column->title;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}
