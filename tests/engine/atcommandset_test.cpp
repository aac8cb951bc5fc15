/*
 * Tests TVATCommandSet, the object that builds one AT command line and reads the modem's reply to
 * it. A table test selects each command after the same parameter setters and checks the command
 * text, the success and error reply texts and the timeout. Further tests check that cmdExtraInit
 * keeps a text set beforehand, what Reset clears and what it keeps, that a numbered +CMS ERROR
 * code outlives a later error line without a number, and that ParseStatusReports reads a +CDS
 * report whose service-centre field is missing.
 */
#include "engine/modem/atcommandset.h"

#include "core/mailbox/receivedpdu.h"
#include "core/pdu/pdu_type.h"

#include <gtest/gtest.h>

namespace {

// One expected row: the command id, the exact bytes sent, the reply texts taken as success and as
// error, and the timeout in milliseconds.
struct CommandRow {
    ATCommandId id;
    QByteArray text;
    QByteArray success;
    QByteArray error;
    int timeoutMs;
};

TEST(TVATCommandSet, SelectCommandWritesEachRowsTexts)
{
    const QByteArray cr = "\r";
    // Parameter values appear only in the commands that use them: 23 in AT+CMGS, 7 in AT+CMGD,
    // "ME" in AT+CPMS, the CNMI string in AT+CNMI. cmdSendPDU ends in \x1A instead of \r.
    // cmdPINQuery expects "READY" or "SIM PIN" with no \r, and cmdSendLength expects the ">"
    // prompt.
    const CommandRow rows[] = {
        {cmdAT, "AT\r", "OK\r", "ERROR\r", 20000},
        {cmdEchoOn, "ATE1\r", "OK\r", "ERROR\r", 20000},
        {cmdPINQuery, "AT+CPIN?\r", "READY", "SIM PIN", 20000},
        {cmdPDUMode, "AT+CMGF=0\r", "OK\r", "ERROR\r", 20000},
        {cmdListTest, "AT+CMGL=?\r", "OK\r", "ERROR\r", 20000},
        {cmdIndicationSet, "AT+CNMI=2,1,0,1,0\r", "OK\r", "ERROR\r", 20000},
        {cmdSendLength, "AT+CMGS=23\r", ">", "ERROR\r", 20000},
        {cmdSendPDU, "0011AA\x1A", "OK\r", "ERROR\r", 60000},
        {cmdListUnread, "AT+CMGL=0\r", "OK\r", "ERROR\r", 20000},
        {cmdListRead, "AT+CMGL=1\r", "OK\r", "ERROR\r", 20000},
        {cmdMessageStorageSelect, "AT+CPMS=\"ME\"\r", "OK\r", "ERROR\r", 20000},
        {cmdCtrlZ, "\x1A", "OK\r", "ERROR\r", 20000},
        {cmdDelete, "AT+CMGD=7\r", "OK\r", "ERROR\r", 20000},
        {cmdPhonebookRead, "AT+CPBR=1\r", "OK\r", "ERROR\r", 60000},
        {cmdCURCOff, "AT^CURC=0\r", "OK\r", "ERROR\r", 20000},
        {cmdServiceCentre, "AT+CSCA?\r", "OK\r", "ERROR\r", 20000},
    };
    for (const CommandRow &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        // Each row gets a fresh, reset set with the same parameters, so nothing selected for one
        // row leaks into the next.
        TVATCommandSet set;
        set.Reset();
        set.SetNewMessageIndication("2,1,0,1,0");
        set.SetTPDULength(23);
        set.SetPDU("0011AA");
        set.SetSMSMemory("ME");
        set.SetMemoryIndex(7);
        set.SelectCommand(row.id);
        EXPECT_EQ(set.GetCommandId(), row.id);
        EXPECT_EQ(set.GetCommandText(), row.text);
        EXPECT_EQ(set.GetSuccessText(), row.success);
        EXPECT_EQ(set.GetErrorText(), row.error);
        EXPECT_EQ(set.GetTimeout(), row.timeoutMs);
    }
}

TEST(TVATCommandSet, ExtraInitKeepsTheLineTextAndResetRestoresDefaults)
{
    TVATCommandSet set;
    set.Reset();
    set.SetCommandText("AT+CSCS=\"GSM\"\r");
    set.SelectCommand(cmdExtraInit);
    EXPECT_EQ(set.GetCommandText(), "AT+CSCS=\"GSM\"\r");

    // The replies fill in a service centre and a network status, so Reset has values to clear; the
    // assertion keeps the later -1 check from passing vacuously.
    set.SelectCommand(cmdServiceCentre);
    set.AppendReply("\r\n+CSCA: \"+358405202000\",145\r\n\r\nOK\r\n");
    set.SelectCommand(cmdRegistration);
    set.AppendReply("\r\n+CREG: 0,1\r\n\r\nOK\r\n");
    ASSERT_EQ(set.GetNetworkStatus(), 1);
    set.Reset();
    EXPECT_EQ(set.GetCommandId(), cmdNone);
    EXPECT_EQ(set.GetReplyStatus(), rsNone);
    EXPECT_EQ(set.GetNetworkStatus(), -1);
    EXPECT_EQ(set.GetCMSError(), -1);
    EXPECT_EQ(set.GetMessageRef(), "00");
    EXPECT_EQ(set.GetMemoryIndex(), 1);
    EXPECT_EQ(set.GetServiceCentre(), "+358405202000") << "the service centre survives Reset";
}

TEST(TVATCommandSet, ErrorCodeSurvivesAReplyWithoutANumber)
{
    TVATCommandSet set;
    set.Reset();
    set.SelectCommand(cmdSendPDU);
    set.AppendReply("\r\n+CMS ERROR: 330\r\n");
    ASSERT_EQ(set.GetCMSError(), 330);
    // Setting the status back to rsNone lets the second error line be classified again instead of
    // being ignored behind a closed reply.
    set.SetReplyStatus(rsNone);
    set.AppendReply("\r\n+CMS ERROR: busy\r\n");
    EXPECT_EQ(set.GetReplyStatus(), rsCMSError);
    EXPECT_EQ(set.GetCMSError(), 330);
}

// A report routed without its service-centre field reaches the store as a
// status report, not as an undecodable entry.
TEST(TVATCommandSet, StatusReportWithoutServiceCentreIsReadAsAReport)
{
    const QByteArray tpdu = "06D60B911326880736F4111011719551401110117195714000";
    // This guard makes the test meaningful: it only passes if ParseStatusReports notices the
    // missing centre field rather than reading the TPDU as it stands.
    ASSERT_NE(TVSMSTools::GetPDUType(tpdu), 7) << "read as it came, the first octet would be taken for the centre";
    // The TPDU is wrapped as an unsolicited +CDS header line with a length of 25, followed by the
    // TPDU on its own line.
    QByteArray buffer = "\r\n+CDS: 25\r\n" + tpdu + "\r\n";
    TVItemList_GSMObject list;
    ASSERT_TRUE(TVATCommandSet::ParseStatusReports(buffer, list, "GSM1", "244912345678901"));
    ASSERT_EQ(list.GetCount(), 1);
    // The entry must be a TVReceivedPDU_SMSInbox, and its stored PDU must now read as type 7.
    const auto *report = dynamic_cast<const TVReceivedPDU_SMSInbox *>(list.GetItem(0));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(TVSMSTools::GetPDUType(report->GetPDU()), 7);
}

}  // namespace
