/*
 * Checks the outbox master message and its recipient entries. A new master starts from the
 * built-in send profile, and its recipient and log lists take their ID from the master, so one
 * SetID call re-keys both lists. ApplyDefaultSettings copies a settings profile onto the master
 * and clamps the validity period into 1 to 255. Recipient lists copy row by row into fresh entries
 * with new IDs. The master owns its entries and destroys them with itself.
 */
#include "core/messages/contact.h"
#include "core/messages/gsms_outbox_master.h"
#include "core/settings/smsdefaultsettings.h"

#include <gtest/gtest.h>

namespace {

TEST(TGSMSOutboxMaster, NewMasterTakesTheBuiltInProfile)
{
    const QDateTime before = QDateTime::currentDateTime();
    TGSMSOutboxMaster m;
    // The built-in profile gives status 1, max retry 3, validity 169 and automatic coding, with
    // long SMS and variables on; a master's mobile number and PDU read as "0".
    EXPECT_EQ(m.GetSMSStatus(), 1);
    EXPECT_EQ(m.GetSMSType(), 0);
    EXPECT_EQ(m.GetPriority(), 0);
    EXPECT_EQ(m.GetMaxRetry(), 3);
    EXPECT_FALSE(m.GetStatusRequest());
    EXPECT_FALSE(m.GetFlashSMS());
    EXPECT_TRUE(m.GetLongSMS());
    EXPECT_TRUE(m.GetUseVariable());
    EXPECT_EQ(m.GetCharEncoding(), sceAutomatic);
    EXPECT_EQ(m.GetValidityPeriod(), 169);
    EXPECT_TRUE(m.GetSMSC().isEmpty());
    EXPECT_FALSE(m.GetScheduled());
    EXPECT_TRUE(m.GetScheduleTime().isNull());
    // The created date is stamped during construction, so it can be no earlier than the time read
    // just before.
    EXPECT_LE(before, m.GetCreatedDate());
    EXPECT_EQ(m.GetMobileNumber(), "0");
    EXPECT_EQ(m.GetPDU(), "0");
    EXPECT_EQ(m.GetKind(), gokNotTravelling);
    EXPECT_EQ(m.GetRecipients().GetCount(), 0);
    EXPECT_EQ(m.GetLogs().GetCount(), 0);
    EXPECT_EQ(m.GetRecipients().GetID(), m.GetID());
    EXPECT_EQ(m.GetLogs().GetID(), m.GetID());
}

TEST(TGSMSOutboxMaster, IdAndScheduleAndDeviceCode)
{
    TGSMSOutboxMaster m;
    m.SetID("{MASTER}");
    EXPECT_EQ(m.GetRecipients().GetID(), "{MASTER}");
    EXPECT_EQ(m.GetLogs().GetID(), "{MASTER}");
    m.SetMobileNumber("+4917");
    // A master keeps no mobile number of its own: the setter leaves the getter at "0".
    EXPECT_EQ(m.GetMobileNumber(), "0");

    const QDateTime at(QDate(2026, 5, 1), QTime(8, 0));
    m.SetScheduleTime(at);
    EXPECT_TRUE(m.GetScheduleTime().isNull()) << "unscheduled message stores no schedule";
    // Turning scheduling on afterwards returns the time set earlier without setting it again, so
    // the time was kept while the getter hid it.
    m.SetScheduled(true);
    EXPECT_EQ(m.GetScheduleTime(), at);

    m.SetDeviceCode("GSM1");
    EXPECT_EQ(m.GetDeviceCode(), "GSM1");
    // The same code must come back through the TVGSMObject base, so both views of the device code
    // agree.
    EXPECT_EQ(static_cast<TVGSMObject &>(m).GetDeviceCode(), "GSM1");
}

TEST(TGSMSOutboxMaster, ApplyProfileCopiesEveryOptionAndClampsValidity)
{
    TVSMSDefaultSettings profile;
    profile.SetCustomSMSCNumber("+491712");
    profile.SetFlashSMS(true);
    profile.SetLongSMS(false);
    profile.SetMaxRetry(7);
    profile.SetPriority(4);
    profile.SetRequestReply(true);
    profile.SetCharEncoding(2);
    profile.SetStatusRequest(true);
    profile.SetUseCustomSMSC(true);
    profile.SetUseVariable(false);
    profile.SetValidityPeriod(0);

    TGSMSOutboxMaster m;
    m.ApplyDefaultSettings(profile);
    EXPECT_EQ(m.GetSMSC(), "+491712");
    EXPECT_TRUE(m.GetFlashSMS());
    EXPECT_FALSE(m.GetLongSMS());
    EXPECT_EQ(m.GetMaxRetry(), 7);
    EXPECT_EQ(m.GetPriority(), 4);
    EXPECT_TRUE(m.GetRequestReply());
    EXPECT_EQ(m.GetCharEncoding(), 2);
    EXPECT_TRUE(m.GetStatusRequest());
    EXPECT_TRUE(m.GetUseCustomSMSC());
    EXPECT_FALSE(m.GetUseVariable());
    // A validity of 0 is raised to 1; further down, 999 is lowered to 255, the largest one-octet
    // value.
    EXPECT_EQ(m.GetValidityPeriod(), 1);

    profile.SetValidityPeriod(999);
    m.ApplyDefaultSettings(profile);
    EXPECT_EQ(m.GetValidityPeriod(), 255);
}

TEST(TVItemList_OutboxRecipient, CopyFromMakesNewRowsWithTheSameValues)
{
    TVItemList_OutboxRecipient source;
    for (int i = 0; i < 2; ++i) {
        auto r = std::make_unique<TGOutboxRecipient>();
        r->SetOutboxID("{OUT}");
        r->SetRecipient(i == 0 ? "+4917012345" : "{GROUP}");
        r->SetRecipientType(i == 0 ? rtMobileNumber : rtContactGroup);
        r->SetCopy(i + 2);
        r->GetContact().SetContactName(i == 0 ? "Ann" : "Staff");
        source.Add(std::move(r));
    }
    TVItemList_OutboxRecipient target;
    target.CopyFrom(source);
    target.CopyFrom(target); // into itself: doubles once, terminates
    // Two copied rows doubled by the self-copy make 4; target rows 0 to 3 match source rows 0, 1,
    // 0, 1, hence i % 2.
    ASSERT_EQ(target.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TGOutboxRecipient *from = source.GetItem(i % 2);
        const TGOutboxRecipient *copy = target.GetItem(i);
        EXPECT_NE(copy, from);
        // Each copy is a new object with its own ID, while the outbox ID, recipient, type, copy
        // count and contact name stay the same.
        EXPECT_NE(copy->GetID(), from->GetID());
        EXPECT_EQ(copy->GetOutboxID(), "{OUT}");
        EXPECT_EQ(copy->GetRecipient(), from->GetRecipient());
        EXPECT_EQ(copy->GetRecipientType(), from->GetRecipientType());
        EXPECT_EQ(copy->GetCopy(), from->GetCopy());
        EXPECT_EQ(copy->GetContact().GetContactName(), from->GetContact().GetContactName());
    }
    // Copying leaves the source list unchanged.
    EXPECT_EQ(source.GetCount(), 2);
}

TEST(TGOutboxRecipient, NewEntryIsOneCopyToANumber)
{
    TGOutboxRecipient r;
    EXPECT_EQ(r.GetCopy(), 1);
    EXPECT_EQ(r.GetRecipientType(), rtMobileNumber);
    EXPECT_TRUE(r.GetRecipient().isEmpty());
    EXPECT_TRUE(r.GetOutboxID().isEmpty());
}

TEST(TGSMSOutboxMaster, DestroyingFreesTheRecipientEntries)
{
    // Counts live instances through a caller-owned int, so the test sees when the master's list
    // destroys them; the override on the destructor shows TGOutboxRecipient's destructor is
    // virtual, which deleting through the base needs.
    struct CountedRecipient : TGOutboxRecipient {
        explicit CountedRecipient(int *alive) : m_alive(alive) { ++*m_alive; }
        ~CountedRecipient() override { --*m_alive; }
        int *m_alive;
    };
    int alive = 0;
    {
        TGSMSOutboxMaster m;
        m.GetRecipients().Add(std::make_unique<CountedRecipient>(&alive));
        m.GetRecipients().Add(std::make_unique<CountedRecipient>(&alive));
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

} // namespace
