/*
 * Drives SimulatedModem directly by feeding it bytes and comparing what it answers, with no
 * pseudo-terminal between. Each test builds its own modem, so the echo setting, the message
 * stores, the submission count and the fault table start fresh every time. Feed takes any slice of
 * input and returns the bytes produced plus a hang-up flag. Echo is on by default, so tests that
 * compare bare replies first call SetEcho(false) or send ATE0.
 */
#include "tools/simulatedmodem.h"

#include "core/messages/gsms_outbox_recipient.h"

#include <gtest/gtest.h>

namespace {

// SMS-DELIVER from +358401234567, "Hi", GSM 7-bit, no SMSC stored.
const QByteArray kDeliverPdu = "0004 0C91538504214365 0000 22101241000000 02C834";

// Removes the spaces that group the PDU fields in the literals, for example turning kDeliverPdu
// into 44 hex digits.
QByteArray Compact(QByteArray text) { return text.replace(' ', ""); }

// The command is given without its terminator; the test appends "\r" and expects the echo before
// the reply.
struct DialogueCase {
    const char *name;
    const char *command;
    const char *reply;  // what follows the echo
};

// Answers as TS 27.005/27.007 and the gateway's transcripts give them.
const DialogueCase kDialogue[] = {
    {"Attention", "AT", "\r\nOK\r\n"},
    {"Model", "AT+CGMM", "\r\nSIM900\r\n\r\nOK\r\n"},
    {"Manufacturer", "AT+CGMI", "\r\nSIMCOM_Ltd\r\n\r\nOK\r\n"},
    {"PinReady", "AT+CPIN?", "\r\n+CPIN: READY\r\n\r\nOK\r\n"},
    {"ListTest", "AT+CMGL=?", "\r\n+CMGL: (0-4)\r\n\r\nOK\r\n"},
    {"StorageTest", "AT+CPMS=?", "\r\n+CPMS: (\"SM\",\"ME\"),(\"SM\",\"ME\"),(\"SM\",\"ME\")\r\n\r\nOK\r\n"},
    {"PhonebookTest", "AT+CPBS=?", "\r\n+CPBS: (\"SM\",\"ME\",\"ON\")\r\n\r\nOK\r\n"},
    {"IndicationTest", "AT+CNMI=?", "\r\n+CNMI: (0-2),(0-3),(0,2,3),(0-2),(0,1)\r\n\r\nOK\r\n"},
    {"IndicationSet", "AT+CNMI=2,1,0,1,0", "\r\nOK\r\n"},
    {"Operator", "AT+COPS?", "\r\n+COPS: 0,0,\"Sim Operator\"\r\n\r\nOK\r\n"},
    {"Imei", "AT+CGSN", "\r\n356938035643809\r\n\r\nOK\r\n"},
    {"ServiceCentre", "AT+CSCA?", "\r\n+CSCA: \"+358405202000\",145\r\n\r\nOK\r\n"},
    {"CurcOff", "AT^CURC=0", "\r\nOK\r\n"},
    {"Imsi", "AT+CIMI", "\r\n244912345678901\r\n\r\nOK\r\n"},
    {"Registration", "AT+CREG?", "\r\n+CREG: 0,1\r\n\r\nOK\r\n"},
    {"Signal", "AT+CSQ", "\r\n+CSQ: 21,99\r\n\r\nOK\r\n"},
    {"Battery", "AT+CBC", "\r\n+CBC: 0,87\r\n\r\nOK\r\n"},
    {"SelectStorage", "AT+CPMS=\"ME\"", "\r\n+CPMS: 0,30,0,30,0,30\r\n\r\nOK\r\n"},
    {"UnknownStorage", "AT+CPMS=\"XX\"", "\r\n+CMS ERROR: 302\r\n"},
    {"DeleteMissing", "AT+CMGD=9", "\r\n+CMS ERROR: 321\r\n"},
    {"Unknown", "AT+FOO", "\r\nERROR\r\n"},
};

TEST(SimulatedModem, AnswersEachCommandAfterItsEcho)
{
    // A fresh modem for each case keeps one command's effects out of the next.
    for (const DialogueCase &c : kDialogue) {
        SCOPED_TRACE(c.name);
        SimulatedModem modem;
        const SimulatedModem::Output out = modem.Feed(QByteArray(c.command) + "\r");
        EXPECT_EQ(out.bytes, QByteArray(c.command) + "\r" + c.reply);
        EXPECT_FALSE(out.hangUp);
        // ReceivedCommands holds the command without its "\r".
        EXPECT_EQ(modem.ReceivedCommands(), QList<QByteArray>{c.command});
    }
}

TEST(SimulatedModem, EchoOffAndCommandsSplitAcrossWrites)
{
    SimulatedModem modem;
    // The answer to ATE0 is still echoed; only later commands lose their echo.
    EXPECT_EQ(modem.Feed("ATE0\r").bytes, "ATE0\r\r\nOK\r\n");
    // An unterminated fragment produces nothing until its line ends; the "\n" after "\r" adds no
    // further output.
    EXPECT_TRUE(modem.Feed("AT+C").bytes.isEmpty());
    EXPECT_EQ(modem.Feed("SQ\r\n").bytes, "\r\n+CSQ: 21,99\r\n\r\nOK\r\n");
}

TEST(SimulatedModem, ListsMarksReadAndDeletes)
{
    SimulatedModem modem;
    modem.SetEcho(false);
    const QByteArray pdu = Compact(kDeliverPdu);
    // Indexes count per storage: SM gets 1 and then 2, while ME starts again at 1. A third
    // argument of 1 stores the message as already read, which is why it shows up under CMGL=1 and
    // not CMGL=0.
    EXPECT_EQ(modem.StoreMessage("SM", pdu), 1);
    EXPECT_EQ(modem.StoreMessage("SM", pdu, 1), 2);
    EXPECT_EQ(modem.StoreMessage("ME", pdu), 1);

    const QByteArray unread = modem.Feed("AT+CMGL=0\r").bytes;
    // The 21 is the TPDU length: 22 octets of PDU minus the leading 00 SMSC octet.
    EXPECT_EQ(unread, "\r\n+CMGL: 1,0,,21\r\n" + pdu + "\r\n\r\nOK\r\n");
    // The unread one was marked read by the listing.
    EXPECT_EQ(modem.Feed("AT+CMGL=0\r").bytes, "\r\nOK\r\n");
    EXPECT_EQ(modem.Feed("AT+CMGL=1\r").bytes,
              "\r\n+CMGL: 1,1,,21\r\n" + pdu + "\r\n+CMGL: 2,1,,21\r\n" + pdu + "\r\n\r\nOK\r\n");

    // Selecting ME reports one message used of 30; the delete that follows acts on ME, leaving the
    // two SM messages.
    EXPECT_EQ(modem.Feed("AT+CPMS=\"ME\"\r").bytes, "\r\n+CPMS: 1,30,1,30,1,30\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Feed("AT+CMGD=1\r").bytes, "\r\nOK\r\n");
    ASSERT_EQ(modem.StoredMessages().size(), 2);
    for (const auto &m : modem.StoredMessages())
        EXPECT_EQ(m.storage, "SM");
}

TEST(SimulatedModem, SubmitAfterPromptRecordsPduAndAnswersReference)
{
    SimulatedModem modem;
    modem.SetEcho(false);
    // SMS-SUBMIT to +358401234567, "Hi": 15 octets after the empty SMSC.
    const QByteArray pdu = "0001000C9153850421436500000" "2C834";
    // 32 hex digits make 16 octets; less the empty SMSC octet, that gives 15, matching AT+CMGS=15.
    EXPECT_EQ(modem.Feed("AT+CMGS=15\r").bytes, "\r\n> ");
    EXPECT_EQ(modem.Feed(pdu + "\x1A").bytes, "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Feed("AT+CMGS=14\r").bytes, "\r\n> ");
    // A refused submission is still recorded, with messageReference -1.
    EXPECT_EQ(modem.Feed(pdu + "\x1A").bytes, "\r\n+CMS ERROR: 304\r\n") << "length mismatch is refused";
    ASSERT_EQ(modem.Submissions().size(), 2);
    EXPECT_EQ(modem.Submissions()[0].pdu, pdu);
    EXPECT_EQ(modem.Submissions()[0].messageReference, 1);
    EXPECT_EQ(modem.Submissions()[1].messageReference, -1);
}

TEST(SimulatedModem, FaultSwitches)
{
    using Kind = SimulatedModem::FaultKind;
    SimulatedModem modem;
    modem.SetEcho(false);
    // A count of 2 gives exactly two faulted answers to AT+CNMI=, and the third answer is normal.
    modem.SetCommandFault("AT+CNMI=", {Kind::Error, 0, 2});
    modem.SetCommandFault("AT+CNMI=?", {Kind::CmeError, 100, -1});
    EXPECT_EQ(modem.Feed("AT+CNMI=?\r").bytes, "\r\n+CME ERROR: 100\r\n") << "longest prefix wins";
    EXPECT_EQ(modem.Feed("AT+CNMI=1,1\r").bytes, "\r\nERROR\r\n");
    EXPECT_EQ(modem.Feed("AT+CNMI=1,1\r").bytes, "\r\nERROR\r\n");
    EXPECT_EQ(modem.Feed("AT+CNMI=1,1\r").bytes, "\r\nOK\r\n") << "fault used up";

    // Targets the first submission this modem sees.
    modem.SetSubmitFault(1, {Kind::CmsError, 330, -1});
    modem.Feed("AT+CMGS=15\r");
    EXPECT_EQ(modem.Feed("0001000C91538504214365000002C834\x1A").bytes, "\r\n+CMS ERROR: 330\r\n");

    modem.SetCommandFault("AT+CSQ", {Kind::Prompt, 0, 1});
    EXPECT_EQ(modem.Feed("AT+CSQ\r").bytes, "\r\n> ");
    // The bare Ctrl-Z is taken as an empty PDU and refused with 304, like any length mismatch.
    EXPECT_EQ(modem.Feed("\x1A").bytes, "\r\n+CMS ERROR: 304\r\n") << "the stray prompt takes a PDU";

    modem.SetPinRequired(true);
    modem.SetRegistration(2);
    EXPECT_EQ(modem.Feed("AT+CPIN?\r").bytes, "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Feed("AT+CREG?\r").bytes, "\r\n+CREG: 0,2\r\n\r\nOK\r\n");

    modem.SetCommandFault("AT+CMGS=", {Kind::FlowStop, 0, 1});
    EXPECT_EQ(modem.Feed("AT+CMGS=15\r").bytes, QByteArray("\r\n> ") + SimulatedModem::kXoff)
        << "the prompt, then the host is told to hold its bytes";
    EXPECT_EQ(modem.Feed("0001000C91538504214365000002C834\x1A").bytes, "\r\n+CMGS: 1\r\n\r\nOK\r\n")
        << "what comes after XON is taken as usual";

    modem.SetCommandFault("AT+CGSN", {Kind::HangUp, 0, -1});
    EXPECT_TRUE(modem.Feed("AT+CGSN\r").hangUp);

    // Silent mode is checked last, since nothing is answered once it is on.
    modem.SetSilent(true);
    EXPECT_TRUE(modem.Feed("AT\r").bytes.isEmpty());
}

// A long message can be cut off at a chosen part, however many PDUs came
// before it: the fault counts that part's occurrences only.
TEST(SimulatedModem, PartFaultHitsTheChosenOccurrenceOfThePart)
{
    using Kind = SimulatedModem::FaultKind;
    TGSMSOutboxRecipient message;
    message.SetMobileNumber(QStringLiteral("+358401234567"));
    message.SetCharEncoding(0);
    // With encoding 0, 300 characters split into two PDUs.
    message.SetMessage(QString(300, QLatin1Char('p')));
    ASSERT_EQ(message.GetPartCount(), 2);
    SimulatedModem modem;
    modem.SetEcho(false);
    // Trace: submit(0) is submission 1 and answers reference 1. The first submit(1) is submission
    // 2, hit by the submit fault (500). The next is part 2's second occurrence, so it hangs up.
    // The last gets reference 2, because only accepted PDUs take references.
    modem.SetPartFault(2, 2, {Kind::HangUp, 0, 1});
    modem.SetSubmitFault(2, {Kind::CmsError, 500, 1});

    // GetPartPDU counts parts from 0, while the fault calls count them from 1.
    const auto submit = [&](int part) {
        QByteArray pdu;
        int length = 0;
        EXPECT_TRUE(message.GetPartPDU(part, pdu, length));
        modem.Feed("AT+CMGS=" + QByteArray::number(length) + "\r");
        return modem.Feed(pdu + "\x1A");
    };
    EXPECT_EQ(submit(0).bytes, "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(submit(1).bytes, "\r\n+CMS ERROR: 500\r\n") << "part 2, first time: submission 2's fault";
    EXPECT_TRUE(submit(1).hangUp) << "part 2, second time";
    ASSERT_EQ(modem.Submissions().size(), 3);
    EXPECT_EQ(modem.Submissions()[2].messageReference, -1) << "never accepted";
    EXPECT_EQ(submit(1).bytes, "\r\n+CMGS: 2\r\n\r\nOK\r\n") << "each fault fires once";
}

TEST(SimulatedModem, UnsolicitedLinesComeBeforeTheNextEcho)
{
    SimulatedModem modem;
    modem.QueueBeforeNextEcho(SimulatedModem::RingLine());
    // The queued RING comes ahead of the echo, not after the reply.
    EXPECT_EQ(modem.Feed("AT\r").bytes, "\r\nRING\r\nAT\r\r\nOK\r\n");
    EXPECT_EQ(SimulatedModem::NewMessageIndication("SM", 3), "\r\n+CMTI: \"SM\",3\r\n");
    // The +CDS length leaves out the first octet: "0006" is two octets and reports 1.
    EXPECT_EQ(SimulatedModem::StatusReportIndication("0006"), "\r\n+CDS: 1\r\n0006\r\n");
}

}  // namespace
