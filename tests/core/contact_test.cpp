/*
 * Checks the contact types. A new contact is empty and owns extended properties, while a SIM
 * contact has none. Assign copies the texts and id but leaves extended properties alone, and the
 * SIM-level Assign copies only id, name and number. A contact group keeps its group contact's id
 * in step with its own and frees its members.
 */
#include "core/messages/contact.h"

#include <gtest/gtest.h>

namespace {

// Fills every text of a contact with a value derived from its name.
void fillContact(TGContact &c, const QString &tag)
{
    // Each field gets a distinct value built from the tag, so a comparison shows which contact a
    // field came from.
    c.SetContactName(tag + "name");
    c.SetMobileNumber("+4917" + tag);
    c.SetFirstName(tag + "first");
    c.SetLastName(tag + "last");
    c.SetTitle(tag + "title");
    c.SetOrganization(tag + "org");
    c.SetEmail(tag + "@mail");
    c.SetStreetAddress(tag + "street");
    c.SetCity(tag + "city");
    c.SetZipCode(tag + "zip");
    c.SetCountry(tag + "country");
    c.SetField1(tag + "f1");
    c.SetField2(tag + "f2");
    c.SetField3(tag + "f3");
    c.SetField4(tag + "f4");
    c.SetField5(tag + "f5");
}

std::vector<QString> allTexts(const TGContact &c)
{
    return {c.GetContactName(), c.GetMobileNumber(), c.GetFirstName(), c.GetLastName(), c.GetTitle(),
            c.GetOrganization(), c.GetEmail(), c.GetStreetAddress(), c.GetCity(), c.GetZipCode(),
            c.GetCountry(), c.GetField1(), c.GetField2(), c.GetField3(), c.GetField4(), c.GetField5()};
}

TEST(TGContact, NewContactIsEmptyWithExtendedProperties)
{
    TGContact contact;
    for (const QString &text : allTexts(contact))
        EXPECT_TRUE(text.isEmpty());
    ASSERT_NE(contact.GetExtendedProp(), nullptr);
    EXPECT_EQ(contact.GetExtendedProp()->GetValue("A", "NETT"), "");
    TGSIMContact sim;
    EXPECT_EQ(sim.GetExtendedProp(), nullptr);
}

TEST(TGContact, AssignCopiesIdAndAllTextsButNotExtendedProperties)
{
    TGContact source;
    fillContact(source, "s");
    TGContact target;
    // A row in the target's extended properties shows whether Assign replaces or clears them.
    auto row = std::make_unique<TVRecordInstance>();
    row->SetValue("KEYWORD", QStringLiteral("A"));
    row->SetValue("NETT", 10);
    TVExtendedContactProp *targetExt = target.GetExtendedProp();
    targetExt->GetTable().GetRows().AddRow(std::move(row));

    target.Assign(source);
    EXPECT_EQ(target.GetID(), source.GetID());
    EXPECT_EQ(allTexts(target), allTexts(source));
    // The target keeps its own extended-properties object and its row, and the source gains none.
    EXPECT_EQ(target.GetExtendedProp(), targetExt);
    EXPECT_EQ(target.GetExtendedProp()->GetValue("A", "NETT"), "10");
    EXPECT_EQ(source.GetExtendedProp()->GetValue("A", "NETT"), "");
}

TEST(TGSIMContact, AssignFromFullContactCopiesOnlyIdNameNumber)
{
    TGContact source;
    fillContact(source, "s");
    TGContact target;
    fillContact(target, "t");
    // Calling the base Assign by its qualified name, with the source seen as a SIM contact, copies
    // only id, name and number; the city and fifth field keep the target's values.
    target.TGSIMContact::Assign(static_cast<const TGSIMContact &>(source));
    EXPECT_EQ(target.GetID(), source.GetID());
    EXPECT_EQ(target.GetContactName(), "sname");
    EXPECT_EQ(target.GetMobileNumber(), "+4917s");
    EXPECT_EQ(target.GetCity(), "tcity");
    EXPECT_EQ(target.GetField5(), "tf5");

    TGSIMContact sim;
    sim.Assign(source);
    EXPECT_EQ(sim.GetContactName(), "sname");
}

// Counts destructions so the test sees what a group frees.
struct CountedContact : TGContact {
    // Each instance adds one to the shared counter when made and takes one off when destroyed.
    explicit CountedContact(int *alive) : m_alive(alive) { ++*m_alive; }
    ~CountedContact() override { --*m_alive; }
    int *m_alive;
};

TEST(TGContactGroup, GroupContactCarriesTheGroupsId)
{
    TGContactGroup group;
    EXPECT_EQ(group.GetGroupContact().GetID(), group.GetID());
    // SetID on the group passes the id on to its group contact, also when called through a TVBase
    // reference.
    group.SetID("{GROUP-1}");
    EXPECT_EQ(group.GetID(), "{GROUP-1}");
    EXPECT_EQ(group.GetGroupContact().GetID(), "{GROUP-1}");
    TVBase &asBase = group;
    asBase.SetID("{GROUP-2}"); // through the virtual, as table adapters call it
    EXPECT_EQ(group.GetGroupContact().GetID(), "{GROUP-2}");
}

TEST(TGContactGroup, FreesMembersWithItself)
{
    int alive = 0;
    {
        TGContactGroup group;
        group.GetGroupContact().SetContactName("Drivers");
        for (int i = 0; i < 3; ++i)
            group.GetMembers().Add(new CountedContact(&alive));
        EXPECT_EQ(alive, 3);
        EXPECT_EQ(group.GetMembers().GetCount(), 3);
        group.GetMembers().Delete(0);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

} // namespace
