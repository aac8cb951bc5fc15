#include "devicefixture.h"
#include "polling.h"

#include "core/mailbox/gsmcommand.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "core/pdu/pdu_type.h"
#include "core/mailbox/receivedpdu.h"
#include "core/mailbox/sendcommand.h"
#include "core/mailbox/sentpart.h"
#include "core/settings/flowcontrol.h"
#include "submitdecoder.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

namespace {

using ms = std::chrono::milliseconds;
using Kind = SimulatedModem::FaultKind;

// SMS-DELIVER "How are you?" from +31641600986 (SMSC +31624000000).
const QByteArray kDeliver = "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";
// SMS-STATUS-REPORT: delivered to +31628870634.
const QByteArray kReport = "0006D60B911326880736F4111011719551401110117195714000";

QList<const TVGSMObject *> OfKind(const TVItemList_GSMObject &list, int kind)
{
    QList<const TVGSMObject *> found;
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list.GetItem(i)->GetKind() == kind)
            found << list.GetItem(i);
    }
    return found;
}

class DeviceTraffic : public DeviceOnSimulator {
protected:
    // Ready, with the first property pass done.
    void Ready()
    {
        ASSERT_TRUE(Handshake());
        ASSERT_EQ(m_status.GetDeviceState(), dsReady);
        ASSERT_TRUE(RunUntil([&] { return m_device->GetProcess() == dpIdle; }));
    }

    QList<QByteArray> Submitted()
    {
        QList<QByteArray> pdus;
        for (const auto &s : m_sim.WithModem([](SimulatedModem &m) { return m.Submissions(); }))
            pdus << s.pdu;
        return pdus;
    }
};

TEST_F(DeviceTraffic, ReadPassListsEveryStorageAndReturnsItsEntries)
{
    ASSERT_EQ(TVSMSTools::GetPDUType(kDeliver), 0);
    ASSERT_EQ(TVSMSTools::GetPDUType(kReport), 7);
    m_settings.SetLoadInbox(true);
    m_sim.WithModem([&](SimulatedModem &m) {
        m.StoreMessage("SM", kDeliver, 0);
        m.StoreMessage("SM", "00FFFF", 1);  // neither DELIVER nor report: handed on all the same
        m.StoreMessage("SM", kDeliver, 1);
        m.StoreMessage("ME", kReport, 1);
    });
    Ready();
    ASSERT_TRUE(RunUntil([&] { return m_mailbox.CountResultsOfKind(gokReceivedSMS) == 4 &&
                                      m_device->GetProcess() == dpIdle; }));
    const QList<QByteArray> read = CommandsFrom("AT+CPMS=\"SM\"");
    EXPECT_EQ(read.mid(0, 6), (QList<QByteArray>{"AT+CPMS=\"SM\"", "AT+CMGL=0", "AT+CMGL=1", "AT+CPMS=\"ME\"",
                                                  "AT+CMGL=0", "AT+CMGL=1"}));
    EXPECT_TRUE(m_device->GetErrorMask() & (1 << deReadPassDone));

    // The messages wait in the results: no new pass starts meanwhile.
    RunFor(ms(400));
    EXPECT_EQ(Commands().count("AT+CPMS=\"SM\""), 1);

    TVItemList_GSMObject results;
    m_mailbox.TakeAllResults(results);
    const auto received = OfKind(results, gokReceivedSMS);
    ASSERT_EQ(received.size(), 4);
    // The unreadable entry too: the engine keeps it and has it deleted,
    // instead of it being listed on every read for ever.
    const struct {
        const char *storage;
        int index;
        QByteArray pdu;
    } expected[] = {{"SM", 1, kDeliver}, {"SM", 2, "00FFFF"}, {"SM", 3, kDeliver}, {"ME", 1, kReport}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto *pdu = static_cast<const TVReceivedPDU_SMSInbox *>(received[i]);
        EXPECT_EQ(pdu->GetMemoryType(), expected[i].storage);
        EXPECT_EQ(pdu->GetMemoryIndex(), expected[i].index);
        EXPECT_EQ(pdu->GetPDU(), expected[i].pdu);
        EXPECT_EQ(pdu->GetDeviceCode(), "GSM1");
        EXPECT_EQ(pdu->GetIMEI(), "356938035643809");
        EXPECT_EQ(pdu->GetIMSI(), "244912345678901");
    }

    // Taken away, the next pass comes.
    EXPECT_TRUE(RunUntil([&] { return Commands().count("AT+CPMS=\"SM\"") == 2; }, ms(2000)))
        << Commands().join(" ").toStdString();
    EXPECT_TRUE(m_device->IsPortOpen()) << "a step chosen after an idle spell does not time out at once";
}

