#include "desktop/main/views/data_grid.h"

#include "desktop/data/form/formutil.h"
#include "desktop/data/grid/model_fields.h"
#include "desktop/data/views/message_view_model.h"
#include "desktop/main/views/column_fitter.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <limits>

namespace {

// At most this many keys of rows a jumping window dropped are remembered.
constexpr qsizetype kMaxMovedKeys = 100000;

} // namespace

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
        ShowVisibleRowsLater();
        CountOpenedView();
    });
    // A model that holds a window of its rows reads those the grid shows.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TVDataGrid::ShowVisibleRows);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TVDataGrid::ShowVisibleRowsLater);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TVDataGrid::ShowVisibleRowsLater);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &TVDataGrid::ShowVisibleRowsLater);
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
    ConnectWindowed();
    ApplyLayout();
    CountOpenedView();
}

void TVDataGrid::setSelectionModel(QItemSelectionModel *selectionModel)
{
    QTableView::setSelectionModel(selectionModel);
    // The headers do not show which rows or columns are selected, but a
    // header given the rows' selection asks at every paint whether each
    // column it draws is selected in every row: over a million selected
    // rows that is most of a second per paint. They get a selection of
    // their own, which stays empty.
    if (!selectionModel)
        return;
    if (!m_headerSelection || m_headerSelection->model() != selectionModel->model()) {
        delete m_headerSelection;
        m_headerSelection = new QItemSelectionModel(selectionModel->model(), this);
    }
    horizontalHeader()->setSelectionModel(m_headerSelection);
    verticalHeader()->setSelectionModel(m_headerSelection);
}

void TVDataGrid::CountOpenedView()
{
    TVMessageViewModel *model = Windowed();
    if (m_countWhenOpened && !m_countedByOwner && model && model->IsOpen() && model->HasCounter() &&
        !model->IsEndKnown())
        model->RequestEnd();
}

TVMessageViewModel *TVDataGrid::Windowed() const
{
    return qobject_cast<TVMessageViewModel *>(m_model->sourceModel());
}

void TVDataGrid::ConnectWindowed()
{
    for (const QMetaObject::Connection &connection : m_windowedConnections)
        disconnect(connection);
    m_windowedConnections.clear();
    m_movedKeys.clear();
    m_movedCurrent.reset();
    m_endPending = false;
    m_selectAllPending = false;
    TVMessageViewModel *model = Windowed();
    if (!model)
        return;
    m_windowedConnections << connect(model, &TVMessageViewModel::WindowMoving, this, &TVDataGrid::RememberMovingRows)
                          << connect(model, &TVMessageViewModel::RowsArrived, this, &TVDataGrid::FindMovedRows)
                          << connect(model, &TVMessageViewModel::EndKnown, this, &TVDataGrid::GoToEnd)
                          << connect(model, &TVMessageViewModel::EndKnown, this, &TVDataGrid::SelectAllCounted)
                          << connect(model, &TVMessageViewModel::EndFailed, this, [this] {
                                 m_endPending = false;
                                 m_selectAllPending = false;
                             });
}

void TVDataGrid::ShowVisibleRowsLater()
{
    if (m_showPending || !Windowed())
        return;
    m_showPending = true;
    QTimer::singleShot(0, this, [this] {
        m_showPending = false;
        ShowVisibleRows();
    });
}

void TVDataGrid::ShowVisibleRows()
{
    TVMessageViewModel *model = Windowed();
    const int rows = m_model->rowCount();
    if (!model || rows == 0)
        return;
    const int first = std::max(0, rowAt(0));
    int last = rowAt(std::max(0, viewport()->height() - 1));
    if (last < 0)
        last = rows - 1;
    const auto source = [this](int row) { return m_model->mapToSource(m_model->index(row, 0)).row(); };
    const int sourceFirst = source(first);
    const int sourceLast = source(std::max(first, last));
    if (sourceFirst >= 0)
        model->ShowRows(sourceFirst, std::max(sourceFirst, sourceLast));
}

void TVDataGrid::GoToEnd()
{
    if (!m_endPending)
        return;
    m_endPending = false;
    const int last = m_model->rowCount() - 1;
    if (last < 0 || !selectionModel())
        return;
    // As Ctrl+End moves in a grid whose rows are all there: the current row
    // moves, the selection stays.
    const QModelIndex target = m_model->index(last, std::max(0, currentIndex().column()));
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    scrollTo(target);
    ShowVisibleRows();
}

