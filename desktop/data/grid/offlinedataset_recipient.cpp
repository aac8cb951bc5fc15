/*
 * Keeps the recipients of a message or task as TGOutboxRecipient rows of type number, contact or
 * group, with the display contact's name, number and email copied into each row. KeyFilter decides
 * which existing row counts as the same recipient. A number matches on RECIPIENT or MOBILENUMBER,
 * so a number already present through a contact is found. The Add methods take a snapshot of known
 * numbers before adding. AddUniqueNumbers also grows its set as it goes and writes all its rows
 * with one InsertRows call. ReadRow and ReadForeignRow fill an item from the grid's own rows or
 * from another model's contact or group rows.
 */
#include "desktop/data/grid/offlinedataset_recipient.h"

#include "core/messages/contact.h"
#include "core/messages/outbox_recipient.h"
#include "core/util.h"
#include "desktop/data/grid/model_fields.h"

namespace {

// Ten fields. COPY, RECIPIENTTYPE and SMSTYPE are integers, and only CONTACTNAME holds wide text.
TVMemoryFields RecipientFields()
{
    return {{QStringLiteral("OUTBOXRECIPIENTID"), TVFieldKind::Text, 60},
            {QStringLiteral("OUTBOXID"), TVFieldKind::Text, 60},
            {QStringLiteral("COPY"), TVFieldKind::Integer, 0},
            {QStringLiteral("RECIPIENT"), TVFieldKind::Text, 60},
            {QStringLiteral("RECIPIENTTYPE"), TVFieldKind::Integer, 0},
            {QStringLiteral("RECIPIENTTYPENAME"), TVFieldKind::Text, 60},
            {QStringLiteral("MOBILENUMBER"), TVFieldKind::Text, 160},
            {QStringLiteral("CONTACTNAME"), TVFieldKind::WideText, 160},
            {QStringLiteral("EMAIL"), TVFieldKind::Text, 160},
            {QStringLiteral("SMSTYPE"), TVFieldKind::Integer, 0}};
}

// Picks the fallback for a null value, so a read keeps the item's existing value.
QVariant Or(const QVariant &value, const QVariant &fallback)
{
    return IsNullValue(value) ? fallback : value;
}

} // namespace

// The ordering argument names two fields, CONTACTNAME and then MOBILENUMBER.
TGOffLineADODataSet_OutboxRecipient::TGOffLineADODataSet_OutboxRecipient(QObject *parent)
    : TGOfflineADODataSet(RecipientFields(), QStringLiteral("CONTACTNAME,MOBILENUMBER"), parent)
{
}

QString TGOffLineADODataSet_OutboxRecipient::RecipientTypeName(int type)
{
    switch (type) {
    case rtMobileNumber:
        return QStringLiteral("Number");
    case rtContact:
        return QStringLiteral("Contact");
    case rtContactGroup:
        return QStringLiteral("Group");
    default:
        return {};
    }
}

std::unique_ptr<TVBase> TGOffLineADODataSet_OutboxRecipient::NewItem() const
{
    return std::make_unique<TGOutboxRecipient>();
}

bool TGOffLineADODataSet_OutboxRecipient::ValidateItem(const TVBase &item, QStringList &) const
{
    const auto *recipient = dynamic_cast<const TGOutboxRecipient *>(&item);
    if (!recipient)
        return false;
    // Only number recipients are checked; a contact or group recipient passes whatever RECIPIENT
    // holds.
    return recipient->GetRecipientType() != rtMobileNumber || TVUtil::IsPhoneNumber(recipient->GetRecipient());
}

TVRowFilter TGOffLineADODataSet_OutboxRecipient::KeyFilter(const TVBase &item) const
{
    const auto *recipient = dynamic_cast<const TGOutboxRecipient *>(&item);
    if (!recipient)
        return {};
    const QString &key = recipient->GetRecipient();
    switch (recipient->GetRecipientType()) {
    case rtMobileNumber:
        // Example: adding number N matches a row whose RECIPIENT is N (the same number added
        // before) or whose MOBILENUMBER is N (a contact with that number).
        return TVRowFilter::Equals(QStringLiteral("RECIPIENT"), key).OrEquals(QStringLiteral("MOBILENUMBER"), key);
    case rtContact: {
        TVRowFilter filter = TVRowFilter::Equals(QStringLiteral("RECIPIENT"), key);
        const QString &number = recipient->GetContact().GetMobileNumber();
        // A contact without a number is matched by RECIPIENT alone.
        if (!number.isEmpty())
            filter.OrEquals(QStringLiteral("MOBILENUMBER"), number);
        return filter;
    }
    case rtContactGroup:
        return TVRowFilter::Equals(QStringLiteral("RECIPIENT"), key);
    default:
        return {};
    }
}

