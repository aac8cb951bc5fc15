#pragma once

#include <QHash>
#include <QSortFilterProxyModel>
#include <QStringList>

// A view of any grid's rows narrowed by a search text: a row is shown when
// one of the search fields holds the text (without regard to case); an
// empty text or no search field shows every row. Columns keep their field
// names (TVFieldNameRole), so rows read through it by field name as from
// the source; the header text of a column can be given a title of its own.
class TVSearchProxyModel final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TVSearchProxyModel(QObject *parent = nullptr);

    void SetSearch(const QString &text, const QStringList &fields);
    const QString &GetSearchText() const { return m_text; }
    void SetColumnTitle(int sourceColumn, const QString &title);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
    QList<int> m_columns; // the search fields' source columns
    QHash<int, QString> m_titles;
};
