#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// What the blocked-number grid shows of its store's view: the rows whose
// MOBILENUMBER begins with the search text, without regard to case. The
// text is taken literally: "%" and "_" are characters of a number like any
// other, not patterns.
class TVBlockedNumberFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TVBlockedNumberFilter(QObject *parent = nullptr);

    // An empty text shows every row.
    void SetSearchText(const QString &text);
    const QString &GetSearchText() const { return m_searchText; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_searchText;
};