TEST_F(DeviceTraffic, ThreePartSendRetriesTheFailedPartOnly)
{
    Ready();
    m_sim.WithModem([](SimulatedModem &m) { m.SetSubmitFault(2, {Kind::CmsError, 330, -1}); });
    auto command = SendCommand(QString(400, QLatin1Char('a')));
    TGSMSOutboxRecipient *recipient = command->GetRecipient();
    ASSERT_EQ(recipient->GetPartCount(), 3);
    QList<QByteArray> parts;
    for (int i = 0; i < 3; ++i) {
        QByteArray pdu;
        int length = 0;
        ASSERT_TRUE(recipient->GetPartPDU(i, pdu, length));
        parts << pdu;
    }
    m_mailbox.AddRequest(std::move(command));
    ASSERT_TRUE(RunUntil([&] { return m_mailbox.CountResultsOfKind(gokSendCommand) == 1; }));

    EXPECT_EQ(Submitted(), (QList<QByteArray>{parts[0], parts[1], parts[1], parts[2]}));
    TVItemList_GSMObject results;
    m_mailbox.TakeAllResults(results);
    const auto done = OfKind(results, gokSendCommand);
    ASSERT_EQ(done.size(), 1);
    const TGSMSOutboxRecipient *sent = static_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(done[0])->GetRecipient();
    EXPECT_TRUE(sent->IsSent());
    EXPECT_EQ(sent->GetAttemptCount(), 2) << "the refused try and the one that went on at part 2";
    EXPECT_EQ(sent->GetLastFailure(), "+CMS ERROR: 330");
    EXPECT_EQ(sent->GetMessageRef(), "03") << "the reference of the last part";
    // Each accepted part was handed on as it was answered, before the send.
    QList<int> partNumbers;
    for (const TVGSMObject *object : OfKind(results, gokSentPart)) {
        const auto *part = static_cast<const TVSentPart *>(object);
        partNumbers << part->partNumber;
        EXPECT_EQ(part->partCount, 3);
        EXPECT_EQ(part->concatRef, sent->GetConcatRef());
        EXPECT_EQ(part->copyNumber, 1);
        EXPECT_EQ(part->recipientId, sent->GetID());
    }
    EXPECT_EQ(partNumbers, (QList<int>{1, 2, 3}));
    EXPECT_TRUE(m_device->GetErrorMask() & (1 << deCMS330));
    EXPECT_TRUE(m_device->GetErrorMask() & (1 << deSendDone));
    EXPECT_EQ(m_status.GetLastCMSError(), 330);
    EXPECT_EQ(m_device->GetProcess(), dpIdle);
}

// A long message that an interrupted send left half done goes on at its
// first unaccepted part, under the concatenation reference of the parts the
// handset holds; a message whose parts are all on record is not sent again.
TEST_F(DeviceTraffic, LongMessageResumesAtItsFirstUnacceptedPart)
{
    const struct Case {
        const char *name;
        int accepted;              // parts on record before
        QList<int> expectedParts;  // sequence numbers that reach the modem
    } cases[] = {
        {"nothing accepted yet", 0, {1, 2, 3, 4, 5}},
        {"two of five accepted", 2, {3, 4, 5}},
        {"all but the last", 4, {5}},
        {"all five on record, the send's own result lost", 5, {}},
    };
    Ready();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = Submitted().size();
        auto command = SendCommand(QString(153 * 4 + 20, QLatin1Char('r')));
        TGSMSOutboxRecipient *recipient = command->GetRecipient();
        ASSERT_EQ(recipient->GetPartCount(), 5);
        recipient->SetConcatRef(77);
        recipient->SetPartsAccepted(c.accepted);
        m_mailbox.AddRequest(std::move(command));
        ASSERT_TRUE(RunUntil([&] { return m_mailbox.CountResultsOfKind(gokSendCommand) == 1; }));

        QList<int> sequence;
        for (const QByteArray &pdu : Submitted().mid(before)) {
            const auto sms = DecodeSubmit(pdu);
            ASSERT_TRUE(sms && sms->concat);
            EXPECT_EQ(sms->concat->reference, 77);
            EXPECT_EQ(sms->concat->total, 5);
            sequence << sms->concat->sequence;
        }
        EXPECT_EQ(sequence, c.expectedParts);
        TVItemList_GSMObject results;
        m_mailbox.TakeAllResults(results);
        EXPECT_EQ(OfKind(results, gokSentPart).size(), c.expectedParts.size());
        const auto *back = static_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(OfKind(results, gokSendCommand)[0]);
        EXPECT_TRUE(back->GetRecipient()->IsSent());
        EXPECT_EQ(back->GetRecipient()->GetAttemptCount(), 1);
        EXPECT_EQ(back->GetRecipient()->GetPartsAccepted(), 5);
    }
}