bool TGOffLineADODataSet_OutboxRecipient::WriteRow(TVMemoryRow &row, const TVBase &item) const
{
    const auto *recipient = dynamic_cast<const TGOutboxRecipient *>(&item);
    if (!recipient)
        return false;
    const int type = recipient->GetRecipientType();
    const TGContact &contact = recipient->GetContact();
    row.Set(QStringLiteral("OUTBOXRECIPIENTID"), recipient->GetID());
    row.Set(QStringLiteral("OUTBOXID"), recipient->GetOutboxID());
    row.Set(QStringLiteral("COPY"), recipient->GetCopy());
    row.Set(QStringLiteral("RECIPIENT"), recipient->GetRecipient());
    row.Set(QStringLiteral("RECIPIENTTYPE"), type);
    row.Set(QStringLiteral("RECIPIENTTYPENAME"), RecipientTypeName(type));
    // For a number recipient, RECIPIENT is the number and CONTACTNAME is not set here.
    if (type == rtMobileNumber) {
        row.Set(QStringLiteral("MOBILENUMBER"), recipient->GetRecipient());
    } else {
        row.Set(QStringLiteral("MOBILENUMBER"), contact.GetMobileNumber());
        row.Set(QStringLiteral("CONTACTNAME"), contact.GetContactName());
    }
    row.Set(QStringLiteral("EMAIL"), contact.GetEmail());
    return true;
}

bool TGOffLineADODataSet_OutboxRecipient::ReadRow(int row, TVBase &item) const
{
    auto *recipient = dynamic_cast<TGOutboxRecipient *>(&item);
    if (!recipient)
        return false;
    const TVMemoryTable &table = *GetDataSet();
    const auto value = [&](const char *field, const QVariant &fallback) {
        return Or(table.Value(row, QString::fromLatin1(field)), fallback);
    };
    recipient->SetID(value("OUTBOXRECIPIENTID", recipient->GetID()).toString());
    recipient->SetOutboxID(value("OUTBOXID", recipient->GetOutboxID()).toString());
    recipient->SetRecipient(value("RECIPIENT", recipient->GetRecipient()).toString());
    // The integers also pass through QVariant, with the current type and copy count as fallbacks.
    recipient->SetRecipientType(value("RECIPIENTTYPE", recipient->GetRecipientType()).toInt());
    recipient->SetCopy(value("COPY", recipient->GetCopy()).toInt());
    TGContact &contact = recipient->GetContact();
    contact.SetContactName(value("CONTACTNAME", contact.GetContactName()).toString());
    contact.SetMobileNumber(value("MOBILENUMBER", contact.GetMobileNumber()).toString());
    return true;
}

bool TGOffLineADODataSet_OutboxRecipient::ReadForeignRow(const QAbstractItemModel &source, int row, TVBase &item) const
{
    auto *recipient = dynamic_cast<TGOutboxRecipient *>(&item);
    if (!recipient)
        return false;
    TGContact &contact = recipient->GetContact();
    const auto text = [&](const char *field) { return FieldValue(source, row, QString::fromLatin1(field)).toString(); };
    // The first key column the source has decides; a contact brings its number.
    const struct {
        const char *keyField;
        int type;
    } kinds[] = {{"CONTACTID", rtContact}, {"CONTACTGROUPID", rtContactGroup}};
    for (const auto &kind : kinds) {
        const int keyColumn = FieldColumn(source, QString::fromLatin1(kind.keyField));
        if (keyColumn < 0)
            continue;
        const QVariant id = ColumnValue(source, row, keyColumn);
        // A null key in the chosen column ends the read with false, and the next kind is not
        // tried.
        if (IsNullValue(id))
            return false;
        // The source id becomes both the recipient's own id and its RECIPIENT key.
        recipient->SetID(id.toString());
        recipient->SetRecipient(id.toString());
        recipient->SetRecipientType(kind.type);
        contact.SetContactName(text("CONTACTNAME"));
        // A group recipient keeps whatever number its contact already had.
        if (kind.type == rtContact)
            contact.SetMobileNumber(text("MOBILENUMBER"));
        return true;
    }
    return false;
}

