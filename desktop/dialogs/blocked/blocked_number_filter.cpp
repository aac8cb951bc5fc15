/*
 * Accepts a source row when its MOBILENUMBER column starts with the search text, ignoring case.
 * SetSearchText re-runs the filter only when the text really changes.
 */
#include "desktop/dialogs/blocked/blocked_number_filter.h"

namespace {
const QString kNumberField = QStringLiteral("MOBILENUMBER");
}

TVBlockedNumberFilter::TVBlockedNumberFilter(QObject *parent) : QSortFilterProxyModel(parent) {}

void TVBlockedNumberFilter::SetSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    invalidateFilter();
}

bool TVBlockedNumberFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_searchText.isEmpty())
        return true;
    const QAbstractItemModel *source = sourceModel();
    // The number column is found by its header title, not by position. The first match decides,
    // and a model without such a column rejects every row while a text is set.
    for (int column = 0; column < source->columnCount(sourceParent); ++column) {
        const QString field = source->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        if (field.compare(kNumberField, Qt::CaseInsensitive) != 0)
            continue;
        const QString number = source->data(source->index(sourceRow, column, sourceParent)).toString();
        return number.startsWith(m_searchText, Qt::CaseInsensitive);
    }
    return false;
}
