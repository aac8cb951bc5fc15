/*
 * Attaches a picker side's grid to its search view and arranges, titles, sizes and hides the
 * view's columns after the side's template columns.
 */
#include "desktop/dialogs/sourcedest/sdcomponent.h"

#include "desktop/data/grid/model_fields.h"
#include "desktop/data/grid/search_proxy_model.h"

#include <QHeaderView>
#include <QTableView>

void TVSDComponent::BindGrid(QTableView *grid, TVSearchProxyModel *view)
{
    m_grid = grid;
    if (!grid || !view)
        return;
    grid->setModel(view);
    QAbstractItemModel *rows = view->sourceModel();
    if (!rows)
        return;
    QHeaderView *header = grid->horizontalHeader();
    QList<int> shown;
    for (const TVGridColumn &column : m_columns) {
        // Template fields absent from the rows, or naming a column already placed, are skipped.
        const int source = FieldColumn(*rows, column.fieldName);
        if (source < 0 || shown.contains(source))
            continue;
        view->SetColumnTitle(source, column.title);
        grid->setColumnWidth(source, column.width);
        // Template order: the column's section moves to its place.
        header->moveSection(header->visualIndex(source), int(shown.size()));
        shown.append(source);
    }
    // With an empty template every column stays visible; otherwise each column not placed above is
    // hidden.
    for (int c = 0; c < rows->columnCount(); ++c)
        grid->setColumnHidden(c, !m_columns.isEmpty() && !shown.contains(c));
}