void TVDataGrid::keyPressEvent(QKeyEvent *event)
{
    // A key of the user's own takes over from a Select All still counting.
    m_selectAllPending = false;
    TVMessageViewModel *model = Windowed();
    if (model && event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier) && !model->IsEndKnown()) {
        // The last row is not known yet: counted first, gone to after.
        m_endPending = true;
        model->RequestEnd();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
    // Ctrl+Home and Ctrl+End show the first or last row also when it is the
    // current row already and the grid was scrolled away from it (the view
    // itself scrolls only when the current row changes).
    const bool toAnEnd = event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    if (toAnEnd && (event->modifiers() & Qt::ControlModifier) && currentIndex().isValid())
        scrollTo(currentIndex());
}

void TVDataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    ShowVisibleRowsLater();
}

void TVDataGrid::RememberMovingRows()
{
    TVMessageViewModel *model = Windowed();
    if (!model || m_keyField.isEmpty() || !selectionModel())
        return;
    const int keyColumn = model->ColumnIndex(m_keyField);
    if (keyColumn < 0)
        return;
    const int current = CurrentRow();
    const int end = model->HeldFirst() + model->HeldCount();
    for (int source = model->HeldFirst(); source < end; ++source) {
        const int row = m_model->RowOfSource(source);
        if (row < 0)
            continue;
        const QString key = model->Value(source, keyColumn).toString();
        if (selectionModel()->isSelected(m_model->index(row, 0)) && m_movedKeys.size() < kMaxMovedKeys)
            m_movedKeys.insert(key, row);
        if (row == current)
            m_movedCurrent = std::make_pair(key, row);
    }
}

