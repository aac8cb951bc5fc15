#pragma once

#include "core/base.h"
#include "store/dbitemlist.h"

#include <QPointer>
#include <QStringList>

class QAbstractItemModel;
class QTableView;
class TGOfflineADODataSet;
class TVSearchProxyModel;

// One side of the source-destination picker: the rows it shows (not
// owned), the fields its search box searches, the columns its grid shows
// and its tab's caption.
class TVSDComponent : public TVBase {
public:
    TVSDComponent() = default;

    void SetCaption(const QString &caption) { m_caption = caption; }
    const QString &GetCaption() const { return m_caption; }
    void SetDataSet(QAbstractItemModel *dataSet) { m_dataSet = dataSet; }
    QAbstractItemModel *GetDataSet() const { return m_dataSet; }
    void AddSearchField(const QString &field) { m_searchFields.append(field); }
    void GetSearchFields(QStringList &fields) const { fields += m_searchFields; }
    const QStringList &SearchFields() const { return m_searchFields; }
    // A template column: field name, title and width.
    void AddColumn(const TVGridColumn &column) { m_columns.append(column); }
    const TVGridColumns &GetColumns() const { return m_columns; }

    // Keeps the grid and shows in it the template columns, in order, with
    // their titles and widths (every other field of the rows is hidden).
    // view is the model the grid shows: the rows seen through the search.
    void BindGrid(QTableView *grid, TVSearchProxyModel *view);
    QTableView *GetGrid() const { return m_grid; }

private:
    QString m_caption;
    QAbstractItemModel *m_dataSet = nullptr;
    QStringList m_searchFields;
    TVGridColumns m_columns;
    QPointer<QTableView> m_grid;
};

// The destination side: its rows are those of an in-memory dataset that
// the caller owns and reads back when the picker is closed.
class TVSDComponent_Destination : public TVSDComponent {
public:
    void SetOfflineDataSet(TGOfflineADODataSet *dataSet) { m_offline = dataSet; }
    TGOfflineADODataSet *GetOfflineDataSet() const { return m_offline; }

private:
    TGOfflineADODataSet *m_offline = nullptr;
};