// The line drops under the third part: the two parts before are on their
// way to the engine, and the try does not count, the modem never answered.
TEST_F(DeviceTraffic, HangUpInTheMiddleOfALongMessageKeepsItsAcceptedParts)
{
    Ready();
    m_sim.WithModem([](SimulatedModem &m) { m.SetSubmitFault(3, {Kind::HangUp, 0, -1}); });
    auto command = SendCommand(QString(153 * 4 + 20, QLatin1Char('h')));
    const int reference = command->GetRecipient()->GetConcatRef();
    m_mailbox.AddRequest(std::move(command));
    ASSERT_TRUE(RunUntil([&] { return !m_device->IsPortOpen(); }));
    TVItemList_GSMObject results;
    TakeEventCodes(&results);
    QList<int> accepted;
    for (const TVGSMObject *object : OfKind(results, gokSentPart)) {
        const auto *part = static_cast<const TVSentPart *>(object);
        EXPECT_EQ(part->concatRef, reference);
        EXPECT_EQ(part->GetDeviceCode(), "GSM1");
        accepted << part->partNumber;
    }
    EXPECT_EQ(accepted, (QList<int>{1, 2}));
    const auto back = OfKind(results, gokSendCommand);
    ASSERT_EQ(back.size(), 1);
    const TGSMSOutboxRecipient *r = static_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(back[0])->GetRecipient();
    EXPECT_FALSE(r->IsSent());
    EXPECT_EQ(r->GetPartsAccepted(), 2);
    EXPECT_EQ(r->GetAttemptCount(), 0);
}

// A recipient whose PDU cannot be built never reaches the modem: it comes
// back refused, with the reason, instead of unsent and due again.
TEST_F(DeviceTraffic, RecipientThatCannotBeBuiltComesBackRefused)
{
    Ready();
    auto command = SendCommand(QStringLiteral("to nowhere"));
    command->GetRecipient()->SetMobileNumber(QString(25, QLatin1Char('9')));
    m_mailbox.AddRequest(std::move(command));
    ASSERT_TRUE(RunUntil([&] { return m_mailbox.CountResultsOfKind(gokSendCommand) == 1; }));
    EXPECT_TRUE(Submitted().isEmpty());
    EXPECT_FALSE(Commands().contains(QByteArray("AT+CMGS=")));
    TVItemList_GSMObject results;
    m_mailbox.TakeAllResults(results);
    const TGSMSOutboxRecipient *r =
        static_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(OfKind(results, gokSendCommand)[0])->GetRecipient();
    EXPECT_TRUE(r->IsRefused());
    EXPECT_FALSE(r->IsSent());
    EXPECT_TRUE(r->GetLastFailure().contains(QStringLiteral("is not a phone number"))) << r->GetLastFailure().toStdString();
}

TEST_F(DeviceTraffic, SendGivesUpAfterMaxRetryTries)
{
    Ready();
    m_sim.WithModem([](SimulatedModem &m) {
        for (int n = 1; n <= 10; ++n)
            m.SetSubmitFault(n, {Kind::CmsError, 500, -1});
    });
    m_mailbox.AddRequest(SendCommand("short"));
    ASSERT_TRUE(RunUntil([&] { return m_mailbox.CountResultsOfKind(gokSendCommand) == 1; }));
    EXPECT_EQ(Submitted().size(), 3);
    TVItemList_GSMObject results;
    m_mailbox.TakeAllResults(results);
    const auto *back = static_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(OfKind(results, gokSendCommand)[0]);
    EXPECT_FALSE(back->GetRecipient()->IsSent());
    EXPECT_EQ(back->GetRecipient()->GetAttemptCount(), 3);
    EXPECT_EQ(back->GetRecipient()->GetLastFailure(), "+CMS ERROR: 500");
}