void TGOffLineADODataSet_OutboxRecipient::AddFromGridSelection(const QAbstractItemModel &source, const QList<int> &rows,
                                                               const QString &idField, const QString &nameField,
                                                               const QString &numberField, int recipientType,
                                                               int copies)
{
    // Numbers in the grid before the call; the rows added now do not count.
    const QSet<QString> known = KnownValues(QStringLiteral("MOBILENUMBER"));
    const int idColumn = FieldColumn(source, idField);
    const int nameColumn = FieldColumn(source, nameField);
    // -1 marks that there is no number column; it is read only when numberField is named.
    const int numberColumn = numberField.isEmpty() ? -1 : FieldColumn(source, numberField);
    for (const int row : rows) {
        TGOutboxRecipient recipient;
        recipient.SetRecipient(ColumnValue(source, row, idColumn).toString());
        recipient.SetRecipientType(recipientType);
        recipient.SetCopy(copies);
        recipient.GetContact().SetContactName(ColumnValue(source, row, nameColumn).toString());
        // Without a number field, the row goes to AddItem with true and skips the known-number
        // check.
        if (numberField.isEmpty()) {
            AddItem(recipient, true);
            continue;
        }
        const QString number = ColumnValue(source, row, numberColumn).toString();
        recipient.GetContact().SetMobileNumber(number);
        if (!known.contains(number))
            AddItem(recipient, false);
    }
}

void TGOffLineADODataSet_OutboxRecipient::AddFromDataSet(const QAbstractItemModel &source, const QString &idField,
                                                         const QString &nameField, const QString &numberField,
                                                         int recipientType, int copies)
{
    // AllRows supplies every row of the source, so the rules are those of AddFromGridSelection.
    AddFromGridSelection(source, AllRows(source), idField, nameField, numberField, recipientType, copies);
}

void TGOffLineADODataSet_OutboxRecipient::AddNumbers(const QStringList &numbers, int copies)
{
    const QSet<QString> known = KnownValues(QStringLiteral("MOBILENUMBER"));
    for (const QString &number : numbers) {
        TGOutboxRecipient recipient;
        recipient.SetRecipient(number);
        // The number goes into both RECIPIENT and the contact, so KeyFilter and WriteRow see the
        // same value.
        recipient.GetContact().SetMobileNumber(number);
        recipient.SetRecipientType(rtMobileNumber);
        recipient.SetCopy(copies);
        if (!known.contains(number))
            AddItem(recipient, false);
    }
}

void TGOffLineADODataSet_OutboxRecipient::AddUniqueNumbers(const QStringList &numbers, int copies)
{
    // What KeyFilter matches a number recipient on.
    QSet<QString> known = KnownValues(QStringLiteral("MOBILENUMBER"));
    known.unite(KnownValues(QStringLiteral("RECIPIENT")));
    // One recipient written into a row per number, each with an id of its
    // own: a recipient is costly to make, thousands of them more so.
    TGOutboxRecipient recipient;
    // Type and copies are set once; only the id and RECIPIENT change from one number to the next.
    recipient.SetRecipientType(rtMobileNumber);
    recipient.SetCopy(copies);
    QList<TVMemoryRow> rows;
    QStringList messages;
    for (const QString &number : numbers) {
        // Example: for [A, B, A] where A is already a contact's number, only B is added. Because
        // known grows below, a second B would also be skipped.
        if (known.contains(number))
            continue;
        // A fresh id each time, so no two rows share an OUTBOXRECIPIENTID even though one object
        // is reused.
        recipient.NewID();
        recipient.SetRecipient(number);
        // Rejects anything TVUtil does not take for a phone number. This class's ValidateItem
        // writes nothing to messages.
        if (!ValidateItem(recipient, messages))
            continue;
        // BeforeAdd runs before the row is written, so whatever it changes on the recipient
        // reaches the row.
        BeforeAdd(recipient);
        TVMemoryRow row = GetDataSet()->NewRow();
        if (!WriteRow(row, recipient))
            continue;
        // A number counts as known only once its row is made, so a rejected number is tested again
        // if it comes again.
        known.insert(number);
        rows << row;
    }
    // One insert covers all the new rows; when nothing is new, the list is empty.
    GetDataSet()->InsertRows(rows);
}
