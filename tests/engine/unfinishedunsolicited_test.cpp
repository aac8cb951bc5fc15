/*
 * Tests how unsolicited modem output cut across chunks survives the clearing of a reply.
 * AtUnsolicited::UnfinishedTail is checked on its own for what a cleared buffer keeps. A device on
 * the simulator is then fed chunks directly to see that a +CDS status report split around
 * ClearReply still arrives whole. Two further tests check that a kept header whose PDU never comes
 * does not eat the next reply, and that a piece kept past the time limit is dropped.
 */
#include "devicefixture.h"

#include "core/mailbox/receivedpdu.h"
#include "engine/modem/atunsolicited.h"

#include <thread>

namespace {

// SMS-STATUS-REPORT: delivered (TP-ST 0) to +31628870634.
const QByteArray kReport = "0006D60B911326880736F4111011719551401110117195714000";
// The header line that comes before the PDU line of the report.
const QByteArray kHeader = "\r\n+CDS: 25\r\n";

struct TailCase {
    const char *name;
    QByteArray buffer;
    QByteArray tail;  // what a cleared buffer keeps
};

// Kept is only a piece at a line start that a later chunk can still finish: "\r\nOK\r\n\r\n+CD"
// keeps "+CD", which may grow into +CDS. An ordinary reply line, a lone "+", a header followed by
// an echo, a non-numeric length, a marker inside a line, or a piece over kMaxUnfinishedPiece keep
// nothing. A kept piece loses its leading CRLF.
TEST(AtUnsolicitedPiece, UnfinishedTailKeepsOnlyWhatALaterChunkCanComplete)
{
    const TailCase cases[] = {
        {"header without PDU", "\r\nOK\r\n" + kHeader, "+CDS: 25\r\n"},
        {"header and half a PDU", "\r\nOK\r\n" + kHeader + kReport.left(10), "+CDS: 25\r\n" + kReport.left(10)},
        {"header cut before its line end", "\r\nOK\r\n\r\n+CDS: 2", "+CDS: 2"},
        {"marker cut by the chunk", "\r\nOK\r\n\r\n+CD", "+CD"},
        {"indication without line end", "\r\nOK\r\n\r\n+CMTI: \"SM\",", "+CMTI: \"SM\","},
        {"plain final result", "\r\nOK\r\n", ""},
        {"unfinished reply line", "\r\n+CSQ: 21,9", ""},
        {"lone plus", "\r\nOK\r\n+", ""},
        {"header followed by an echo", kHeader + "AT+CSQ\r", ""},
        {"header with letters for a length", "\r\n+CDS: x", ""},
        {"marker inside a line", "\r\nX+CDS: 25\r\n", ""},
        {"piece longer than any report", "\r\n+CMTI: " + QByteArray(AtUnsolicited::kMaxUnfinishedPiece, 'a'), ""},
    };
    for (const TailCase &c : cases) {
        // Names the case in each failure, since every case runs in one test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AtUnsolicited::UnfinishedTail(c.buffer), c.tail);
    }
}

// The test body plays the device thread and hands chunks in itself, so the
// split around the cleared reply is exact whatever the machine's load.
class TVGSMDeviceUnfinishedUnsolicited : public DeviceOnSimulator {
protected:
    // Drains the device's event codes and keeps only the received PDUs. Calling it also empties
    // what earlier input left behind.
    QList<QByteArray> TakeReports()
    {
        TVItemList_GSMObject others;
        TakeEventCodes(&others);
        QList<QByteArray> pdus;
        for (int i = 0; i < others.GetCount(); ++i) {
            if (auto *pdu = dynamic_cast<TVReceivedPDU_SMSInbox *>(others.GetItem(i)))
                pdus << pdu->GetPDU();
        }
        return pdus;
    }
};

struct SplitCase {
    const char *name;
    QByteArray beforeClear;         // ends the reply, starts the report
    QList<QByteArray> afterClear;   // the rest, chunk by chunk
};

TEST_F(TVGSMDeviceUnfinishedUnsolicited, StatusReportSplitAcrossAClearedReplyIsDelivered)
{
    TVGSMDevice &device = Open();
    ASSERT_TRUE(device.IsPortOpen());
    const SplitCase cases[] = {
        {"between header and PDU", "\r\nOK\r\n" + kHeader, {kReport + "\r\n"}},
        {"inside the PDU", "\r\nOK\r\n" + kHeader + kReport.left(20), {kReport.mid(20) + "\r\n"}},
        {"inside the marker", "\r\nOK\r\n\r\n+CD", {"S: 25\r\n", kReport, "\r\n"}},
        {"before the PDU's LF", "\r\nOK\r\n" + kHeader + kReport + "\r", {"\n"}},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops reports from the previous case so only this case's input is counted.
        TakeReports();
        // The first chunk ends the reply and starts the report, so ClearReply must keep the
        // report's start.
        device.CommRxChar(c.beforeClear);
        device.ClearReply();
        device.SendCommand();  // the next command goes out before the PDU arrives
        for (const QByteArray &chunk : c.afterClear)
            device.CommRxChar(chunk);
        // Exactly one report, byte for byte the PDU, however the split fell.
        EXPECT_EQ(TakeReports(), QList<QByteArray>{kReport});
        EXPECT_FALSE(device.GetReceivedText().contains(kReport.left(20))) << "the PDU line did not stay behind";
        device.ClearReply();
        // After the report is delivered, nothing of it stays for the next clear.
        EXPECT_TRUE(device.GetReceivedText().isEmpty());
    }
}

TEST_F(TVGSMDeviceUnfinishedUnsolicited, HeaderWhosePduNeverComesDoesNotSwallowTheNextReply)
{
    TVGSMDevice &device = Open();
    ASSERT_TRUE(device.IsPortOpen());
    // The header is complete but its PDU has not arrived when the reply is cleared.
    device.CommRxChar("\r\nOK\r\n" + kHeader);
    device.ClearReply();
    ASSERT_EQ(device.GetReceivedText(), "+CDS: 25\r\n");
    // The echo and answer of the next command instead of the PDU line.
    const QByteArray reply = "AT+CSQ\r\r\n+CSQ: 21,99\r\n\r\nOK\r\n";
    device.CommRxChar(reply);
    // The echo shows the kept header had no PDU after it, so the received text is exactly the new
    // reply, with the header gone.
    EXPECT_EQ(device.GetReceivedText(), reply);
    EXPECT_TRUE(TakeReports().isEmpty());
}

TEST_F(TVGSMDeviceUnfinishedUnsolicited, PieceStillUnfinishedPastTheLimitIsDropped)
{
    // A 50 ms limit, so the 120 ms sleep below passes it.
    m_timing.unfinishedPieceLimit = ms(50);
    TVGSMDevice &device = Open();
    ASSERT_TRUE(device.IsPortOpen());
    device.CommRxChar("\r\nOK\r\n" + kHeader);
    device.ClearReply();
    ASSERT_EQ(device.GetReceivedText(), "+CDS: 25\r\n");
    std::this_thread::sleep_for(ms(120));
    // The kept header is older than the limit, so this clear drops it.
    device.ClearReply();
    EXPECT_TRUE(device.GetReceivedText().isEmpty());
    // A fresh piece after that is kept again.
    device.CommRxChar(kHeader);
    device.ClearReply();
    EXPECT_EQ(device.GetReceivedText(), "+CDS: 25\r\n");
}

}  // namespace