TEST_F(DeviceTraffic, AlreadySentRecipientIsFinishedWithoutACommand)
{
    Ready();
    auto command = SendCommand("done before");
    command->GetRecipient()->SetSent(true);
    const int before = static_cast<int>(Commands().size());
    m_mailbox.AddRequest(std::move(command));
    ASSERT_TRUE(RunUntil([&] { return m_mailbox.CountResultsOfKind(gokSendCommand) == 1; }));
    EXPECT_EQ(Commands().size(), before);
    EXPECT_TRUE(m_device->GetErrorMask() & (1 << deSendDone));
}

TEST_F(DeviceTraffic, DeleteSelectsTheStorageThenDeletesTheIndex)
{
    m_sim.WithModem([&](SimulatedModem &m) {
        m.StoreMessage("ME", kDeliver, 1);
        m.StoreMessage("ME", kDeliver, 1);
    });
    Ready();
    auto remove = std::make_unique<TVGSMCommand_DeleteSmsOnMemory>();
    remove->SetMemoryType("ME");
    remove->SetMemoryIndex(2);
    m_mailbox.AddRequest(std::move(remove));
    ASSERT_TRUE(RunUntil([&] { return m_device->GetProcess() == dpIdle && m_mailbox.GetCurrentRequest() == nullptr &&
                                      m_mailbox.GetRequestCount() == 0; }));
    EXPECT_EQ(CommandsFrom("AT+CPMS=\"ME\""), (QList<QByteArray>{"AT+CPMS=\"ME\"", "AT+CMGD=2"}));
    const auto stored = m_sim.WithModem([](SimulatedModem &m) { return m.StoredMessages(); });
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].index, 1);
    EXPECT_EQ(m_mailbox.CountResultsOfKind(gokDeleteCommand), 0) << "no result goes back for a delete";
}