void TVDataGrid::FindMovedRows(int first, int last)
{
    TVMessageViewModel *model = Windowed();
    if (!model || (m_movedKeys.isEmpty() && !m_movedCurrent) || !selectionModel())
        return;
    const int keyColumn = model->ColumnIndex(m_keyField);
    if (keyColumn < 0)
        return;
    QList<int> selecting;
    QList<int> leaving;
    for (int source = first; source <= last; ++source) {
        const QString key = model->Value(source, keyColumn).toString();
        const int row = m_model->RowOfSource(source);
        if (row < 0)
            continue;
        const auto moved = m_movedKeys.constFind(key);
        if (moved != m_movedKeys.constEnd()) {
            // Rows that came or went elsewhere moved the row: the selection
            // follows it.
            const int was = moved.value();
            m_movedKeys.erase(moved);
            if (was != row) {
                leaving << was;
                selecting << row;
            }
        }
        if (m_movedCurrent && m_movedCurrent->first == key) {
            if (m_movedCurrent->second != row && CurrentRow() == m_movedCurrent->second)
                selectionModel()->setCurrentIndex(m_model->index(row, std::max(0, currentIndex().column())),
                                                  QItemSelectionModel::NoUpdate);
            m_movedCurrent.reset();
        }
    }
    // The rows are selected and let go in two changes, in as few ranges as
    // they allow, and only where the selection changes: a row at a time
    // would cut a selection of every row (Select All) into thousands of
    // ranges, which every later look at the selection - each cell painted -
    // walks through.
    const QSet<int> selected(selecting.cbegin(), selecting.cend());
    const auto isSelected = [this](int row) { return selectionModel()->isSelected(m_model->index(row, 0)); };
    QList<int> deselect;
    for (const int row : std::as_const(leaving)) {
        if (!selected.contains(row) && row < m_model->rowCount() && isSelected(row))
            deselect << row;
    }
    QList<int> select;
    for (const int row : std::as_const(selecting)) {
        if (!isSelected(row))
            select << row;
    }
    if (!deselect.isEmpty())
        selectionModel()->select(TVFormUtil::RowsSelection(*m_model, deselect),
                                 QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (!select.isEmpty())
        selectionModel()->select(TVFormUtil::RowsSelection(*m_model, select),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QList<QVariantList> TVDataGrid::RowValues(const QList<int> &rows, const QStringList &fields) const
{
    TVMessageViewModel *model = Windowed();
    if (model) {
        QList<int> sourceRows;
        sourceRows.reserve(rows.size());
        for (const int row : rows)
            sourceRows << (row >= 0 && row < m_model->rowCount() ? m_model->mapToSource(m_model->index(row, 0)).row() : -1);
        if (const std::optional<QList<QVariantList>> values = model->ValuesAt(sourceRows, fields))
            return *values;
    }
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const int row : rows) {
        QVariantList rowValues;
        for (const QString &field : fields)
            rowValues << m_model->Value(row, field);
        values << rowValues;
    }
    return values;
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

QList<int> TVDataGrid::SelectedRows(int max) const
{
    return selectionModel() ? TVFormUtil::SelectedRows(*selectionModel(), max) : QList<int>();
}

bool TVDataGrid::HasSelection() const
{
    return selectionModel() && selectionModel()->hasSelection();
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
    for (const QVariantList &row : RowValues(SelectedRows(std::max(0, max)), {field})) {
        if (!IsNullValue(row.value(0)))
            values << row.value(0).toString();
    }
    return values;
}

void TVDataGrid::SelectedValuePairs(const QString &first, const QString &second, int max, QStringList &firsts,
                                    QStringList &seconds) const
{
    for (const QVariantList &row : RowValues(SelectedRows(std::max(0, max)), {first, second})) {
        const QVariant a = row.value(0);
        const QVariant b = row.value(1);
        if (IsNullValue(a) || IsNullValue(b))
            continue;
        firsts << a.toString();
        seconds << b.toString();
    }
}

void TVDataGrid::SelectAllRows()
{
    // Every row of the view: counted, not read, when the model holds only
    // a window of them. The count runs aside, and the rows are selected
    // once it is in: the window answers meanwhile.
    TVMessageViewModel *model = Windowed();
    if (model && !model->IsEndKnown()) {
        m_selectAllPending = true;
        model->RequestEnd();
        return;
    }
    if (selectionModel())
        TVFormUtil::SelectAllRows(*selectionModel());
}

void TVDataGrid::SelectAllCounted()
{
    if (!m_selectAllPending)
        return;
    m_selectAllPending = false;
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
    m_movedKeys.clear();
    m_movedCurrent.reset();
    // Ctrl+End pressed while the view was reordered goes to the end of
    // the new order; any other reload forgets it.
    TVMessageViewModel *windowed = Windowed();
    m_endPending = m_endPending && windowed && windowed->IsEndWanted();
    m_selectAllPending = m_selectAllPending && windowed && windowed->IsEndWanted();
    if (m_keyField.isEmpty())
        return;
    // Only rows read are looked at after the reload: the keys of the rows
    // held now are all that can be found again.
    QList<int> rows;
    if (TVMessageViewModel *model = Windowed()) {
        for (int source = model->HeldFirst(); source < model->HeldFirst() + model->HeldCount(); ++source) {
            const int row = m_model->RowOfSource(source);
            if (row >= 0 && selectionModel() && selectionModel()->isSelected(m_model->index(row, 0)))
                rows << row;
        }
    } else {
        rows = SelectedRows();
    }
    for (const int row : rows) {
        const QVariant key = m_model->Value(row, m_keyField);
        if (!IsNullValue(key))
            m_keptKeys << key.toString();
    }
    const int current = CurrentRow();
    if (current >= 0)
        m_keptCurrent = m_model->Value(current, m_keyField);
}

void TVDataGrid::RestoreSelection()
{
    if (m_keyField.isEmpty() || (m_keptKeys.isEmpty() && IsNullValue(m_keptCurrent)))
        return;
    QList<int> rows;
    QModelIndex current;
    const QSet<QString> kept(m_keptKeys.cbegin(), m_keptKeys.cend());
    // Only rows already read are looked at: a reload reads at least as many
    // rows as were there.
    const auto look = [&](int row) {
        const QString key = m_model->Value(row, m_keyField).toString();
        if (kept.contains(key))
            rows << row;
        if (!IsNullValue(m_keptCurrent) && key == m_keptCurrent.toString())
            current = m_model->index(row, 0);
    };
    if (TVMessageViewModel *model = Windowed()) {
        for (int source = model->HeldFirst(); source < model->HeldFirst() + model->HeldCount(); ++source) {
            const int row = m_model->RowOfSource(source);
            if (row >= 0)
                look(row);
        }
    } else {
        for (int row = 0; row < m_model->rowCount(); ++row)
            look(row);
    }
    if (current.isValid())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    if (!rows.isEmpty())
        selectionModel()->select(TVFormUtil::RowsSelection(*m_model, rows),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_keptKeys.clear();
    m_keptCurrent = {};
}

void TVDataGrid::mousePressEvent(QMouseEvent *event)
{
    m_selectAllPending = false;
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
