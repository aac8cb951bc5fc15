#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTableView;
class TVSDComponent;
class TVSearchProxyModel;

// One tab of the picker: a search box (shown only when the side has search
// fields) above a read-only grid of the side's rows, whole rows selected,
// several at a time. The tab's caption is the side's caption with the
// number of rows shown.
class TVTabSheetSourceDest final : public QWidget {
    Q_OBJECT
public:
    // A destination tab filters the destination's own rows, so that "<<"
    // removes exactly the rows it shows.
    TVTabSheetSourceDest(bool destination, QWidget *parent = nullptr);

    void SetComponent(TVSDComponent *component);
    TVSDComponent *GetComponent() const { return m_component; }
    void LayoutToPage(const QSize &page);

    QTableView *GetGrid() const { return m_grid; }
    QLineEdit *GetSearchEdit() const { return m_search; }
    QLabel *GetSearchLabel() const { return m_label; }
    // The rows as the grid shows them.
    TVSearchProxyModel *GetView() const { return m_view; }
    // The grid's selected rows, in selection order.
    QList<int> SelectedRows() const;
    // "<caption> (<rows shown>)"
    QString Caption() const;

signals:
    void CaptionChanged(const QString &caption);

private:
    void SearchEditChange(const QString &text);
    void RefreshCaption();

    bool m_destination;
    TVSDComponent *m_component = nullptr;
    QLineEdit *m_search;
    QLabel *m_label;
    QTableView *m_grid;
    TVSearchProxyModel *m_view;
};