// The engine takes a read's messages first and queues their deletes after
// storing them; a read may begin in between and list the same message
// again. The delete from that second listing comes after the first one
// freed the index, where the modem has put the next incoming message.
TEST_F(DeviceTraffic, DeleteFromAListingOlderThanTheLastDeleteSparesTheNewMessageAtItsIndex)
{
    // The same sender one second later: another message.
    QByteArray next = kDeliver;
    next.replace("20806291731408", "20806291731418");
    ASSERT_NE(next, kDeliver);
    m_settings.SetLoadInbox(true);
    m_sim.WithModem([&](SimulatedModem &m) { m.StoreMessage("SM", kDeliver, 1); });
    Ready();

    // Takes the messages of the next complete listing, as the engine does.
    auto nextListing = [&] {
        std::vector<std::unique_ptr<TVReceivedPDU_SMSInbox>> listed;
        if (!RunUntil([&] { return m_mailbox.CountResultsOfKind(gokReceivedSMS) > 0 &&
                                   m_device->GetProcess() == dpIdle; }))
            return listed;
        TVItemList_GSMObject results;
        m_mailbox.TakeAllResults(results);
        while (results.GetCount() > 0) {
            std::unique_ptr<TVGSMObject> object = results.Remove(0);
            if (object->GetKind() == gokReceivedSMS)
                listed.emplace_back(static_cast<TVReceivedPDU_SMSInbox *>(object.release()));
        }
        return listed;
    };
    // The delete the engine queues for a stored message.
    auto deleteAndWait = [&](const TVReceivedPDU_SMSInbox &stored) {
        auto remove = std::make_unique<TVGSMCommand_DeleteSmsOnMemory>();
        remove->SetMemoryType(stored.GetMemoryType());
        remove->SetMemoryIndex(stored.GetMemoryIndex());
        remove->SetReadPass(stored.GetReadPass());
        m_mailbox.AddRequest(std::move(remove));
        return RunUntil([&] { return m_mailbox.GetRequestCount() == 0 && m_mailbox.GetCurrentRequest() == nullptr &&
                                     m_device->GetProcess() == dpIdle; });
    };
    auto stored = [&] { return m_sim.WithModem([](SimulatedModem &m) { return m.StoredMessages(); }); };

    const auto first = nextListing();
    const auto second = nextListing();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->GetPDU(), kDeliver);
    EXPECT_EQ(second[0]->GetMemoryIndex(), first[0]->GetMemoryIndex());
    EXPECT_LT(first[0]->GetReadPass(), second[0]->GetReadPass());

    ASSERT_TRUE(deleteAndWait(*first[0]));
    ASSERT_TRUE(stored().isEmpty());
    const int index = m_sim.WithModem([&](SimulatedModem &m) { return m.StoreMessage("SM", next, 0); });
    ASSERT_EQ(index, first[0]->GetMemoryIndex()) << "the modem reuses the freed index";

    ASSERT_TRUE(deleteAndWait(*second[0]));
    ASSERT_EQ(stored().size(), 1) << "the new message was deleted unread";
    EXPECT_EQ(stored()[0].pdu, next);
    EXPECT_EQ(Commands().count(QByteArray("AT+CMGD=") + QByteArray::number(index)), 1);

    // Listed since, it is deleted once it is stored.
    const auto third = nextListing();
    ASSERT_EQ(third.size(), 1u);
    ASSERT_EQ(third[0]->GetPDU(), next);
    ASSERT_TRUE(deleteAndWait(*third[0]));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(DeviceTraffic, SlowModemInSmallChunksNeverTimesOut)
{
    m_sim.WithModem([&](SimulatedModem &m) { m.StoreMessage("ME", kDeliver, 1); });
    Ready();
    TakeEventCodes();
    // From here on an answer takes longer than the command time-out, but
    // every chunk of it comes well within it: the storage selection's 45
    // bytes arrive in 5-byte chunks 100 ms apart, 800 ms against 500 ms.
    TVGSMDevice::Timing slow = m_timing;
    slow.timeoutScale = 0.025;
    m_device->SetTiming(slow);
    m_sim.SetChunking(5, ms(100));
    auto remove = std::make_unique<TVGSMCommand_DeleteSmsOnMemory>();
    remove->SetMemoryType("ME");
    remove->SetMemoryIndex(1);
    m_mailbox.AddRequest(std::move(remove));
    ASSERT_TRUE(RunUntil([&] {
        return m_mailbox.GetCurrentRequest() == nullptr && m_mailbox.GetRequestCount() == 0 &&
               m_device->GetProcess() == dpIdle;
    }));
    EXPECT_TRUE(m_device->IsPortOpen());
    EXPECT_FALSE(TakeEventCodes().contains(404));
    EXPECT_EQ(CommandsFrom("AT+CPMS=\"ME\""), (QList<QByteArray>{"AT+CPMS=\"ME\"", "AT+CMGD=1"}));
    EXPECT_TRUE(m_sim.WithModem([](SimulatedModem &m) { return m.StoredMessages(); }).isEmpty());
}

TEST_F(DeviceTraffic, DeleteWhoseStorageSelectionFailsIsDropped)
{
    Ready();
    auto remove = std::make_unique<TVGSMCommand_DeleteSmsOnMemory>();
    remove->SetMemoryType("XX");
    remove->SetMemoryIndex(1);
    m_mailbox.AddRequest(std::move(remove));
    ASSERT_TRUE(RunUntil([&] { return Commands().contains("AT+CPMS=\"XX\"") && m_device->GetProcess() == dpIdle; }));
    RunFor(ms(100));
    EXPECT_FALSE(Commands().contains("AT+CMGD=1"));
    EXPECT_EQ(m_mailbox.GetCurrentRequest(), nullptr);
    EXPECT_TRUE(m_device->IsPortOpen());
}

