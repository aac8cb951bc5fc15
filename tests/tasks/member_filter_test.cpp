// Sender and device white and black lists: who passes.

#include "task_fixture.h"

#include <gtest/gtest.h>

namespace {

using TaskTesting::AddDevice;

// These helpers add sender entries of one kind each: a bare number, a contact carrying its number,
// or a group.
void AddNumber(TVItemList_TaskMemberContactFilter &list, const QString &value)
{
    TaskTesting::AddSender(list, rtMobileNumber, value);
}

void AddContact(TVItemList_TaskMemberContactFilter &list, const QString &contactId, const QString &number)
{
    TaskTesting::AddSender(list, rtContact, contactId, number);
}

void AddGroup(TVItemList_TaskMemberContactFilter &list, const QString &groupId)
{
    TaskTesting::AddSender(list, rtContactGroup, groupId);
}

// Entries match as the table shows: "12*" lists "12" and "123" but not "132", while "*" alone
// lists only "*". A plus sign or a leading zero is never dropped, so "+4917" does not list "4917".
TEST(SenderFilter, NumberEntriesExactAndPrefix)
{
    struct Case {
        const char *entry;
        const char *number;
        bool listed;
    } cases[] = {
        {"12*", "123", true},      {"12*", "12", true},        {"12*", "132", false},
        {"*", "*", true},          {"*", "1", false},          {"1*2*", "1*2*", true},
        {"1*2*", "1*23", false},   {"+4917", "+4917", true},   {"+4917", "4917", false},
        {"04917", "4917", false},  {"4917", "49170", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " / " + c.number);
        TVItemList_TaskMemberContactFilter_WhiteList white;
        AddNumber(white, c.entry);
        TVItemList_TaskMemberContactFilter_BlackList black;
        AddNumber(black, c.entry);
        // The same entry in a white list and a black list always gives opposite answers.
        EXPECT_EQ(white.Allows(c.number), c.listed);
        EXPECT_EQ(black.Allows(c.number), !c.listed);
    }
}

// A contact entry is matched by its number and never by its id, and a group entry matches nothing.
// A contact with an empty number lists only the empty sender.
TEST(SenderFilter, ContactsMatchTheirNumberAndGroupsNeverMatchHere)
{
    TVItemList_TaskMemberContactFilter_WhiteList white;
    AddContact(white, "{CONTACT-1}", "+4917011");
    AddGroup(white, "{GROUP-1}");
    EXPECT_TRUE(white.Allows("+4917011"));
    EXPECT_FALSE(white.Allows("{CONTACT-1}"));
    EXPECT_FALSE(white.Allows("{GROUP-1}"));

    TVItemList_TaskMemberContactFilter_WhiteList noNumber;
    AddContact(noNumber, "{CONTACT-2}", "");
    EXPECT_TRUE(noNumber.Allows(""));
    EXPECT_FALSE(noNumber.Allows("+4917011"));
}

// An empty white list passes nobody and an empty sender black list passes everybody. Type 5 turns
// away "123", the listed number, and passes the others.
TEST(SenderFilter, EmptyListsAndOtherFilterTypes)
{
    EXPECT_FALSE(TVItemList_TaskMemberContactFilter_WhiteList().Allows("123"));
    EXPECT_TRUE(TVItemList_TaskMemberContactFilter_BlackList().Allows("123"));
    TVItemList_TaskMemberContactFilter odd;
    odd.SetFilterType(5);
    AddNumber(odd, "123");
    EXPECT_FALSE(odd.Allows("123"));
    EXPECT_TRUE(odd.Allows("456"));
}

// Devices differ from senders: an empty black list passes no device. Codes are compared with case,
// so "gsm1" misses "GSM1". Type 7 passes no device.
TEST(DeviceFilter, WhiteBlackEmptyAndOther)
{
    TVItemList_TaskMemberDeviceFilter_WhiteList white;
    TVItemList_TaskMemberDeviceFilter_BlackList black;
    EXPECT_FALSE(white.Allows("GSM1"));
    EXPECT_FALSE(black.Allows("GSM1")) << "an empty device black list passes no device";
    AddDevice(white, "GSM1");
    AddDevice(black, "GSM1");
    EXPECT_TRUE(white.Allows("GSM1"));
    EXPECT_FALSE(white.Allows("gsm1"));
    EXPECT_FALSE(black.Allows("GSM1"));
    EXPECT_TRUE(black.Allows("GSM2"));
    TVItemList_TaskMemberDeviceFilter odd;
    odd.SetFilterType(7);
    AddDevice(odd, "GSM1");
    EXPECT_FALSE(odd.Allows("GSM1"));
    EXPECT_FALSE(odd.Allows("GSM2"));
}

// CopyFrom appends after the entries already there: "000" stays at 0 and the copies follow at 1
// and 2. A copy keeps its entry's id but is a new object, and the list keeps its own id and its
// filter type.
TEST(MemberLists, CopyFromAppendsIndependentCopiesAndRefusesAMissingEntry)
{
    TVItemList_TaskMemberContactFilter_BlackList source;
    source.SetID("{TASK}");
    AddNumber(source, "111");
    AddContact(source, "{C}", "222");
    TVItemList_TaskMemberContactFilter_BlackList target;
    AddNumber(target, "000");
    ASSERT_TRUE(target.CopyFrom(source));
    ASSERT_EQ(target.GetCount(), 3);
    EXPECT_EQ(target.GetEntry(1)->GetContactEntry().GetMemberValue(), "111");
    EXPECT_EQ(target.GetEntry(1)->GetID(), source.GetEntry(0)->GetID());
    EXPECT_NE(target.GetEntry(1), source.GetEntry(0));
    EXPECT_EQ(target.GetEntry(2)->GetContactEntry().GetDisplayContact().GetMobileNumber(), "222");
    EXPECT_EQ(target.GetFilterType(), ftBlackList);
    EXPECT_NE(target.GetID(), source.GetID());

    // A black list that lost an entry must not be used as if it were whole.
    source.Add(nullptr);
    TVItemList_TaskMemberContactFilter_BlackList broken;
    // The source now holds a null entry, so CopyFrom returns false.
    EXPECT_FALSE(broken.CopyFrom(source));

    TVItemList_TaskMemberDeviceFilter_WhiteList devices;
    AddDevice(devices, "GSM1");
    TVItemList_TaskMemberDeviceFilter_WhiteList copy;
    ASSERT_TRUE(copy.CopyFrom(devices));
    // Copying the same list twice appends it twice, giving two entries.
    ASSERT_TRUE(copy.CopyFrom(devices));
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetEntry(1)->GetDeviceCode(), "GSM1");
}

} // namespace
