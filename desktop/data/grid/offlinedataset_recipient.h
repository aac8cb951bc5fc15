#pragma once

#include "desktop/data/grid/offlinedataset.h"

#include <QStringList>

// The recipients of a message or task (TGOutboxRecipient with its display
// contact), in CONTACTNAME, MOBILENUMBER order: the message window, the task
// send properties and the task editor show it.
class TGOffLineADODataSet_OutboxRecipient : public TGOfflineADODataSet {
    Q_OBJECT
public:
    explicit TGOffLineADODataSet_OutboxRecipient(QObject *parent = nullptr);

    // Every row of a contact or group query as a recipient of the given type
    // and copies: RECIPIENT from idField, the display name from nameField
    // and, when numberField is named, the number from it. With a number a
    // row is added unless its number was in the grid before the call;
    // without one, unless its key is there.
    void AddFromDataSet(const QAbstractItemModel &source, const QString &idField, const QString &nameField,
                        const QString &numberField, int recipientType, int copies);
    // The same over the given rows of a source grid, in selection order.
    void AddFromGridSelection(const QAbstractItemModel &source, const QList<int> &rows, const QString &idField,
                              const QString &nameField, const QString &numberField, int recipientType, int copies);
    // Each line as a number recipient, unless the number was in the grid
    // before the call; lines that are no phone number are left out.
    void AddNumbers(const QStringList &numbers, int copies);
    // Each number as a number recipient, as AddUniqueItem adds it one by
    // one: unless a row already has it (as its recipient or its number),
    // the rows added now included; numbers that are no phone number are
    // left out. The rows are looked at once, not once per number.
    void AddUniqueNumbers(const QStringList &numbers, int copies);

    // "Number", "Contact", "Group"; empty for any other type.
    static QString RecipientTypeName(int type);

    // Numbers must be phone numbers; contacts and groups pass.
    bool ValidateItem(const TVBase &item, QStringList &messages) const override;
    // From a CONTACTID column: a contact; from a CONTACTGROUPID column: a
    // group; anything else is no recipient.
    bool ReadForeignRow(const QAbstractItemModel &source, int row, TVBase &item) const override;
    bool ReadRow(int row, TVBase &item) const override;
    // Number: RECIPIENT or MOBILENUMBER equal to it; contact: RECIPIENT, or
    // MOBILENUMBER equal to the contact's number when it has one; group:
    // RECIPIENT; other types: none.
    TVRowFilter KeyFilter(const TVBase &item) const override;
    bool WriteRow(TVMemoryRow &row, const TVBase &item) const override;
    std::unique_ptr<TVBase> NewItem() const override;
};