TEST_F(DeviceTraffic, HangUpMidSendClosesAndKeepsTheRequestUnsent)
{
    Ready();
    TakeEventCodes();
    m_sim.WithModem([](SimulatedModem &m) { m.SetSubmitFault(1, {Kind::HangUp, 0, -1}); });
    m_mailbox.AddRequest(SendCommand("lost line"));
    ASSERT_TRUE(RunUntil([&] { return !m_device->IsPortOpen(); }));
    EXPECT_EQ(m_status.GetDeviceState(), dsClosed);
    EXPECT_EQ(m_status.GetEventCode(), 4000);
    QStringList messages;
    TVItemList_GSMObject results;
    const QList<int> events = TakeEventCodes(&results, &messages);
    EXPECT_TRUE(events.contains(403));
    ASSERT_TRUE(events.contains(4000));
    const QString lost = messages.at(events.indexOf(4000));
    EXPECT_TRUE(lost.contains(QStringLiteral("lost or hung up"))) << lost.toStdString();
    EXPECT_FALSE(lost.contains(QStringLiteral("ioctl"))) << "the system's text for the failed call says nothing";
    // The request in progress goes back to the engine unsent, so that its
    // attempt is logged and it is queued again.
    EXPECT_EQ(m_mailbox.GetCurrentRequest(), nullptr);
    const auto back = OfKind(results, gokSendCommand);
    ASSERT_EQ(back.size(), 1);
    const TGSMSOutboxRecipient *r = static_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(back[0])->GetRecipient();
    EXPECT_FALSE(r->IsSent());
    EXPECT_EQ(r->GetAttemptCount(), 0) << "the modem never answered: the message's tries are untouched";
    EXPECT_TRUE(r->GetLastFailure().contains(QStringLiteral("lost"))) << r->GetLastFailure().toStdString();
}

// A modem that holds the host back with XOFF: the write waits in short
// slices, goes out once the modem takes it again, and when the modem takes
// nothing for the command's whole time-out the command failed: the line is
// closed (event 404) and the send goes back unsent, never taken for a PDU on
// its way to the network.
struct HeldWrite {
    const char *name;
    bool heldAtPdu;    // XOFF right after the prompt; else before "AT+CMGS="
    bool released;     // XON once the device took the send (and, held at the
                       // PDU, once the modem's XOFF went); else never
};

void PrintTo(const HeldWrite &c, std::ostream *os) { *os << c.name; }

class DeviceHeldBack : public DeviceTraffic, public ::testing::WithParamInterface<HeldWrite> {};

TEST_P(DeviceHeldBack, WritesWhenReleasedAndFailsTheCommandWhenNot)
{
    const HeldWrite &c = GetParam();
    m_settings.GetCommPortSettings().GetFlowControl().SetFlowControlMode(2);  // XON/XOFF
    Ready();
    TakeEventCodes();
    if (c.heldAtPdu) {
        m_sim.WithModem([](SimulatedModem &m) { m.SetCommandFault("AT+CMGS=", {Kind::FlowStop, 0, 1}); });
    } else {
        m_sim.PushUnsolicited(QByteArray(1, SimulatedModem::kXoff));
        RunFor(ms(100));
    }
    m_mailbox.AddRequest(SendCommand("held back"));
    std::thread release;
    if (c.released) {
        // The modem's XOFF after the prompt goes out with its answer to
        // "AT+CMGS=": an XON pushed once that command arrived follows it.
        release = std::thread([this, heldAtPdu = c.heldAtPdu] {
            PollUntil([&] {
                if (m_mailbox.GetRequestCount() > 0)
                    return false;
                if (!heldAtPdu)
                    return true;
                const QList<QByteArray> received = m_sim.WithModem([](SimulatedModem &m) { return m.ReceivedCommands(); });
                return std::any_of(received.begin(), received.end(),
                                   [](const QByteArray &command) { return command.startsWith("AT+CMGS="); });
            }, ms(60000));
            m_sim.PushUnsolicited(QByteArray(1, SimulatedModem::kXon));
        });
    }
    bool awaitedAnswer = false;
    const bool ended = RunUntil([&] {
        awaitedAnswer = awaitedAnswer || m_device->IsAwaitingSubmitAnswer();
        return m_mailbox.CountResultsOfKind(gokSendCommand) == 1;
    });
    if (release.joinable())
        release.join();
    ASSERT_TRUE(ended);

    QStringList messages;
    TVItemList_GSMObject results;
    const QList<int> events = TakeEventCodes(&results, &messages);
    const auto back = OfKind(results, gokSendCommand);
    ASSERT_EQ(back.size(), 1);
    const TGSMSOutboxRecipient *r = static_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(back[0])->GetRecipient();
    if (c.released) {
        EXPECT_TRUE(r->IsSent());
        EXPECT_EQ(Submitted().size(), 1);
        EXPECT_TRUE(m_device->IsPortOpen());
        return;
    }
    EXPECT_FALSE(r->IsSent());
    EXPECT_EQ(Submitted().size(), 0) << "nothing reached the modem's PDU input";
    EXPECT_FALSE(awaitedAnswer) << "a PDU that did not leave is not on its way to the network";
    EXPECT_FALSE(m_device->IsPortOpen());
    EXPECT_EQ(m_status.GetHaltReason(), hrTimeout);
    ASSERT_TRUE(events.contains(404));
    EXPECT_TRUE(messages.at(events.indexOf(404)).contains(QStringLiteral("flow control held it back")))
        << messages.at(events.indexOf(404)).toStdString();
    if (!c.heldAtPdu) {
        EXPECT_FALSE(Commands().contains(QByteArray("AT+CMGS=17"))) << "the command never reached the modem";
    }
}

