#include "desktop/main/views/data_grid.h"

#include "desktop/data/form/formutil.h"
#include "desktop/data/grid/model_fields.h"
#include "desktop/main/views/column_fitter.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include <limits>

TVDataGrid::TVDataGrid(const QString &objectName, QWidget *parent)
    : QTableView(parent), m_model(new TVGridModel(this))
{
    setObjectName(objectName);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);

    // The grid's own handlers run after the header's, which rebuilds its
    // sections on a reset.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &TVDataGrid::RememberSelection);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        ApplyLayout();
        RestoreSelection();
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &TVDataGrid::ApplyLayout);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, &TVDataGrid::ApplyLayout);
    connect(m_model, &QAbstractItemModel::columnsRemoved, this, &TVDataGrid::ApplyLayout);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (!m_titleClickSorts)
            return;
        const QString field = m_model->FieldOf(section);
        if (!field.isEmpty())
            emit TitleClicked(field);
    });
    TVColumnFitter::Install(*this, [this] { return GetColumns(); });
}

void TVDataGrid::SetSourceModel(QAbstractItemModel *source)
{
    m_model->setSourceModel(source);
    ApplyLayout();
}

void TVDataGrid::SetColumns(const TVGridColumns &columns)
{
    m_model->SetColumns(columns);
    ApplyLayout();
}

void TVDataGrid::SetTitleClickSorts(bool on)
{
    m_titleClickSorts = on;
}

void TVDataGrid::ShowSort(const QString &field, bool descending)
{
    const int column = field.isEmpty() ? -1 : m_model->ColumnOf(field);
    horizontalHeader()->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TVDataGrid::ApplyLayout()
{
    QHeaderView *header = horizontalHeader();
    const TVGridColumns &columns = m_model->GetColumns();
    int place = 0;
    for (const TVGridColumn &column : columns) {
        const int logical = m_model->ColumnOf(column.fieldName);
        if (logical < 0)
            continue;
        const int visual = header->visualIndex(logical);
        if (visual != place)
            header->moveSection(visual, place);
        header->resizeSection(logical, column.width);
        ++place;
    }
}

QList<int> TVDataGrid::SelectedRows() const
{
    return selectionModel() ? TVFormUtil::SelectedRows(*selectionModel()) : QList<int>();
}

int TVDataGrid::SelectedCount() const
{
    return static_cast<int>(SelectedRows().size());
}

int TVDataGrid::CurrentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

bool TVDataGrid::IsCurrentRowSelected() const
{
    const int row = CurrentRow();
    return row >= 0 && selectionModel() && selectionModel()->isRowSelected(row, {});
}

QStringList TVDataGrid::SelectedValues(const QString &field, int max) const
{
    QStringList values;
    int visited = 0;
    for (const int row : SelectedRows()) {
        if (visited++ >= max)
            break;
        const QVariant value = m_model->Value(row, field);
        if (!IsNullValue(value))
            values << value.toString();
    }
    return values;
}

void TVDataGrid::SelectedValuePairs(const QString &first, const QString &second, int max, QStringList &firsts,
                                    QStringList &seconds) const
{
    int visited = 0;
    for (const int row : SelectedRows()) {
        if (visited++ >= max)
            break;
        const QVariant a = m_model->Value(row, first);
        const QVariant b = m_model->Value(row, second);
        if (IsNullValue(a) || IsNullValue(b))
            continue;
        firsts << a.toString();
        seconds << b.toString();
    }
}

void TVDataGrid::SelectAllRows()
{
    if (selectionModel())
        TVFormUtil::SelectAllRows(*selectionModel());
}

void TVDataGrid::selectAll()
{
    // Ctrl+A selects what "Select All" selects.
    SelectAllRows();
}

void TVDataGrid::ClearSelection()
{
    if (selectionModel())
        selectionModel()->clearSelection();
}

void TVDataGrid::SelectRow(int row)
{
    if (!selectionModel() || row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TVDataGrid::RememberSelection()
{
    m_keptKeys.clear();
    m_keptCurrent = {};
    if (m_keyField.isEmpty())
        return;
    m_keptKeys = SelectedValues(m_keyField, std::numeric_limits<int>::max());
    const int current = CurrentRow();
    if (current >= 0)
        m_keptCurrent = m_model->Value(current, m_keyField);
}

void TVDataGrid::RestoreSelection()
{
    if (m_keyField.isEmpty() || (m_keptKeys.isEmpty() && IsNullValue(m_keptCurrent)))
        return;
    QItemSelection selection;
    QModelIndex current;
    // Only rows already read are looked at: a reload reads at least as many
    // rows as were there.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QString key = m_model->Value(row, m_keyField).toString();
        if (m_keptKeys.contains(key))
            selection.select(m_model->index(row, 0), m_model->index(row, std::max(0, m_model->columnCount() - 1)));
        if (!IsNullValue(m_keptCurrent) && key == m_keptCurrent.toString())
            current = m_model->index(row, 0);
    }
    if (current.isValid())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_keptKeys.clear();
    m_keptCurrent = {};
}

void TVDataGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || !selectionModel())
        return;
    // The right button adds the row to the selection (Ctrl: toggles it) so
    // that the pop-up menu works on every row the user meant.
    const auto command = (event->modifiers() & Qt::ControlModifier) ? QItemSelectionModel::Toggle
                                                                      : QItemSelectionModel::Select;
    selectionModel()->setCurrentIndex(index, command | QItemSelectionModel::Rows);
}

void TVDataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit RowActivated();
}

void TVDataGrid::contextMenuEvent(QContextMenuEvent *event)
{
    emit MenuRequested(event->globalPos());
}
