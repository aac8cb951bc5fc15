#pragma once

#include "desktop/main/views/grid_model.h"

#include <QStringList>
#include <QTableView>
#include <QVariant>

// A grid of the main window over one view's rows: the columns of its
// column set in the set's order and widths, whole rows selected (several
// at once), the selection kept by key when the view reloads its rows, and
// a pop-up menu asked for with the right button, which first adds the row
// under the mouse to the selection (with Ctrl held: toggles it).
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
    // Shows the sort of the view's rows on the column of the field; an empty
    // field shows none.
    void ShowSort(const QString &field, bool descending);

    // The rows of the selection as rows of the grid, in the order they were
    // selected.
    QList<int> SelectedRows() const;
    int SelectedCount() const;
    bool HasSelection() const { return SelectedCount() > 0; }
    // The current row, -1 when there is none; whether it is selected.
    int CurrentRow() const;
    bool IsCurrentRowSelected() const;
    // A field of a row of the grid, shown or not.
    QVariant Value(int row, const QString &field) const { return m_model->Value(row, field); }
    // The texts of a field in the selected rows (in selection order, NULLs
    // passed over), at most max rows visited.
    QStringList SelectedValues(const QString &field, int max) const;
    // Two fields of the selected rows; a row counts only when neither is NULL.
    void SelectedValuePairs(const QString &first, const QString &second, int max, QStringList &firsts,
                            QStringList &seconds) const;
    int RowCount() const { return m_model->rowCount(); }

    // Selects every row, reading the rest of the view's rows first.
    void SelectAllRows();
    void selectAll() override;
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

private:
    void ApplyLayout();
    void RememberSelection();
    void RestoreSelection();

    TVGridModel *m_model;
    QString m_keyField;
    QStringList m_keptKeys;
    QVariant m_keptCurrent;
    bool m_titleClickSorts = false;
};
