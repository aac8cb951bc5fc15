/*
 * Stores contact groups in CONTACTGROUP, each group's own name and address held in a contact
 * object, and keeps their members in CONTACTGROUPMEMBER. A store writes the group row and then,
 * through the after-store hook in the same transaction, replaces all of the group's membership
 * rows. A delete drops the memberships first. Reading a group also reads its members through a
 * join with PHONEBOOK, parsed by a contact adapter so that members read exactly like contacts. A
 * second adapter exposes that join as a SELECT text for browsing and membership tests, and makes
 * no items.
 */
#include "store/dbitemlist_contactgroup.h"

#include "core/messages/contact.h"
#include "store/dbitemlist_contact.h"

#include <QSet>
#include <QSqlQuery>

TVDBItemList_ContactGroup::TVDBItemList_ContactGroup()
{
    SetTableName(QStringLiteral("CONTACTGROUP"));
    SetTableCommandType(TVCommandType::Table);
    SetKeyFieldName(QStringLiteral("CONTACTGROUPID"));
    SetIndexFieldNames(QStringLiteral("CONTACTNAME"));
    // When RewriteMembers fails, the store fails and the group row is rolled back with it.
    SetOnAfterStore([this](TVBase *item) { return RewriteMembers(item); });
    SetOnBeforeDelete([this](TVBase *item) { return RemoveMemberships(item); });
}

std::unique_ptr<TVBase> TVDBItemList_ContactGroup::NewItem() const
{
    return std::make_unique<TGContactGroup>();
}

bool TVDBItemList_ContactGroup::Validate(TVBase *item)
{
    auto *group = ItemAs<TGContactGroup>(item);
    if (!group)
        return false;
    const QString &name = group->GetGroupContact().GetContactName();
    if (name.isEmpty()) {
        SetError(TVDBErrorKind::Refused, QStringLiteral("a group needs a name"));
        return false;
    }
    // Excluding the group's own id lets a stored group be saved again under its name.
    const std::optional<bool> taken =
        HasRows({QStringLiteral("SELECT CONTACTGROUPID FROM CONTACTGROUP WHERE CONTACTNAME=? AND CONTACTGROUPID<>?"),
                 {name, group->GetID()}});
    if (!taken)
        return false;
    if (*taken) {
        SetError(TVDBErrorKind::Refused, QStringLiteral("another group has this name"));
        return false;
    }
    return true;
}

bool TVDBItemList_ContactGroup::ReadItem(TVDBRow &row, TVBase *item)
{
    auto *group = ItemAs<TGContactGroup>(item);
    if (!group)
        return false;
    TGContact &g = group->GetGroupContact();
    group->SetID(row.Text(GetKeyFieldName(), group->GetID()));
    g.SetContactName(row.Text(QStringLiteral("CONTACTNAME"), g.GetContactName()));
    g.SetMobileNumber(row.Text(QStringLiteral("MOBILENUMBER"), g.GetMobileNumber()));
    g.SetEmail(row.Text(QStringLiteral("EMAIL"), g.GetEmail()));
    g.SetStreetAddress(row.Text(QStringLiteral("STREETADDRESS"), g.GetStreetAddress()));
    g.SetCity(row.Text(QStringLiteral("CITY"), g.GetCity()));
    g.SetZipCode(row.Text(QStringLiteral("ZIPCODE"), g.GetZipCode()));
    g.SetCountry(row.Text(QStringLiteral("COUNTRY"), g.GetCountry()));
    // The group's own columns are checked before the member query runs.
    if (!row.Ok())
        return false;

    // The members through the phonebook reader, so a member reads exactly
    // like a contact. The join is an inner one: a membership whose contact
    // is gone lists nothing.
    TVDBItemList_Contact reader;
    // Only reader's ReadItem is used, and it runs no statement, so walking the query is not cut
    // off. Its errors stay on reader.
    reader.SetConnection(Database());
    QSqlQuery query(Database());
    // Wrapping the join as a derived table lets the unqualified CONTACTGROUPID and CONTACTNAME
    // name its output columns. CONTACTID then fixes the order of members that share a name.
    // FindByName hands this method a record whose query is already finished, so this statement
    // cuts nothing off there.
    if (!RunQuery(query, {QStringLiteral("SELECT * FROM (") + TVDBItemList_ContactGroupMember::MemberJoinSQL() +
                              QStringLiteral(") Q WHERE CONTACTGROUPID=? ORDER BY CONTACTNAME, CONTACTID"),
                          {group->GetID()}}))
        return false;
    while (query.next()) {
        auto member = std::make_unique<TGContact>();
        TVDBRow memberRow(query.record(), Driver());
        // A member whose row fails to read is skipped and the loop goes on. Members are added to
        // the list the group already holds.
        if (reader.ReadItem(memberRow, member.get()))
            group->GetMembers().Add(std::move(member));
    }
    // An error also makes next() return false; lastError tells it apart from the end of the rows.
    if (query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("reading the members broke off")));
        return false;
    }
    return true;
}

bool TVDBItemList_ContactGroup::WriteItem(TVDBRow &row, TVBase *item)
{
    auto *group = ItemAs<TGContactGroup>(item);
    if (!group)
        return false;
    const TGContact &g = group->GetGroupContact();
    // Members are not part of this row; RewriteMembers writes them after the store.
    row.SetText(GetKeyFieldName(), group->GetID());
    row.SetText(QStringLiteral("CONTACTNAME"), g.GetContactName());
    row.SetText(QStringLiteral("MOBILENUMBER"), g.GetMobileNumber());
    row.SetText(QStringLiteral("EMAIL"), g.GetEmail());
    row.SetText(QStringLiteral("STREETADDRESS"), g.GetStreetAddress());
    row.SetText(QStringLiteral("CITY"), g.GetCity());
    row.SetText(QStringLiteral("ZIPCODE"), g.GetZipCode());
    row.SetText(QStringLiteral("COUNTRY"), g.GetCountry());
    return true;
}

