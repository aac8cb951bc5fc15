/*
 * Tests the contact-group adapters on both databases. TVDBItemList_ContactGroup stores a
 * TGContactGroup as a CONTACTGROUP row, described by its group contact, plus one
 * CONTACTGROUPMEMBER row per distinct member ID. TVDBItemList_ContactGroupMember answers whether a
 * number belongs to a group. The fixture gives the group, contact and member adapters one
 * connection and stores three contacts, Ann, Bob and Cid, whose IDs the tests use as members. Each
 * store rewrites the membership rows to match the in-memory list, loading appends the members that
 * still exist, and a failed member write must not leave the group row behind.
 */
#include "store/dbitemlist_contactgroup.h"

#include "core/messages/contact.h"
#include "store/db_fixture.h"
#include "store/dbitemlist_contact.h"


namespace {

class ContactGroupTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Without a connection the adapters cannot be wired or contacts stored, so SetUp stops
        // here.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_groups.SetConnection(Db());
        m_contacts.SetConnection(Db());
        m_members.SetConnection(Db());
        // Real PHONEBOOK rows are needed because loading a group reads its members from the
        // contacts that still exist.
        m_ann = AddContact(QStringLiteral("Ann"), QStringLiteral("+491701"));
        m_bob = AddContact(QStringLiteral("Bob"), QStringLiteral("+491702"));
        m_cid = AddContact(QStringLiteral("Cid"), QStringLiteral("+491703"));
    }

    // A failed insert is recorded as a test failure, and the contact's ID is still returned, so
    // later checks report what follows from it.
    QString AddContact(const QString &name, const QString &number)
    {
        TGContact c;
        c.SetContactName(name);
        c.SetMobileNumber(number);
        EXPECT_TRUE(m_contacts.Insert(&c)) << m_contacts.GetLastError().text.toStdString();
        return c.GetID();
    }

    // Only the ID is set, since a membership is written by contact ID. Names come back from
    // PHONEBOOK when the group is loaded.
    static void AddMember(TGContactGroup &group, const QString &contactId)
    {
        auto member = std::make_unique<TGContact>();
        member->SetID(contactId);
        group.GetMembers().Add(std::move(member));
    }

    // Reads memberships straight from the table, bypassing the adapter. Sorting by ID makes the
    // result independent of insertion order.
    QStringList MemberIds(const QString &groupId)
    {
        QSqlQuery query(Db());
        TVDBError error;
        EXPECT_TRUE(RunSQL(query,
                           {QStringLiteral("SELECT CONTACTID FROM CONTACTGROUPMEMBER WHERE CONTACTGROUPID=? ORDER BY CONTACTID"),
                            {groupId}},
                           error));
        QStringList ids;
        while (query.next())
            ids << query.value(0).toString();
        return ids;
    }

    // Sorts a copy so that expected lists compare against the ORDER BY CONTACTID order of
    // MemberIds.
    static QStringList Sorted(QStringList ids)
    {
        ids.sort();
        return ids;
    }

    TVDBItemList_ContactGroup m_groups;
    TVDBItemList_Contact m_contacts;
    TVDBItemList_ContactGroupMember m_members;
    // IDs of the three contacts stored in SetUp.
    QString m_ann;
    QString m_bob;
    QString m_cid;
};

TEST_P(ContactGroupTest, StoreWritesFieldsAndMembersLoadReadsThemBack)
{
    TGContactGroup group;
    // The apostrophes and the non-ASCII letter in the group contact's fields check that the values
    // survive a store and a load.
    group.GetGroupContact().SetContactName(QStringLiteral("Rock'n'Roll"));
    group.GetGroupContact().SetMobileNumber(QStringLiteral("+4930"));
    group.GetGroupContact().SetEmail(QStringLiteral("band@example.org"));
    group.GetGroupContact().SetCity(QStringLiteral("Köln"));
    AddMember(group, m_bob);
    // Bob is added before Ann, yet Ann comes back first after the load below, so member order on
    // load does not follow the order of adding.
    AddMember(group, m_ann);
    ASSERT_TRUE(m_groups.Insert(&group)) << m_groups.GetLastError().text.toStdString();
    EXPECT_EQ(MemberIds(group.GetID()), Sorted({m_ann, m_bob}));

    TGContactGroup back;
    back.SetID(group.GetID());
    ASSERT_TRUE(m_groups.Load(&back)) << m_groups.GetLastError().text.toStdString();
    EXPECT_EQ(back.GetGroupContact().GetContactName(), QStringLiteral("Rock'n'Roll"));
    EXPECT_EQ(back.GetGroupContact().GetMobileNumber(), QStringLiteral("+4930"));
    EXPECT_EQ(back.GetGroupContact().GetEmail(), QStringLiteral("band@example.org"));
    EXPECT_EQ(back.GetGroupContact().GetCity(), QStringLiteral("Köln"));
    ASSERT_EQ(back.GetMembers().GetCount(), 2);
    EXPECT_EQ(back.GetMembers().GetItem(0)->GetContactName(), QStringLiteral("Ann"));
    EXPECT_EQ(back.GetMembers().GetItem(0)->GetMobileNumber(), QStringLiteral("+491701"));
    EXPECT_EQ(back.GetMembers().GetItem(1)->GetID(), m_bob);
}

