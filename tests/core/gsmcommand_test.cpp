/*
 * Tests the command and received-PDU objects that travel through the mailbox. It checks their
 * default kind and fields, and that a send command owns its outbox recipient. It follows a send
 * command from request to result through TVGSMObjectContainer, and checks that converting a
 * received PDU entry gives a new TGSMSInbox. TrackedRecipient counts its destructions in a
 * caller-owned int, so each test sees exactly when a recipient is freed.
 */
#include "core/mailbox/gsmcommand.h"
#include "core/mailbox/gsmobjectcontainer.h"
#include "core/messages/gsms_inbox.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "core/mailbox/receivedpdu.h"
#include "core/mailbox/sendcommand.h"

#include <gtest/gtest.h>

namespace {

// A recipient that reports when it is freed.
class TrackedRecipient : public TGSMSOutboxRecipient {
public:
    // The counter is owned by the test and must outlive every recipient pointing at it.
    explicit TrackedRecipient(int *freed) : m_freed(freed) {}
    ~TrackedRecipient() override { ++*m_freed; }

private:
    int *m_freed;
};

// A new delete command defaults to memory "SM" and index -1, and a new send command has no
// recipient.
TEST(Commands, NewCommandsCarryTheirKindAndNoMessage)
{
    TVGSMCommand_DeleteSmsOnMemory deleteCommand;
    EXPECT_EQ(deleteCommand.GetKind(), gokDeleteCommand);
    EXPECT_EQ(deleteCommand.GetMemoryType(), "SM");
    EXPECT_EQ(deleteCommand.GetMemoryIndex(), -1);

    TVGSMCommand_SendSMSOutboxRecipient sendCommand;
    EXPECT_EQ(sendCommand.GetKind(), gokSendCommand);
    EXPECT_EQ(sendCommand.GetRecipient(), nullptr);
    EXPECT_EQ(sendCommand.GetMemoryType(), "SM");
}

TEST(Commands, SendCommandOwnsItsRecipient)
{
    // Expected frees: the replaced recipient makes 1, resetting the taken one makes 2, and the
    // command's destructor freeing the last makes 3.
    int freed = 0;
    {
        TVGSMCommand_SendSMSOutboxRecipient command;
        auto first = std::make_unique<TrackedRecipient>(&freed);
        // The raw pointer is kept to show that SetRecipient stores the very object handed in.
        TGSMSOutboxRecipient *firstRaw = first.get();
        command.SetRecipient(std::move(first));
        EXPECT_EQ(command.GetRecipient(), firstRaw);

        // Replacing the recipient frees the one it held.
        command.SetRecipient(std::make_unique<TrackedRecipient>(&freed));
        EXPECT_EQ(freed, 1);

        // Taken out, it belongs to the taker and outlives the command.
        std::unique_ptr<TGSMSOutboxRecipient> taken = command.TakeRecipient();
        // After TakeRecipient the command holds nothing, so setting a new recipient frees nothing
        // extra.
        EXPECT_EQ(command.GetRecipient(), nullptr);
        command.SetRecipient(std::make_unique<TrackedRecipient>(&freed));
        taken.reset();
        EXPECT_EQ(freed, 2);
    }
    EXPECT_EQ(freed, 3); // the command freed the last one
}

// The device thread sends and returns the command; the engine reads the
// outcome from the recipient it gets back.
TEST(Commands, SendCommandTravelsWithItsOutcome)
{
    int freed = 0;
    // The mailbox is declared outside the inner scope, so it alone owns the command once
    // AddRequest has taken it.
    TVGSMObjectContainer deviceMailbox;
    {
        auto command = std::make_unique<TVGSMCommand_SendSMSOutboxRecipient>();
        command->SetDeviceCode("GSM1");
        auto recipient = std::make_unique<TrackedRecipient>(&freed);
        recipient->SetMobileNumber("+491701234567");
        command->SetRecipient(std::move(recipient));
        ASSERT_TRUE(deviceMailbox.AddRequest(std::move(command)));
    }

    // TakeNextRequest returns a raw pointer to the current request, which the mailbox still owns;
    // dynamic_cast reaches the send-specific accessors.
    auto *inProgress = dynamic_cast<TVGSMCommand_SendSMSOutboxRecipient *>(deviceMailbox.TakeNextRequest());
    ASSERT_NE(inProgress, nullptr);
    inProgress->GetRecipient()->SetSent(true);
    inProgress->GetRecipient()->SetMessageRef("2A");
    // Finishing moves the current request, outcome included, into the mailbox's results.
    deviceMailbox.FinishCurrentRequest();

    TVItemList_GSMObject results;
    ASSERT_TRUE(deviceMailbox.TakeAllResults(results));
    ASSERT_EQ(results.GetCount(), 1);
    const auto *returned = dynamic_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(results.GetItem(0));
    ASSERT_NE(returned, nullptr);
    EXPECT_TRUE(returned->GetRecipient()->IsSent());
    EXPECT_EQ(returned->GetRecipient()->GetMessageRef(), "2A");
    EXPECT_EQ(returned->GetRecipient()->GetMobileNumber(), "+491701234567");
    // The recipient is still alive inside the result list; clearing the list frees the command
    // and, with it, the recipient.
    EXPECT_EQ(freed, 0);
    results.Clear();
    EXPECT_EQ(freed, 1);
}

TEST(ReceivedPDU, NewEntryHasNoStorage)
{
    // A new entry has kind gokReceivedSMS, no storage (empty memory type, index -1) and no PDU or
    // identifiers.
    TVReceivedPDU_SMSInbox entry;
    EXPECT_EQ(entry.GetKind(), gokReceivedSMS);
    EXPECT_TRUE(entry.GetPDU().isEmpty());
    EXPECT_TRUE(entry.GetMemoryType().isEmpty());
    EXPECT_EQ(entry.GetMemoryIndex(), -1);
    EXPECT_TRUE(entry.GetIMEI().isEmpty());
    EXPECT_TRUE(entry.GetIMSI().isEmpty());
}

TEST(ReceivedPDU, DeviceCodeReadsTheSameThroughTheBase)
{
    TVReceivedPDU_SMSInbox entry;
    entry.SetDeviceCode("GSM7");
    // Reading through a base reference shows that the device code set on the entry is the one the
    // base accessor returns.
    const TVGSMObject &asObject = entry;
    EXPECT_EQ(asObject.GetDeviceCode(), "GSM7");
}

// One row per storage case: memoryType and memoryIndex are copied onto the entry, and name labels
// the generated test.
struct ToInboxCase {
    const char *name;
    const char *memoryType;
    int memoryIndex;
};

// A row is shown by its name.
void PrintTo(const ToInboxCase &row, std::ostream *os) { *os << row.name; }

class ReceivedPDUToInbox : public testing::TestWithParam<ToInboxCase> {};

// An SMS-DELIVER from +31641600986, "hellohello" in the default alphabet.
const QByteArray kDeliverPDU = "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";

TEST_P(ReceivedPDUToInbox, CopiesTheEntryIntoANewUnreadInboxMessage)
{
    TVReceivedPDU_SMSInbox entry;
    entry.SetPDU(kDeliverPDU);
    entry.SetDeviceCode("GSM1");
    entry.SetIMSI("262011234567890");
    entry.SetIMEI("350000000000001");
    entry.SetMemoryType(QString::fromLatin1(GetParam().memoryType));
    entry.SetMemoryIndex(GetParam().memoryIndex);

    // The time before the call bounds the new message's received date from below; the check after
    // the call bounds it from above.
    const QDateTime before = QDateTime::currentDateTime();
    std::unique_ptr<TGSMSInbox> message = entry.ToSMSInbox();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetPDU(), kDeliverPDU);
    EXPECT_EQ(message->GetDeviceCode(), "GSM1");
    EXPECT_EQ(message->GetIMSI(), "262011234567890");
    EXPECT_EQ(message->GetMemoryType(), QString::fromLatin1(GetParam().memoryType));
    EXPECT_EQ(message->GetMemoryIndex(), GetParam().memoryIndex);
    // A message made from an entry starts with SMS type 0 and status 0.
    EXPECT_EQ(message->GetSMSType(), 0);
    EXPECT_EQ(message->GetSMSStatus(), 0);
    EXPECT_GE(message->GetReceivedDate(), before);
    EXPECT_LE(message->GetReceivedDate(), QDateTime::currentDateTime());

    // The entry itself stays as it was, for the delete command that follows.
    EXPECT_EQ(entry.GetPDU(), kDeliverPDU);
    EXPECT_EQ(entry.GetMemoryIndex(), GetParam().memoryIndex);
}

// The name generator turns each row's name into the test suffix, so these names must be valid
// gtest identifiers (letters, digits, underscores).
INSTANTIATE_TEST_SUITE_P(Cases, ReceivedPDUToInbox,
                         testing::Values(ToInboxCase{"StoredOnSim", "SM", 3}, ToInboxCase{"StoredInDevice", "ME", 0},
                                         // An unsolicited +CDS report has no storage: the engine must not delete it.
                                         ToInboxCase{"UnsolicitedWithoutStorage", "", -1}),
                         [](const testing::TestParamInfo<ToInboxCase> &info) { return std::string(info.param.name); });

} // namespace
