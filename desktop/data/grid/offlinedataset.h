#pragma once

#include "desktop/data/grid/memorytable.h"
#include "desktop/data/grid/rowfilter.h"

#include "core/base.h"
#include "core/itemlist.h"

#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

// A grid's in-memory dataset whose rows mirror model objects: the subclass
// knows how one object becomes one row (WriteRow), how a row becomes an
// object again (ReadRow), how a row of another grid or query becomes one
// (ReadForeignRow), and which rows stand for the same object (KeyFilter),
// so that objects can be added without duplicates. Nothing here touches
// the database. Main thread only.
class TGOfflineADODataSet : public QObject {
    Q_OBJECT
public:
    // Called just before each row is inserted; what it throws is ignored.
    using BeforeAddItem = std::function<void(const TVBase &)>;

    ~TGOfflineADODataSet() override;

    // The rows; grids show this model.
    TVMemoryTable *GetDataSet() const { return m_table; }
    void SetOnBeforeAddItem(BeforeAddItem hook) { m_onBeforeAddItem = std::move(hook); }

    // One row for the item when it passes ValidateItem and, with
    // checkExisting, no row has its key; true when a row was added.
    bool AddItem(const TVBase &item, bool checkExisting);
    bool AddUniqueItem(const TVBase &item) { return AddItem(item, true); }
    // A row matches the item's key filter; never for an empty key filter.
    bool Exists(const TVBase &item) const;
    // Every item of the list, each first given a new id (the caller's
    // objects change ids); with skipExisting only those whose key no row
    // has yet.
    void AddItems(TVItemList &list, bool skipExisting);
    // Every row shown, read into a new item appended to the list.
    void SaveToList(TVItemList &list) const;
    // The given rows (a grid's selection, in selection order), each read
    // into a new item with a new id of its own.
    void SelectedRowsToList(const QList<int> &rows, TVItemList &list) const;
    void DeleteAllRows();
    // Empty again; the filter stays.
    void Reset();

    // Every row of another grid or query, as unique items.
    virtual void LoadFromDataSet(const QAbstractItemModel &source);
    // The given rows of another grid, in selection order, as unique items.
    virtual void LoadFromGrid(const QAbstractItemModel &source, const QList<int> &rows);

    virtual bool ValidateItem(const TVBase &item, QStringList &messages) const = 0;
    virtual bool ReadForeignRow(const QAbstractItemModel &source, int row, TVBase &item) const = 0;
    virtual bool ReadRow(int row, TVBase &item) const = 0;
    virtual TVRowFilter KeyFilter(const TVBase &item) const;
    virtual bool WriteRow(TVMemoryRow &row, const TVBase &item) const = 0;
    virtual std::unique_ptr<TVBase> NewItem() const = 0;

protected:
    TGOfflineADODataSet(const TVMemoryFields &fields, const QString &indexFieldNames, QObject *parent);

    // The shown rows' values of a field, as a set for look-ups.
    QSet<QString> KnownValues(const QString &field) const;
    // The hook of SetOnBeforeAddItem, for a subclass that writes its rows
    // itself.
    void BeforeAdd(const TVBase &item);

private:
    void ReadSourceRows(const QAbstractItemModel &source, const QList<int> &rows);

    TVMemoryTable *m_table; // child
    BeforeAddItem m_onBeforeAddItem;
};