TEST_P(ContactGroupTest, MembershipsFollowTheListAtEveryStore)
{
    TGContactGroup group;
    group.GetGroupContact().SetContactName(QStringLiteral("Team"));
    AddMember(group, m_ann);
    AddMember(group, m_bob);
    ASSERT_TRUE(m_groups.Insert(&group));

    group.GetMembers().Clear();
    AddMember(group, m_ann);
    AddMember(group, m_cid);
    AddMember(group, m_cid); // listed twice, one membership
    // The store replaces the memberships with the list: Bob, no longer listed, loses his row, and
    // Cid is written once.
    ASSERT_TRUE(m_groups.Update(&group)) << m_groups.GetLastError().text.toStdString();
    EXPECT_EQ(MemberIds(group.GetID()), Sorted({m_ann, m_cid}));

    group.GetMembers().Clear();
    // An empty member list leaves the group with no membership rows at all.
    ASSERT_TRUE(m_groups.Update(&group));
    EXPECT_TRUE(MemberIds(group.GetID()).isEmpty());
}

TEST_P(ContactGroupTest, NameMustBeGivenAndUnique)
{
    TGContactGroup team;
    team.GetGroupContact().SetContactName(QStringLiteral("Team"));
    ASSERT_TRUE(m_groups.Insert(&team));

    TGContactGroup unnamed;
    EXPECT_FALSE(m_groups.Insert(&unnamed));
    // The unnamed group fails as a refusal, not as a database error.
    EXPECT_EQ(m_groups.GetLastError().kind, TVDBErrorKind::Refused);

    TGContactGroup clash;
    clash.GetGroupContact().SetContactName(QStringLiteral("Team"));
    AddMember(clash, m_ann);
    EXPECT_FALSE(m_groups.Insert(&clash));
    // The refused group leaves no membership rows under its ID.
    EXPECT_TRUE(MemberIds(clash.GetID()).isEmpty());

    // Storing a group under its own current name passes.
    team.GetGroupContact().SetCity(QStringLiteral("Bonn"));
    EXPECT_TRUE(m_groups.Update(&team));
    // Renaming onto another group's name does not.
    TGContactGroup other;
    other.GetGroupContact().SetContactName(QStringLiteral("Other"));
    ASSERT_TRUE(m_groups.Insert(&other));
    other.GetGroupContact().SetContactName(QStringLiteral("Team"));
    EXPECT_FALSE(m_groups.Update(&other));
    // One Team row remains, so the refused rename left Other under its old name.
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUP"), QStringLiteral("CONTACTNAME=?"), {QStringLiteral("Team")}), 1);
}

TEST_P(ContactGroupTest, FailedMemberRewriteUndoesTheStore)
{
    // The member table is missing, as on a damaged schema: the group row
    // must not stay behind without its members.
    Exec(QStringLiteral("DROP TABLE CONTACTGROUPMEMBER"));
    TGContactGroup group;
    group.GetGroupContact().SetContactName(QStringLiteral("Team"));
    AddMember(group, m_ann);
    EXPECT_FALSE(m_groups.Insert(&group));
    // A count of 0 shows the group row did not outlive the failed member write.
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUP")), 0);
}

TEST_P(ContactGroupTest, ReadingSkipsVanishedContactsAndAppendsToTheList)
{
    TGContactGroup group;
    group.GetGroupContact().SetContactName(QStringLiteral("Team"));
    AddMember(group, m_ann);
    AddMember(group, m_bob);
    ASSERT_TRUE(m_groups.Insert(&group));
    Exec(QStringLiteral("DELETE FROM PHONEBOOK WHERE CONTACTID=?"), {m_bob}); // behind the adapter's back

    TGContactGroup back;
    back.SetID(group.GetID());
    // Cid is put in back's list before loading to show that Load appends after existing members
    // rather than clearing them.
    AddMember(back, m_cid);
    ASSERT_TRUE(m_groups.Load(&back));
    // Bob's membership row still exists but his contact is gone, so only Ann is read, after Cid.
    ASSERT_EQ(back.GetMembers().GetCount(), 2);
    EXPECT_EQ(back.GetMembers().GetItem(0)->GetID(), m_cid);
    EXPECT_EQ(back.GetMembers().GetItem(1)->GetID(), m_ann);
}