bool TVDBItemList_ContactGroup::RewriteMembers(TVBase *item)
{
    auto *group = ItemAs<TGContactGroup>(item);
    if (!group)
        return false;
    // All memberships go first, so a member dropped from the list leaves no row, and an empty list
    // leaves the group with none.
    if (!ExecStatement({QStringLiteral("DELETE FROM CONTACTGROUPMEMBER WHERE CONTACTGROUPID=?"), {group->GetID()}}))
        return false;
    QSet<QString> written;
    const TVItemList_Contact &members = group->GetMembers();
    for (int i = 0; i < members.GetCount(); ++i) {
        const TGContact *member = members.GetItem(i);
        // Null entries and repeated ids are skipped. Example: members X, null, X, Y give two
        // inserts, X and Y.
        if (!member || written.contains(member->GetID()))
            continue;
        // Returning false here makes the store's transaction undo the delete above as well.
        if (!ExecStatement({QStringLiteral("INSERT INTO CONTACTGROUPMEMBER(CONTACTGROUPID,CONTACTID) VALUES(?,?)"),
                            {group->GetID(), member->GetID()}}))
            return false;
        written.insert(member->GetID());
    }
    return true;
}

bool TVDBItemList_ContactGroup::RemoveMemberships(TVBase *item)
{
    return ExecStatement({QStringLiteral("DELETE FROM CONTACTGROUPMEMBER WHERE CONTACTGROUPID=?"), {item->GetID()}});
}

bool TVDBItemList_ContactGroup::FindByName(TGContactGroup *group)
{
    ClearError();
    if (!group || !RequireConnection())
        return false;
    // Validate refuses a second group under a taken name. There is no ORDER BY, so when several
    // rows match, the database picks the first.
    const std::optional<QSqlRecord> record =
        FirstRecord(SelectAllWhere(QStringLiteral("CONTACTNAME=?"), {group->GetGroupContact().GetContactName()}),
                    QStringLiteral("no group has this name"));
    return record && ReadRecord(*record, group);
}

void TVDBItemList_ContactGroup::SetGridColumns(TVGridColumns &grid)
{
    grid.clear();
    grid.append({QStringLiteral("CONTACTNAME"), QStringLiteral("Group Name"), 520});
}

const QString &TVDBItemList_ContactGroupMember::MemberJoinSQL()
{
    // Built on the first call, then shared. The text has no WHERE, so IsNumberInGroup can append
    // one.
    static const QString sql = QStringLiteral(
        "SELECT CONTACTGROUPMEMBER.CONTACTGROUPID,PHONEBOOK.CONTACTID, PHONEBOOK.CONTACTNAME, PHONEBOOK.MOBILENUMBER, "
        "PHONEBOOK.FIRSTNAME,PHONEBOOK.LASTNAME,PHONEBOOK.TITLE,PHONEBOOK.ORGANIZATION,PHONEBOOK.EMAIL,"
        "PHONEBOOK.STREETADDRESS,PHONEBOOK.CITY,PHONEBOOK.ZIPCODE,PHONEBOOK.COUNTRY,PHONEBOOK.FIELD1,PHONEBOOK.FIELD2,"
        "PHONEBOOK.FIELD3,PHONEBOOK.FIELD4,PHONEBOOK.FIELD5 FROM CONTACTGROUPMEMBER INNER JOIN PHONEBOOK ON "
        "PHONEBOOK.CONTACTID=CONTACTGROUPMEMBER.CONTACTID");
    return sql;
}

TVDBItemList_ContactGroupMember::TVDBItemList_ContactGroupMember()
{
    // The join text itself is the source, so several rows, one per member, share a single
    // CONTACTGROUPID key.
    SetTableName(MemberJoinSQL());
    SetTableCommandType(TVCommandType::Text);
    SetKeyFieldName(QStringLiteral("CONTACTGROUPID"));
}

std::unique_ptr<TVBase> TVDBItemList_ContactGroupMember::NewItem() const
{
    // NewItem gives null, and ReadItem and WriteItem refuse, so loads and stores through this
    // adapter fail.
    return nullptr;
}

bool TVDBItemList_ContactGroupMember::ReadItem(TVDBRow &, TVBase *)
{
    SetError(TVDBErrorKind::Unsupported, QStringLiteral("the member join makes no items"));
    return false;
}

bool TVDBItemList_ContactGroupMember::WriteItem(TVDBRow &, TVBase *)
{
    SetError(TVDBErrorKind::Unsupported, QStringLiteral("the member join is read-only"));
    return false;
}

bool TVDBItemList_ContactGroupMember::IsNumberInGroup(const QString &mobileNumber, const QString &groupId)
{
    ClearError();
    if (!RequireConnection())
        return false;
    // The columns are named by table because the WHERE attaches straight to the join.
    const std::optional<bool> found =
        HasRows({GetTableName() + QStringLiteral(" WHERE PHONEBOOK.MOBILENUMBER=? AND CONTACTGROUPMEMBER.CONTACTGROUPID=?"),
                 {mobileNumber, groupId}});
    // A failed look-up answers false here, unlike MobileNumberExists, which answers true.
    return found.value_or(false);
}
