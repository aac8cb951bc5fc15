/*
 * Fills a grid's in-memory table from model objects through the subclass's hooks and reads them
 * back. Adding runs ValidateItem, then an optional key check through KeyFilter and CountMatching,
 * then the before-add hook, then WriteRow and InsertRow. Reading turns each shown or selected row
 * back into a fresh item through ReadRow. Rows of other models are read into one reused item and
 * added only when no row has their key yet.
 */
#include "desktop/data/grid/offlinedataset.h"

#include "desktop/data/grid/model_fields.h"

#include <QSet>

TGOfflineADODataSet::TGOfflineADODataSet(const TVMemoryFields &fields, const QString &indexFieldNames, QObject *parent)
    : QObject(parent), m_table(new TVMemoryTable(fields, this))
{
    // The table is a child of this object and gets its order before any row arrives.
    m_table->SetIndexFieldNames(indexFieldNames);
}

TGOfflineADODataSet::~TGOfflineADODataSet() = default;

TVRowFilter TGOfflineADODataSet::KeyFilter(const TVBase &) const
{
    return {};
}

bool TGOfflineADODataSet::AddItem(const TVBase &item, bool checkExisting)
{
    QStringList messages;
    if (!ValidateItem(item, messages))
        return false;
    if (checkExisting && Exists(item))
        return false;
    // The hook runs after validation and the key check but before WriteRow, so it also runs for an
    // item whose row then fails to be written.
    BeforeAdd(item);
    TVMemoryRow row = m_table->NewRow();
    if (!WriteRow(row, item))
        return false;
    m_table->InsertRow(row);
    return true;
}

void TGOfflineADODataSet::BeforeAdd(const TVBase &item)
{
    if (m_onBeforeAddItem) {
        try {
            m_onBeforeAddItem(item);
        } catch (...) {
        }
    }
}

bool TGOfflineADODataSet::Exists(const TVBase &item) const
{
    const TVRowFilter filter = KeyFilter(item);
    return !filter.IsEmpty() && m_table->CountMatching(filter) > 0;
}

void TGOfflineADODataSet::AddItems(TVItemList &list, bool skipExisting)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        TVBase *item = list.GetItem(i);
        if (!item)
            continue;
        item->NewID();
        // An empty key filter passes every row: such an item is added only
        // to an empty dataset.
        if (skipExisting && m_table->CountMatching(KeyFilter(*item)) > 0)
            continue;
        // When asked, the key was already checked just above, so AddItem does not check it again.
        AddItem(*item, false);
    }
}

void TGOfflineADODataSet::SaveToList(TVItemList &list) const
{
    for (int row = 0; row < m_table->RowCount(); ++row) {
        std::unique_ptr<TVBase> item = NewItem();
        // Unlike SelectedRowsToList, no new id is given before ReadRow.
        ReadRow(row, *item);
        list.Add(std::move(item));
    }
}

void TGOfflineADODataSet::SelectedRowsToList(const QList<int> &rows, TVItemList &list) const
{
    for (const int row : rows) {
        // Row numbers outside the shown rows are skipped rather than read as empty rows.
        if (row < 0 || row >= m_table->RowCount())
            continue;
        std::unique_ptr<TVBase> item = NewItem();
        item->NewID();
        ReadRow(row, *item);
        list.Add(std::move(item));
    }
}

void TGOfflineADODataSet::DeleteAllRows()
{
    m_table->RemoveShownRows();
}

void TGOfflineADODataSet::Reset()
{
    m_table->Clear();
}

void TGOfflineADODataSet::ReadSourceRows(const QAbstractItemModel &source, const QList<int> &rows)
{
    std::unique_ptr<TVBase> item = NewItem();
    for (const int row : rows) {
        item->NewID();
        // A row that gives no item (a NULL key) would otherwise add the
        // previous row's item again under the new id.
        if (ReadForeignRow(source, row, *item))
            AddUniqueItem(*item);
    }
}

void TGOfflineADODataSet::LoadFromDataSet(const QAbstractItemModel &source)
{
    ReadSourceRows(source, AllRows(source));
}

void TGOfflineADODataSet::LoadFromGrid(const QAbstractItemModel &source, const QList<int> &rows)
{
    ReadSourceRows(source, rows);
}

QSet<QString> TGOfflineADODataSet::KnownValues(const QString &field) const
{
    const QStringList texts = m_table->FieldTexts(field);
    // Equal texts collapse into one entry.
    return QSet<QString>(texts.begin(), texts.end());
}