TEST_P(ContactGroupTest, FindByName)
{
    TGContactGroup group;
    group.GetGroupContact().SetContactName(QStringLiteral("It's us"));
    group.GetGroupContact().SetZipCode(QStringLiteral("53111"));
    AddMember(group, m_cid);
    ASSERT_TRUE(m_groups.Insert(&group));

    TGContactGroup found;
    found.GetGroupContact().SetContactName(QStringLiteral("It's us"));
    // The match is on the name, apostrophe included, and fills the ID, the other group-contact
    // fields and the member list.
    ASSERT_TRUE(m_groups.FindByName(&found));
    EXPECT_EQ(found.GetID(), group.GetID());
    EXPECT_EQ(found.GetGroupContact().GetZipCode(), QStringLiteral("53111"));
    ASSERT_EQ(found.GetMembers().GetCount(), 1);

    // The contact import: add to the found list and store again.
    AddMember(found, m_ann);
    ASSERT_TRUE(m_groups.Update(&found));
    // The found list already held Cid, so storing it with Ann added keeps both memberships.
    EXPECT_EQ(MemberIds(group.GetID()), Sorted({m_ann, m_cid}));

    TGContactGroup missing;
    missing.GetGroupContact().SetContactName(QStringLiteral("Nobody"));
    const QString id = missing.GetID();
    EXPECT_FALSE(m_groups.FindByName(&missing));
    // A miss leaves the ID and the empty member list as they were.
    EXPECT_EQ(missing.GetID(), id);
    EXPECT_EQ(missing.GetMembers().GetCount(), 0);
}

TEST_P(ContactGroupTest, LoadAllReadsEveryGroupWithItsMembers)
{
    for (const char *name : {"B", "A"}) {
        TGContactGroup g;
        g.GetGroupContact().SetContactName(QString::fromLatin1(name));
        AddMember(g, m_ann);
        AddMember(g, m_bob);
        ASSERT_TRUE(m_groups.Insert(&g));
    }
    TVTypedItemList<TGContactGroup> all;
    // Both groups share the same two members, and each must come back with its own two rather than
    // split or pooled rows.
    ASSERT_TRUE(m_groups.LoadAll(all)) << m_groups.GetLastError().text.toStdString();
    ASSERT_EQ(all.GetCount(), 2);
    EXPECT_EQ(all.GetItem(0)->GetMembers().GetCount(), 2);
    EXPECT_EQ(all.GetItem(1)->GetMembers().GetCount(), 2);
}

TEST_P(ContactGroupTest, DeletingAGroupRemovesItsMemberships)
{
    TGContactGroup group;
    group.GetGroupContact().SetContactName(QStringLiteral("Team"));
    AddMember(group, m_ann);
    ASSERT_TRUE(m_groups.Insert(&group));
    EXPECT_TRUE(m_groups.Delete(&group));
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUP")), 0);
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUPMEMBER")), 0);
    // Deleting removes the group and its memberships, while all three PHONEBOOK contacts remain.
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 3);
}

TEST_P(ContactGroupTest, IsNumberInGroupComparesTheStoredTextExactly)
{
    TGContactGroup group;
    group.GetGroupContact().SetContactName(QStringLiteral("Team"));
    AddMember(group, m_ann);
    ASSERT_TRUE(m_groups.Insert(&group));
    EXPECT_TRUE(m_members.IsNumberInGroup(QStringLiteral("+491701"), group.GetID()));
    // The number is matched as stored text, so the same digits without the plus are not found.
    EXPECT_FALSE(m_members.IsNumberInGroup(QStringLiteral("491701"), group.GetID()));
    EXPECT_FALSE(m_members.IsNumberInGroup(QStringLiteral("+491702"), group.GetID()));
    // Membership under any other group ID does not count.
    EXPECT_FALSE(m_members.IsNumberInGroup(QStringLiteral("+491701"), QStringLiteral("{OTHER}")));
    // Quotes in both arguments give a plain no, as they are compared as data.
    EXPECT_FALSE(m_members.IsNumberInGroup(QStringLiteral("+49'1"), QStringLiteral("x' OR '1'='1")));

    // The member view is browsed, never turned into items.
    TVItemList none;
    // LoadAll fails for the member adapter and adds nothing to the list.
    EXPECT_FALSE(m_members.LoadAll(none));
    EXPECT_EQ(none.GetCount(), 0);
    ASSERT_TRUE(m_members.OpenBrowse());
    // The browse data set holds one row, Ann's single membership in Team.
    EXPECT_EQ(m_members.GetDataSet()->rowCount(), 1);
}

TEST_P(ContactGroupTest, GridColumns)
{
    TVGridColumns grid;
    TVDBItemList_ContactGroup::SetGridColumns(grid);
    // The group grid has a single column, the group name with 520.
    EXPECT_EQ(grid, (TVGridColumns{{QStringLiteral("CONTACTNAME"), QStringLiteral("Group Name"), 520}}));
}

QUELVO_DATABASE_SUITE(ContactGroupTest);

} // namespace
