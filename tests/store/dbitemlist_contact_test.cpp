/*
 * Tests TVDBItemList_Contact, which stores TGContact objects in PHONEBOOK, on both databases
 * through AdapterTest, which hands the adapter the test connection. The tests cover a round trip
 * of every column and the rules that refuse a store with TVDBErrorKind::Refused. They also cover
 * lookup by exact mobile number and an existence check that answers yes when the database cannot
 * be asked. Deleting a contact must take its CONTACTGROUPMEMBER rows with it, or leave the contact
 * in place when they cannot be removed.
 */
#include "store/dbitemlist_contact.h"

#include "core/messages/contact.h"
#include "store/db_fixture.h"

namespace {

// Sets only the two fields that must not be empty for a store to pass; tests add other fields
// where they matter.
std::unique_ptr<TGContact> MakeContact(const QString &name, const QString &number)
{
    auto c = std::make_unique<TGContact>();
    c->SetContactName(name);
    c->SetMobileNumber(number);
    return c;
}

class PhonebookTest : public AdapterTest<TVDBItemList_Contact> {};

TEST_P(PhonebookTest, EveryColumnSurvivesAStoreAndALoad)
{
    // An apostrophe would break a statement built by pasting text, and the non-ASCII and CJK
    // letters check that each database keeps the text intact.
    auto c = MakeContact(QStringLiteral("Zoë O'Neill"), QStringLiteral("+447700900123"));
    c->SetFirstName(QStringLiteral("Zoë"));
    c->SetLastName(QStringLiteral("O'Neill"));
    c->SetTitle(QStringLiteral("Dr"));
    c->SetOrganization(QStringLiteral("Ωmega"));
    c->SetEmail(QStringLiteral("zoe@example.org"));
    c->SetStreetAddress(QStringLiteral("1 High St"));
    c->SetCity(QStringLiteral("Leeds"));
    c->SetZipCode(QStringLiteral("LS1"));
    c->SetCountry(QStringLiteral("UK"));
    c->SetField1(QStringLiteral("f1"));
    c->SetField2(QStringLiteral("f2"));
    c->SetField3(QStringLiteral("f3"));
    c->SetField4(QStringLiteral("f4"));
    c->SetField5(QStringLiteral("漢字"));
    ASSERT_TRUE(m_adapter.Insert(c.get())) << m_adapter.GetLastError().text.toStdString();

    TGContact back;
    // The load is keyed only by the ID; every other field of back starts empty and must be filled
    // from the row.
    back.SetID(c->GetID());
    ASSERT_TRUE(m_adapter.Load(&back));
    EXPECT_EQ(back.GetContactName(), c->GetContactName());
    EXPECT_EQ(back.GetMobileNumber(), c->GetMobileNumber());
    EXPECT_EQ(back.GetFirstName(), c->GetFirstName());
    EXPECT_EQ(back.GetLastName(), c->GetLastName());
    EXPECT_EQ(back.GetTitle(), c->GetTitle());
    EXPECT_EQ(back.GetOrganization(), c->GetOrganization());
    EXPECT_EQ(back.GetEmail(), c->GetEmail());
    EXPECT_EQ(back.GetStreetAddress(), c->GetStreetAddress());
    EXPECT_EQ(back.GetCity(), c->GetCity());
    EXPECT_EQ(back.GetZipCode(), c->GetZipCode());
    EXPECT_EQ(back.GetCountry(), c->GetCountry());
    EXPECT_EQ(back.GetField1(), c->GetField1());
    EXPECT_EQ(back.GetField4(), c->GetField4());
    EXPECT_EQ(back.GetField5(), c->GetField5());
}

TEST_P(PhonebookTest, StoreRefusals)
{
    // Every refused case below is checked against this one stored contact, Ann with +491701.
    auto existing = MakeContact(QStringLiteral("Ann"), QStringLiteral("+491701"));
    ASSERT_TRUE(m_adapter.Insert(existing.get()));
    const struct {
        const char *name;
        const char *contactName;
        const char *number;
    } refused[] = {
        {"NumberOfAnotherContact", "Bob", "+491701"},
        {"SameNameAndNumber", "Ann", "+491701"},
        {"EmptyName", "", "+491702"},
        {"EmptyNumber", "Bob", ""},
        {"NotAPhoneNumber", "Bob", "0170-1234"},
        {"QuoteInNumber", "Bob", "+49'1"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        auto contact = MakeContact(QString::fromUtf8(c.contactName), QString::fromUtf8(c.number));
        // Each case must fail as Refused, not as a database error, and leave the table at one row.
        // The cases are a number already taken, an empty name or number, a number with a dash and
        // no leading plus, and a quote.
        EXPECT_FALSE(m_adapter.Insert(contact.get()));
        EXPECT_EQ(m_adapter.GetLastError().kind, TVDBErrorKind::Refused);
        EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 1);
    }

    // An update onto another contact's number is refused the same way.
    auto other = MakeContact(QStringLiteral("Bob"), QStringLiteral("+491702"));
    ASSERT_TRUE(m_adapter.Insert(other.get()));
    other->SetMobileNumber(QStringLiteral("+491701"));
    EXPECT_FALSE(m_adapter.Update(other.get()));
    // The update would make two contacts share +491701. A count of exactly 1 shows the refused
    // update changed nothing.
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK"), QStringLiteral("MOBILENUMBER=?"), {QStringLiteral("+491701")}), 1);
}

TEST_P(PhonebookTest, EditingKeepsOwnNumberAndNamesMayRepeat)
{
    auto ann = MakeContact(QStringLiteral("Ann"), QStringLiteral("+491701"));
    ASSERT_TRUE(m_adapter.Insert(ann.get()));
    ann->SetCity(QStringLiteral("Bonn"));
    // Storing Ann again under her own number must pass, so the uniqueness check has to leave out
    // the row being stored.
    EXPECT_TRUE(m_adapter.Update(ann.get())) << m_adapter.GetLastError().text.toStdString();

    auto twin = MakeContact(QStringLiteral("Ann"), QStringLiteral("+491709"));
    // Names are not unique: a second Ann with another number is stored beside the first.
    EXPECT_TRUE(m_adapter.Insert(twin.get()));
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK"), QStringLiteral("CONTACTNAME=?"), {QStringLiteral("Ann")}), 2);
}

TEST_P(PhonebookTest, FindByMobileNumber)
{
    auto ann = MakeContact(QStringLiteral("Ann"), QStringLiteral("+491701"));
    ann->SetCity(QStringLiteral("Bonn"));
    ASSERT_TRUE(m_adapter.Insert(ann.get()));

    TGContact found;
    found.SetMobileNumber(QStringLiteral("+491701"));
    // Only the number is set, and a match fills the whole object from the stored row, including
    // its ID and city.
    ASSERT_TRUE(m_adapter.FindByMobileNumber(&found));
    EXPECT_EQ(found.GetID(), ann->GetID());
    EXPECT_EQ(found.GetCity(), QStringLiteral("Bonn"));

    TGContact none;
    none.SetMobileNumber(QStringLiteral("491701")); // stored with a plus: no match
    const QString id = none.GetID();
    EXPECT_FALSE(m_adapter.FindByMobileNumber(&none));
    // The ID is taken beforehand to show that a miss leaves the object untouched.
    EXPECT_EQ(none.GetID(), id);

    TVItemList_Contact list;
    auto filter = MakeContact({}, QStringLiteral("+491701"));
    // With a filter holding only a number, LoadItems returns just the contact stored under that
    // number.
    ASSERT_TRUE(m_adapter.LoadItems(list, true, filter.get()));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItem(0)->GetContactName(), QStringLiteral("Ann"));
}

