/*
 * Maps PHONEBOOK rows to contact objects at two levels. The SIM adapter binds the table, its
 * CONTACTID key and CONTACTNAME order, and reads or writes only the name and number. The full
 * adapter inherits that binding and extends it to every column. It also adds the checks run before
 * a store, a before-delete step that drops the contact's group memberships, and look-ups by mobile
 * number.
 */
#include "store/dbitemlist_contact.h"

#include "core/messages/contact.h"
#include "core/util.h"

#include <QSqlQuery>

// TVDBItemList_Contact runs this constructor first and keeps these four settings.
TVDBItemList_SIMContact::TVDBItemList_SIMContact()
{
    SetTableName(QStringLiteral("PHONEBOOK"));
    SetTableCommandType(TVCommandType::Table);
    SetKeyFieldName(QStringLiteral("CONTACTID"));
    SetIndexFieldNames(QStringLiteral("CONTACTNAME"));
}

std::unique_ptr<TVBase> TVDBItemList_SIMContact::NewItem() const
{
    return std::make_unique<TGSIMContact>();
}

bool TVDBItemList_SIMContact::ReadItem(TVDBRow &row, TVBase *item)
{
    // An item of another class fails here with the error ItemAs recorded, before any column is
    // read.
    auto *c = ItemAs<TGSIMContact>(item);
    if (!c)
        return false;
    c->SetID(row.Text(GetKeyFieldName(), c->GetID()));
    c->SetContactName(row.Text(QStringLiteral("CONTACTNAME"), c->GetContactName()));
    c->SetMobileNumber(row.Text(QStringLiteral("MOBILENUMBER"), c->GetMobileNumber()));
    // Every setter runs before the row's state is checked, so one result judges all the column
    // reads together.
    return row.Ok();
}

bool TVDBItemList_SIMContact::WriteItem(TVDBRow &row, TVBase *item)
{
    auto *c = ItemAs<TGSIMContact>(item);
    if (!c)
        return false;
    row.SetText(GetKeyFieldName(), c->GetID());
    row.SetText(QStringLiteral("CONTACTNAME"), c->GetContactName());
    row.SetText(QStringLiteral("MOBILENUMBER"), c->GetMobileNumber());
    return true;
}

TVBoundSQL TVDBItemList_SIMContact::GetDuplicateSQL(const TVBase *item) const
{
    // Insert refuses a new contact when this finds a row with both the same name and the same
    // number. An item of another class gets the base's statement.
    const auto *c = dynamic_cast<const TGSIMContact *>(item);
    if (!c)
        return TVDBItemList::GetDuplicateSQL(item);
    return {QStringLiteral("SELECT CONTACTNAME FROM PHONEBOOK WHERE CONTACTNAME=? AND MOBILENUMBER=?"),
            {c->GetContactName(), c->GetMobileNumber()}};
}

TVDBItemList_Contact::TVDBItemList_Contact()
{
    SetFilterInsertByKey(true);
    SetCheckDuplicate(true);
    // This runs as part of the delete's transaction. When removing the memberships fails, the
    // delete fails and the contact row stays as well.
    SetOnBeforeDelete([this](TVBase *item) { return RemoveMemberships(item); });
}

std::unique_ptr<TVBase> TVDBItemList_Contact::NewItem() const
{
    return std::make_unique<TGContact>();
}

bool TVDBItemList_Contact::ReadItem(TVDBRow &row, TVBase *item)
{
    auto *c = ItemAs<TGContact>(item);
    if (!c)
        return false;
    c->SetID(row.Text(GetKeyFieldName(), c->GetID()));
    c->SetContactName(row.Text(QStringLiteral("CONTACTNAME"), c->GetContactName()));
    c->SetMobileNumber(row.Text(QStringLiteral("MOBILENUMBER"), c->GetMobileNumber()));
    c->SetFirstName(row.Text(QStringLiteral("FIRSTNAME"), c->GetFirstName()));
    c->SetLastName(row.Text(QStringLiteral("LASTNAME"), c->GetLastName()));
    c->SetTitle(row.Text(QStringLiteral("TITLE"), c->GetTitle()));
    c->SetOrganization(row.Text(QStringLiteral("ORGANIZATION"), c->GetOrganization()));
    c->SetEmail(row.Text(QStringLiteral("EMAIL"), c->GetEmail()));
    c->SetStreetAddress(row.Text(QStringLiteral("STREETADDRESS"), c->GetStreetAddress()));
    c->SetCity(row.Text(QStringLiteral("CITY"), c->GetCity()));
    c->SetZipCode(row.Text(QStringLiteral("ZIPCODE"), c->GetZipCode()));
    c->SetCountry(row.Text(QStringLiteral("COUNTRY"), c->GetCountry()));
    c->SetField1(row.Text(QStringLiteral("FIELD1"), c->GetField1()));
    c->SetField2(row.Text(QStringLiteral("FIELD2"), c->GetField2()));
    c->SetField3(row.Text(QStringLiteral("FIELD3"), c->GetField3()));
    c->SetField4(row.Text(QStringLiteral("FIELD4"), c->GetField4()));
    c->SetField5(row.Text(QStringLiteral("FIELD5"), c->GetField5()));
    return row.Ok();
}

