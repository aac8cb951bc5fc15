/*
 * Keeps the members of a contact group as TGContact rows with four fields, keyed by CONTACTID.
 * NewItem, WriteRow and ReadRow convert between a contact and a row. ReadRow reuses ReadForeignRow
 * on the grid's own table, so both read paths share one rule: a null value leaves the item's
 * current value in place. LoadFromDataSet fills the grid from a contact query and skips ids that
 * were already members before the call.
 */
#include "desktop/data/grid/offlinedataset_groupmember.h"

#include "core/messages/contact.h"
#include "desktop/data/grid/model_fields.h"

#include <QSet>

// Four columns: the id as 60-character text, the name and email as 160-character wide text, and
// the number as 160-character text. CONTACTNAME follows the field list as the ordering field.
TGOfflineADODataSet_ContactGroupMember::TGOfflineADODataSet_ContactGroupMember(QObject *parent)
    : TGOfflineADODataSet({{QStringLiteral("CONTACTID"), TVFieldKind::Text, 60},
                           {QStringLiteral("CONTACTNAME"), TVFieldKind::WideText, 160},
                           {QStringLiteral("MOBILENUMBER"), TVFieldKind::Text, 160},
                           {QStringLiteral("EMAIL"), TVFieldKind::WideText, 160}},
                          QStringLiteral("CONTACTNAME"), parent)
{
}

std::unique_ptr<TVBase> TGOfflineADODataSet_ContactGroupMember::NewItem() const
{
    return std::make_unique<TGContact>();
}

bool TGOfflineADODataSet_ContactGroupMember::ValidateItem(const TVBase &item, QStringList &) const
{
    // Only the email may be empty, and an item that is not a TGContact fails as well.
    const auto *contact = dynamic_cast<const TGContact *>(&item);
    return contact && !contact->GetID().isEmpty() && !contact->GetContactName().isEmpty() &&
           !contact->GetMobileNumber().isEmpty();
}

TVRowFilter TGOfflineADODataSet_ContactGroupMember::KeyFilter(const TVBase &item) const
{
    return TVRowFilter::Equals(QStringLiteral("CONTACTID"), item.GetID());
}

bool TGOfflineADODataSet_ContactGroupMember::WriteRow(TVMemoryRow &row, const TVBase &item) const
{
    const auto *contact = dynamic_cast<const TGContact *>(&item);
    if (!contact)
        return false;
    row.Set(QStringLiteral("CONTACTID"), contact->GetID());
    row.Set(QStringLiteral("CONTACTNAME"), contact->GetContactName());
    row.Set(QStringLiteral("MOBILENUMBER"), contact->GetMobileNumber());
    row.Set(QStringLiteral("EMAIL"), contact->GetEmail());
    return true;
}

bool TGOfflineADODataSet_ContactGroupMember::ReadForeignRow(const QAbstractItemModel &source, int row, TVBase &item) const
{
    auto *contact = dynamic_cast<TGContact *>(&item);
    if (!contact)
        return false;
    // A null source value yields the item's current value, so a row with a null EMAIL keeps the
    // email the contact already had instead of blanking it.
    const auto value = [&](const char *field, const QString &fallback) {
        const QVariant v = FieldValue(source, row, QString::fromLatin1(field));
        return IsNullValue(v) ? fallback : v.toString();
    };
    contact->SetID(value("CONTACTID", contact->GetID()));
    contact->SetContactName(value("CONTACTNAME", contact->GetContactName()));
    contact->SetEmail(value("EMAIL", contact->GetEmail()));
    contact->SetMobileNumber(value("MOBILENUMBER", contact->GetMobileNumber()));
    return true;
}

bool TGOfflineADODataSet_ContactGroupMember::ReadRow(int row, TVBase &item) const
{
    // The grid's own table is read through the same code as a foreign model, which this call shows
    // is itself a QAbstractItemModel.
    return ReadForeignRow(*GetDataSet(), row, item);
}

void TGOfflineADODataSet_ContactGroupMember::LoadFromDataSet(const QAbstractItemModel &source)
{
    // Ids present before the loop; rows added during it are not put into this set.
    const QSet<QString> members = KnownValues(QStringLiteral("CONTACTID"));
    const int idColumn = FieldColumn(source, QStringLiteral("CONTACTID"));
    const int nameColumn = FieldColumn(source, QStringLiteral("CONTACTNAME"));
    const int numberColumn = FieldColumn(source, QStringLiteral("MOBILENUMBER"));
    // One contact is reused for every row. Its id, name and number are overwritten each time, and
    // no email is read from the source.
    TGContact contact;
    for (int row = 0; row < source.rowCount(); ++row) {
        const QString id = ColumnValue(source, row, idColumn).toString();
        // A row with an empty id, or with an id that was already a member, adds nothing.
        if (id.isEmpty() || members.contains(id))
            continue;
        contact.SetID(id);
        contact.SetContactName(ColumnValue(source, row, nameColumn).toString());
        contact.SetMobileNumber(ColumnValue(source, row, numberColumn).toString());
        AddItem(contact, false);
    }
}