INSTANTIATE_TEST_SUITE_P(FlowControl, DeviceHeldBack,
                         ::testing::Values(HeldWrite{"CommandReleasedSoon", false, true},
                                           HeldWrite{"PduReleasedSoon", true, true},
                                           HeldWrite{"CommandHeldPastItsTimeOut", false, false},
                                           HeldWrite{"PduHeldPastItsTimeOut", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Every failure that closes the line in the middle of a send hands the send
// back unsent; a delete in progress is dropped (the next read lists the
// message again).
TEST_F(DeviceTraffic, LineClosedMidRequestEndsTheRequest)
{
    const struct {
        const char *name;
        bool send;
        SimulatedModem::Fault fault;
        int event;
        int tries;  // counted against the message's retries
    } cases[] = {
        {"send, modem never answers the PDU", true, {Kind::NoAnswer, 0, -1}, 404, 1},
        {"send, +CME ERROR to the PDU", true, {Kind::CmeError, 10, -1}, 4099, 1},
        {"send, line hangs up", true, {Kind::HangUp, 0, -1}, 4000, 0},
        {"delete, line hangs up", false, {Kind::HangUp, 0, -1}, 4000, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (m_device)
            m_device->ClosePort();
        m_sim.Stop();
        QString error;
        ASSERT_TRUE(m_sim.Start(&error)) << error.toStdString();
        m_settings.GetCommPortSettings().SetPortName(m_sim.SlavePath());
        Ready();
        TakeEventCodes();
        if (c.send) {
            // The modem keeps its record across lines: the fault is for the next PDU.
            m_sim.WithModem([&](SimulatedModem &m) { m.SetSubmitFault(m.SubmissionCount() + 1, c.fault); });
            m_mailbox.AddRequest(SendCommand("cut off"));
        } else {
            m_sim.WithModem([&](SimulatedModem &m) { m.SetCommandFault("AT+CMGD=", c.fault); });
            auto remove = std::make_unique<TVGSMCommand_DeleteSmsOnMemory>();
            remove->SetMemoryType("SM");
            remove->SetMemoryIndex(1);
            m_mailbox.AddRequest(std::move(remove));
        }
        ASSERT_TRUE(RunUntil([&] { return !m_device->IsPortOpen(); }));
        EXPECT_EQ(m_mailbox.GetCurrentRequest(), nullptr) << "nothing left in the slot";
        TVItemList_GSMObject others;
        EXPECT_TRUE(TakeEventCodes(&others).contains(c.event));
        const auto back = OfKind(others, gokSendCommand);
        ASSERT_EQ(back.size(), c.send ? 1 : 0);
        if (c.send) {
            const TGSMSOutboxRecipient *r =
                static_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(back[0])->GetRecipient();
            EXPECT_FALSE(r->IsSent());
            EXPECT_EQ(r->GetAttemptCount(), c.tries);
            EXPECT_FALSE(r->GetLastFailure().isEmpty());
        }
    }
}

TEST_F(DeviceTraffic, StrayPromptIsEndedWithCtrlZAndTheRequestReturnedUnsent)
{
    Ready();
    // The modem asks for the PDU a second time instead of answering it.
    m_sim.WithModem([](SimulatedModem &m) { m.SetSubmitFault(1, {Kind::Prompt, 0, -1}); });
    m_mailbox.AddRequest(SendCommand("interrupted"));
    const int handshakes = static_cast<int>(Commands().count("AT"));
    ASSERT_TRUE(RunUntil([&] { return m_mailbox.CountResultsOfKind(gokSendCommand) == 1; }));
    EXPECT_EQ(m_mailbox.GetCurrentRequest(), nullptr) << "nothing left behind in the slot";
    TVItemList_GSMObject results;
    m_mailbox.TakeAllResults(results);
    const auto *back = static_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(OfKind(results, gokSendCommand)[0]);
    EXPECT_FALSE(back->GetRecipient()->IsSent());
    // Ctrl-Z answered, the handshake starts again.
    ASSERT_TRUE(RunUntil([&] { return Commands().count("AT") > handshakes && m_status.GetDeviceState() == dsReady; }));
    EXPECT_TRUE(m_device->IsPortOpen());
}

TEST_F(DeviceTraffic, PropertyPassReadsSignalAndBattery)
{
    m_sim.WithModem([](SimulatedModem &m) {
        m.SetSignal(17);
        m.SetBattery(1, 55);
    });
    Ready();
    EXPECT_EQ(CommandsFrom("AT+CREG?").mid(1, 5),
              (QList<QByteArray>{"AT+CREG?", "AT+CGSN", "AT+COPS?", "AT+CSQ", "AT+CBC"}));
    EXPECT_EQ(m_status.GetSignalStrength(), 17);
    EXPECT_EQ(m_status.GetBatteryChargeLevel(), 55);
    EXPECT_EQ(m_status.GetPowerSourceType(), 1);
    EXPECT_TRUE(m_device->GetErrorMask() & (1 << dePropertiesDone));
}

// A storage of thousands of messages lists more than the receive buffer may
// hold (3,000 entries, some 300 KB): every entry is read, in every pass,
// and nothing overflows.
TEST_F(DeviceTraffic, AListingBiggerThanTheReceiveBufferIsReadWholeEveryPass)
{
    constexpr int kStored = 3000;
    m_settings.SetLoadInbox(true);
    m_sim.WithModem([&](SimulatedModem &m) {
        m.SetStorages({"SM"});
        for (int i = 0; i < kStored; ++i)
            m.StoreMessage("SM", kDeliver, 0);
    });
    Ready();
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(RunUntil([&] { return m_mailbox.CountResultsOfKind(gokReceivedSMS) >= kStored &&
                                          m_device->GetProcess() == dpIdle; },
                             ms(120000)))
            << m_mailbox.CountResultsOfKind(gokReceivedSMS) << " of " << kStored << " read";
        TVItemList_GSMObject others;
        const QList<int> codes = TakeEventCodes(&others);
        EXPECT_FALSE(codes.contains(4001)) << "the receive buffer overflowed";
        const auto received = OfKind(others, gokReceivedSMS);
        ASSERT_EQ(received.size(), kStored);
        std::set<int> indexes;
        for (const TVGSMObject *object : received) {
            const auto *pdu = static_cast<const TVReceivedPDU_SMSInbox *>(object);
            EXPECT_EQ(pdu->GetPDU(), kDeliver);
            indexes.insert(pdu->GetMemoryIndex());
        }
        EXPECT_EQ(indexes.size(), size_t(kStored));
        EXPECT_EQ(*indexes.begin(), 1);
        EXPECT_EQ(*indexes.rbegin(), kStored);
        EXPECT_LE(m_device->GetReceivedText().size(), TVGSMDevice::kReceiveBufferLimit);
    }
    EXPECT_TRUE(m_device->IsPortOpen());
}

TEST_F(DeviceTraffic, OverflowingTheReceiveBufferIsALoggedErrorNotGrowth)
{
    Ready();
    TakeEventCodes();
    m_sim.PushUnsolicited(QByteArray(TVGSMDevice::kReceiveBufferLimit + 4096, 'x'));
    ASSERT_TRUE(RunUntil([&] { return TakeEventCodes().contains(4001); }));
    EXPECT_LE(m_device->GetReceivedText().size(), TVGSMDevice::kReceiveBufferLimit);
}

}  // namespace
