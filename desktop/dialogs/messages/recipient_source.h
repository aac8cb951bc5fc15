#pragma once

#include "store/db/db_statement.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TVBrowseModel;
class TVDBItemList;

// One source page of the message window's recipient list (the phonebook's
// contacts, the contact groups): the adapter's browse data set over its
// table, narrowed by the page's search box.
//
// The search runs on the database, the user's text bound as a value, so a
// phonebook of any size is never read whole into the window: the grid
// fetches the rows it shows as it scrolls, and the row count comes from
// COUNT(*). A row matches when one of the search fields holds the text,
// without regard to case; "%" and "_" in the text match themselves.
class TVRecipientSource {
public:
    // adapter is not owned; its table and key are set, its order columns
    // order the rows.
    TVRecipientSource(TVDBItemList &adapter, const QString &table, const QStringList &searchFields);

    // Opens (or opens again) the whole table. False when it cannot be read.
    bool Open();
    bool IsOpen() const;
    // Narrows the rows to those matching text; an empty text shows all.
    bool Search(const QString &text);
    const QString &GetSearchText() const { return m_searchText; }
    // Rows that match the search; -1 when they cannot be counted.
    int RowCount();
    // Reads every matching row into the model (before walking all rows).
    void FetchAll();

    TVBrowseModel *Model() const;

    // The statement of the matching rows.
    static TVBoundSQL SearchSQL(const QString &table, const QStringList &fields, const QString &text);

private:
    TVDBItemList &m_adapter;
    QString m_table;
    QStringList m_searchFields;
    QString m_searchText;
};
