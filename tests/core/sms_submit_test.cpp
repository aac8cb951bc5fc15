#include "core/sms.h"
#include "core/sms_submit.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

struct SubmitCase {
    const char *description;
    TSMSSubmitRequest request;
    const char *pdu;
    int tpLength;
};

TSMSSubmitRequest request7Bit(const QString &number, const QString &text)
{
    TSMSSubmitRequest r;
    r.number = number;
    r.text = text;
    r.coding = gcsDefault7Bit;
    r.validityPeriod = 169;
    return r;
}

// Golden pairs: what the message is, and the exact PDU it must give.
std::vector<SubmitCase> goldenCases()
{
    std::vector<SubmitCase> cases;
    cases.push_back({"7-bit Hi to +49 170 1234567, no SMSC, VP 169", request7Bit("+491701234567", "Hi"),
                     "0011000C919471103254760000A902C834", 16});
    {
        TSMSSubmitRequest r = request7Bit("+491701234567", "Hi");
        r.smsc = "+49171234567";
        cases.push_back({"same with SMSC +49 171 234567 (odd digit count)", r,
                         "07919471214365F711000C919471103254760000A902C834", 16});
    }
    {
        TSMSSubmitRequest r = request7Bit("0170123456", "Hi");
        cases.push_back({"national number gets type 81", r, "0011000A8110072143650000A902C834", 15});
    }
    {
        TSMSSubmitRequest r = request7Bit("12345", "Hi");
        cases.push_back({"odd digit count pads F in the last octet", r, "00110005812143F50000A902C834", 13});
    }
    {
        TSMSSubmitRequest r = request7Bit("+491701234567", "Hi");
        r.flash = true;
        cases.push_back({"flash 7-bit: DCS 10", r, "0011000C919471103254760010A902C834", 16});
    }
    {
        TSMSSubmitRequest r = request7Bit("+491701234567", "A");
        r.coding = gcs16bitUcs2;
        r.flash = true;
        cases.push_back({"flash UCS2: DCS 18", r, "0011000C919471103254760018A9020041", 16});
    }
    {
        TSMSSubmitRequest r;
        r.number = "+491701234567";
        r.coding = gcs8BitOctets;
        r.userData8bit = "00ff10";
        r.validityPeriod = 0;
        r.messageRef = "05";
        cases.push_back({"8-bit data, lower-case hex written upper, TP-MR 05, VP 0", r,
                         "0011050C91947110325476000400" "03" "00FF10", 17});
    }
    {
        TSMSSubmitRequest r = request7Bit("+491701234567", "Hi");
        r.statusRequest = true;
        r.userDataHeader = "0500032A0201";
        cases.push_back({"status request + header: first octet 71, text after 7 header septets", r,
                         "0071000C919471103254760000A909" "0500032A0201" "9069", 22});
    }
    {
        TSMSSubmitRequest r = request7Bit("+491701234567", "Hi");
        r.statusRequest = true;
        r.requestReply = true;
        r.userDataHeader = "0500032A0201";
        cases.push_back({"adding reply path: first octet F1", r,
                         "00F1000C919471103254760000A909" "0500032A0201" "9069", 22});
    }
    {
        TSMSSubmitRequest r = request7Bit("+491701234567", QString::fromUtf16(u"\u20AC"));
        cases.push_back({"euro sign is escape + 0x65, two septets", r, "0011000C919471103254760000A9029B32", 16});
    }
    return cases;
}

TEST(SmsSubmitGolden, EachDescribedMessageGivesItsPdu)
{
    for (const SubmitCase &c : goldenCases()) {
        SCOPED_TRACE(c.description);
        const TSMSSubmitResult result = BuildSmsSubmit(c.request);
        EXPECT_EQ(result.errorText, QString());
        EXPECT_EQ(result.pdu, QByteArray(c.pdu));
        EXPECT_EQ(result.tpLength, c.tpLength);
    }
}

} // namespace
