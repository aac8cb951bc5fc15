#pragma once

#include "desktop/main/views/grid_model.h"

#include <QHash>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include <limits>
#include <optional>

class TVMessageViewModel;

// A grid of the main window over one view's rows: the columns of its
// column set in the set's order and widths, whole rows selected (several
// at once), the selection kept by key when the view reloads its rows, and
// a pop-up menu asked for with the right button, which first adds the row
// under the mouse to the selection (with Ctrl held: toggles it).
//
// Over a message view's model, which holds only a window of the view's
// rows, the grid tells the model which rows it shows as it scrolls; Ctrl+End
// first has the view's rows counted and then goes to the last one; values
// of selected rows the model does not hold are read from the view; and the
// selected rows the window drops when it jumps are selected again by key
// when they come back.
class TVDataGrid : public QTableView {
    Q_OBJECT
public:
    TVDataGrid(const QString &objectName, QWidget *parent = nullptr);

    TVGridModel &GetGridModel() { return *m_model; }
    const TVGridModel &GetGridModel() const { return *m_model; }
    // The rows the grid shows (a view's model); not owned.
    void SetSourceModel(QAbstractItemModel *source);
    QAbstractItemModel *GetSourceModel() const { return m_model->sourceModel(); }

    void SetColumns(const TVGridColumns &columns);
    const TVGridColumns &GetColumns() const { return m_model->GetColumns(); }
    // The field that identifies a row; the selection and the current row
    // are found again by it after the rows were read anew.
    void SetKeyField(const QString &field) { m_keyField = field; }
    // Whether a click on a column title asks for sorting (TitleClicked).
    void SetTitleClickSorts(bool on);
    // Whether a message view's rows are counted (aside) as soon as it
    // opens, so that the scroll bar covers every row of the view (on
    // unless turned off); else only when Ctrl+End or Select All asks.
    void SetCountsWhenOpened(bool on) { m_countWhenOpened = on; }
    bool CountsWhenOpened() const { return m_countWhenOpened; }
    // The view's owner counts its rows itself and hands the count to the
    // model (a search counts what it finds): the grid asks for none.
    void SetCountedByOwner(bool on) { m_countedByOwner = on; }
    // Shows the sort of the view's rows on the column of the field; an empty
    // field shows none.
    void ShowSort(const QString &field, bool descending);

    // The rows of the selection as rows of the grid, in the order they were
    // selected; the first max of them.
    QList<int> SelectedRows(int max = std::numeric_limits<int>::max()) const;
    int SelectedCount() const;
    bool HasSelection() const;
    // The current row, -1 when there is none; whether it is selected.
    int CurrentRow() const;
    bool IsCurrentRowSelected() const;
    // A field of a row of the grid, shown or not; invalid for a row the
    // model does not hold now (see SelectedValues).
    QVariant Value(int row, const QString &field) const { return m_model->Value(row, field); }
    // The texts of a field in the selected rows (in selection order, NULLs
    // passed over), at most max rows visited; rows the model does not hold
    // are read from the view.
    QStringList SelectedValues(const QString &field, int max) const;
    // Two fields of the selected rows; a row counts only when neither is NULL.
    void SelectedValuePairs(const QString &first, const QString &second, int max, QStringList &firsts,
                            QStringList &seconds) const;
    int RowCount() const { return m_model->rowCount(); }

    // Selects every row. The rows a message view's model does not hold are
    // counted first (aside, with a counter) and selected once the count is
    // in; a click or a key meanwhile drops it.
    void SelectAllRows();
    void selectAll() override;
    void setSelectionModel(QItemSelectionModel *selectionModel) override;
    void ClearSelection();
    // Selects the row (adds it to the selection) and makes it current.
    void SelectRow(int row);

signals:
    void TitleClicked(const QString &field);
    void RowActivated();
    void MenuRequested(const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ApplyLayout();
    void RememberSelection();
    void RestoreSelection();
    // The source when it is a message view's model (holds a window of rows).
    TVMessageViewModel *Windowed() const;
    void ConnectWindowed();
    // The rows shown now, told to the model; at once or after the events
    // that change them.
    void ShowVisibleRows();
    void ShowVisibleRowsLater();
    // A message view just opened: its rows counted aside (see
    // SetCountsWhenOpened).
    void CountOpenedView();
    void GoToEnd();
    // Select All asked while the view was being counted: every row, now.
    void SelectAllCounted();
    void RememberMovingRows();
    void FindMovedRows(int first, int last);
    // Values of fields in rows of the grid, read from the view for rows the
    // model does not hold.
    QList<QVariantList> RowValues(const QList<int> &rows, const QStringList &fields) const;

    TVGridModel *m_model;
    QString m_keyField;
    QStringList m_keptKeys;
    QVariant m_keptCurrent;
    bool m_titleClickSorts = false;
    bool m_countWhenOpened = true;
    bool m_countedByOwner = false;
    // The headers' selection: always empty (see setSelectionModel).
    QItemSelectionModel *m_headerSelection = nullptr;
    QList<QMetaObject::Connection> m_windowedConnections;
    bool m_showPending = false;
    bool m_endPending = false;
    bool m_selectAllPending = false;
    // Keys of selected rows the window dropped when it jumped, with the row
    // each was selected in; the current row's likewise.
    QHash<QString, int> m_movedKeys;
    std::optional<std::pair<QString, int>> m_movedCurrent;
};
