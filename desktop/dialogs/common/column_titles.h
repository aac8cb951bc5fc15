#pragma once

#include "store/dbitemlist.h"

#include <QIdentityProxyModel>
#include <QString>

class QTableView;

// A grid's columns over a model whose columns are named after their fields
// (a query model, an in-memory table): the listed fields show under their
// titles, in the model's order, and ApplyTo hides the others and sets the
// widths. Field names match without regard to case (PostgreSQL folds them).
class TVColumnTitles : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit TVColumnTitles(QObject *parent = nullptr);

    void SetColumns(const TVGridColumns &columns);
    const TVGridColumns &GetColumns() const { return m_columns; }

    // The field a column holds, as the source model names it.
    QString FieldName(int column) const;
    // The column holding the field; -1 when none does.
    int FieldColumn(const QString &field) const;
    // The grid column of a field column; null for a column not listed.
    const TVGridColumn *ColumnOf(int column) const;

    // Hides the columns not listed and sizes the others. Again after the
    // source model was reset.
    void ApplyTo(QTableView &view) const;

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TVGridColumns m_columns;
};
