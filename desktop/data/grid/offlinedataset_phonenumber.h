#pragma once

#include "desktop/data/grid/offlinedataset.h"

#include <QStringList>

// A list of mobile numbers (TGContact with only a number), in number order:
// the message window's import page.
class TGOfflineADODataSet_PhoneNumber : public TGOfflineADODataSet {
    Q_OBJECT
public:
    // The MOBILENUMBER field's length. A longer number would be cut, and a
    // cut number is someone else's: it is refused instead.
    static constexpr int NumberLength = 20;

    explicit TGOfflineADODataSet_PhoneNumber(QObject *parent = nullptr);

    // The lines as new contacts appended to list: each line cleaned of all
    // but its digits (and a leading "+"), kept when it then is a phone
    // number that fits the field, and taken once however many lines give
    // the same number. The rows are not touched.
    static void NumbersToContacts(const QStringList &lines, TVItemList &list);

    bool ValidateItem(const TVBase &item, QStringList &messages) const override;
    // Another grid's rows give no numbers.
    bool ReadForeignRow(const QAbstractItemModel &source, int row, TVBase &item) const override;
    bool ReadRow(int row, TVBase &item) const override;
    TVRowFilter KeyFilter(const TVBase &item) const override;
    bool WriteRow(TVMemoryRow &row, const TVBase &item) const override;
    std::unique_ptr<TVBase> NewItem() const override;
};
