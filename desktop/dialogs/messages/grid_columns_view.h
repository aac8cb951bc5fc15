#pragma once

#include "store/dbitemlist.h"

#include <QIdentityProxyModel>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QTableView;

// A grid's model as the grid shows it: the source's rows and columns
// unchanged (row numbers are the source's), with the titles of a column
// layout and, optionally, display texts of the source's own for some
// columns.
class TVGridColumnsModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    // Text shown for a column's value, or nullopt to show the value itself.
    using DisplayText = std::function<std::optional<QString>(const QString &column, const QVariant &value)>;

    explicit TVGridColumnsModel(const TVGridColumns &columns, QObject *parent = nullptr);

    void SetDisplayText(DisplayText displayText) { m_displayText = std::move(displayText); }
    const TVGridColumns &GetColumns() const { return m_columns; }
    // The source column's field name.
    QString FieldName(int column) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TVGridColumns m_columns;
    DisplayText m_displayText;
};

// Shows source in the view through a TVGridColumnsModel (owned by the view):
// the layout's columns in its order with its titles and widths, every other
// column hidden, again after each reset of the source. Returns the model.
TVGridColumnsModel *ShowWithGridColumns(QTableView &view, QAbstractItemModel *source, const TVGridColumns &columns);
// The source model of a view set up by ShowWithGridColumns (or its model).
QAbstractItemModel *GridSourceModel(const QTableView &view);