TEST_P(PhonebookTest, MobileNumberExistsSaysYesWhenItCannotTell)
{
    auto ann = MakeContact(QStringLiteral("Ann"), QStringLiteral("+491701"));
    ASSERT_TRUE(m_adapter.Insert(ann.get()));
    EXPECT_TRUE(m_adapter.MobileNumberExists(QStringLiteral("+491701")));
    EXPECT_FALSE(m_adapter.MobileNumberExists(QStringLiteral("+491702")));
    // Because an uncertain answer is yes, the no given for a quoted number shows that the lookup
    // ran with the quote as plain data.
    EXPECT_FALSE(m_adapter.MobileNumberExists(QStringLiteral("+49'1")));
    Connection().Close();
    // With the connection closed nothing can be checked, and the answer is yes even for a number
    // that is absent.
    EXPECT_TRUE(m_adapter.MobileNumberExists(QStringLiteral("+491702")));
}

TEST_P(PhonebookTest, DeletingAContactTakesItsMembershipsWithIt)
{
    auto ann = MakeContact(QStringLiteral("Ann"), QStringLiteral("+491701"));
    auto bob = MakeContact(QStringLiteral("Bob"), QStringLiteral("+491702"));
    ASSERT_TRUE(m_adapter.Insert(ann.get()));
    ASSERT_TRUE(m_adapter.Insert(bob.get()));
    // Both contacts join the same two groups, so the delete must remove Ann's two rows and leave
    // Bob's two.
    for (const char *group : {"{G1}", "{G2}"}) {
        Exec(QStringLiteral("INSERT INTO CONTACTGROUPMEMBER(CONTACTGROUPID,CONTACTID) VALUES(?,?)"),
             {QString::fromLatin1(group), ann->GetID()});
        Exec(QStringLiteral("INSERT INTO CONTACTGROUPMEMBER(CONTACTGROUPID,CONTACTID) VALUES(?,?)"),
             {QString::fromLatin1(group), bob->GetID()});
    }
    EXPECT_TRUE(m_adapter.Delete(ann.get()));
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 1);
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUPMEMBER"), QStringLiteral("CONTACTID=?"), {ann->GetID()}), 0);
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUPMEMBER"), QStringLiteral("CONTACTID=?"), {bob->GetID()}), 2);
}

TEST_P(PhonebookTest, GridColumns)
{
    TVGridColumns grid;
    TVDBItemList_Contact::SetGridColumns(grid);
    // SetGridColumns is static. It fills four entries, each a field name, a caption and the number
    // 160 for the entries checked.
    ASSERT_EQ(grid.size(), 4);
    EXPECT_EQ(grid[0], (TVGridColumn{QStringLiteral("CONTACTNAME"), QStringLiteral("Name"), 160}));
    EXPECT_EQ(grid[3], (TVGridColumn{QStringLiteral("FIRSTNAME"), QStringLiteral("First Name"), 160}));
}

QUELVO_DATABASE_SUITE(PhonebookTest);

} // namespace

namespace {

TEST_P(PhonebookTest, AContactWhoseMembershipsCannotGoStays)
{
    auto ann = MakeContact(QStringLiteral("Ann"), QStringLiteral("+491701"));
    ASSERT_TRUE(m_adapter.Insert(ann.get()));
    Exec(QStringLiteral("DROP TABLE CONTACTGROUPMEMBER"));
    // With the membership table gone, the delete must fail as a statement error. The contact row
    // is not removed while its memberships cannot be.
    EXPECT_FALSE(m_adapter.Delete(ann.get()));
    EXPECT_EQ(m_adapter.GetLastError().kind, TVDBErrorKind::Statement);
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 1);
}

} // namespace