bool TVDBItemList_Contact::WriteItem(TVDBRow &row, TVBase *item)
{
    auto *c = ItemAs<TGContact>(item);
    if (!c)
        return false;
    row.SetText(GetKeyFieldName(), c->GetID());
    row.SetText(QStringLiteral("CONTACTNAME"), c->GetContactName());
    row.SetText(QStringLiteral("MOBILENUMBER"), c->GetMobileNumber());
    row.SetText(QStringLiteral("FIRSTNAME"), c->GetFirstName());
    row.SetText(QStringLiteral("LASTNAME"), c->GetLastName());
    row.SetText(QStringLiteral("TITLE"), c->GetTitle());
    row.SetText(QStringLiteral("ORGANIZATION"), c->GetOrganization());
    row.SetText(QStringLiteral("EMAIL"), c->GetEmail());
    row.SetText(QStringLiteral("STREETADDRESS"), c->GetStreetAddress());
    row.SetText(QStringLiteral("CITY"), c->GetCity());
    row.SetText(QStringLiteral("ZIPCODE"), c->GetZipCode());
    row.SetText(QStringLiteral("COUNTRY"), c->GetCountry());
    row.SetText(QStringLiteral("FIELD1"), c->GetField1());
    row.SetText(QStringLiteral("FIELD2"), c->GetField2());
    row.SetText(QStringLiteral("FIELD3"), c->GetField3());
    row.SetText(QStringLiteral("FIELD4"), c->GetField4());
    row.SetText(QStringLiteral("FIELD5"), c->GetField5());
    return true;
}

TVBoundSQL TVDBItemList_Contact::GetFilterText(const TVBase *item) const
{
    // A filter item that is not a TGSIMContact gives an empty condition. Otherwise LoadItems keeps
    // only the rows whose MOBILENUMBER equals its number.
    const auto *c = dynamic_cast<const TGSIMContact *>(item);
    if (!c)
        return {};
    return {QStringLiteral("MOBILENUMBER=?"), {c->GetMobileNumber()}};
}

bool TVDBItemList_Contact::Validate(TVBase *item)
{
    auto *c = ItemAs<TGContact>(item);
    if (!c)
        return false;
    // Empty fields are refused before any query runs.
    if (c->GetContactName().isEmpty() || c->GetMobileNumber().isEmpty()) {
        SetError(TVDBErrorKind::Refused, QStringLiteral("a contact needs a name and a mobile number"));
        return false;
    }
    // Any row with the number counts, whatever its name. Excluding the item's own CONTACTID lets a
    // stored contact be written again with its number unchanged. Example: if contact A holds
    // 5551234, updating A finds no row and passes, while a new contact B with 5551234 finds A and
    // is refused. A failed query leaves HasRows' error recorded and refuses the store.
    const std::optional<bool> taken =
        HasRows({QStringLiteral("SELECT CONTACTID FROM PHONEBOOK WHERE ((CONTACTNAME=? AND MOBILENUMBER=?) OR "
                                "MOBILENUMBER=?) AND CONTACTID<>?"),
                 {c->GetContactName(), c->GetMobileNumber(), c->GetMobileNumber(), c->GetID()}});
    if (!taken)
        return false;
    if (*taken) {
        SetError(TVDBErrorKind::Refused, QStringLiteral("another contact has this mobile number"));
        return false;
    }
    // The format check comes after the look-up, so a number that is already taken reports that
    // instead.
    if (!TVUtil::IsPhoneNumber(c->GetMobileNumber())) {
        SetError(TVDBErrorKind::Refused, QStringLiteral("the mobile number is not a phone number"));
        return false;
    }
    return true;
}

bool TVDBItemList_Contact::RemoveMemberships(TVBase *item)
{
    return ExecStatement({QStringLiteral("DELETE FROM CONTACTGROUPMEMBER WHERE CONTACTID=?"), {item->GetID()}});
}

bool TVDBItemList_Contact::FindByMobileNumber(TGContact *contact)
{
    ClearError();
    if (!contact || !RequireConnection())
        return false;
    // The order columns are checked before the query, so a refused name fails the look-up. When
    // several contacts share the number, the one whose CONTACTNAME sorts first is read.
    const std::optional<QString> order = OrderByClause();
    if (!order)
        return false;
    TVBoundSQL sql = SelectAllWhere(QStringLiteral("MOBILENUMBER=?"), {contact->GetMobileNumber()});
    sql.text += *order;
    // FirstRecord has finished the query before ReadRecord runs. The record's CONTACTID overwrites
    // the contact's id.
    const std::optional<QSqlRecord> record = FirstRecord(sql, QStringLiteral("no contact has this mobile number"));
    return record && ReadRecord(*record, contact);
}

bool TVDBItemList_Contact::MobileNumberExists(const QString &number)
{
    ClearError();
    // A missing connection answers true, like a failed query: value_or(true) turns HasRows'
    // nullopt into true.
    if (!RequireConnection())
        return true;
    const std::optional<bool> found =
        HasRows({QStringLiteral("SELECT CONTACTID FROM PHONEBOOK WHERE MOBILENUMBER=?"), {number}});
    return found.value_or(true);
}

void TVDBItemList_Contact::SetGridColumns(TVGridColumns &grid)
{
    // Replaces whatever the grid held with four columns, each 160 wide.
    grid.clear();
    grid.append({QStringLiteral("CONTACTNAME"), QStringLiteral("Name"), 160});
    grid.append({QStringLiteral("MOBILENUMBER"), QStringLiteral("Mobile Number"), 160});
    grid.append({QStringLiteral("LASTNAME"), QStringLiteral("Last Name"), 160});
    grid.append({QStringLiteral("FIRSTNAME"), QStringLiteral("First Name"), 160});
}
