#pragma once

#include "desktop/data/grid/offlinedataset.h"

// The members of one contact group (TGContact), in CONTACTNAME order: the
// group editor shows it.
class TGOfflineADODataSet_ContactGroupMember : public TGOfflineADODataSet {
    Q_OBJECT
public:
    explicit TGOfflineADODataSet_ContactGroupMember(QObject *parent = nullptr);

    // Every row of a contact query with a CONTACTID that no member has yet;
    // rows without one are passed over.
    void LoadFromDataSet(const QAbstractItemModel &source) override;

    // Id, name and number all filled in.
    bool ValidateItem(const TVBase &item, QStringList &messages) const override;
    bool ReadForeignRow(const QAbstractItemModel &source, int row, TVBase &item) const override;
    bool ReadRow(int row, TVBase &item) const override;
    TVRowFilter KeyFilter(const TVBase &item) const override;
    bool WriteRow(TVMemoryRow &row, const TVBase &item) const override;
    std::unique_ptr<TVBase> NewItem() const override;
};
