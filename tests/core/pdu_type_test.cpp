/*
 * Checks GetPDUType, which classes a listed PDU as a deliver (0), a status report (7) or unusable
 * (−1). Letter case, a missing service centre and a trailing line end leave the class unchanged. A
 * stored SMS-SUBMIT is counted as a report, while a PDU that is cut short, not hex, of odd length
 * or empty, or has a discharge time with month 13, gives −1.
 */
#include "core/pdu/pdu_type.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

// Service centre +49 171 234 567, the same on every sample.
constexpr char kSmsc[] = "07919471214365F7";

// Fixed fields with the reference and the discharge time spliced in, so rows differ only in those
// two.
QByteArray StatusReport(const char *messageReference, const char *dischargeTime)
{
    // first octet 06 (MTI 2), TP-MR, recipient +49 170 123 45 67,
    // TP-SCTS 2025-03-12 14:50:04, TP-DT, TP-ST 00.
    return QByteArray(kSmsc) + "06" + messageReference + "0C91947110325476" + "52302141054080" + dischargeTime
           + "00";
}

TEST(TVSMSTools, SortsListedPdus)
{
    const struct {
        const char *name;
        QByteArray pdu;
        int type;
    } cases[] = {
        {"sms-deliver", "07919471214365F7040C9194711032547600005230214105408002C834", 0},
        {"sms-deliver without service centre", "00040C9194711032547600005230214105408002C834", 0},
        {"sms-deliver in lower case", "07919471214365f7040c9194711032547600005230214105408002c834", 0},
        {"sms-deliver with the line end of the listing", "07919471214365F7040C9194711032547600005230214105408002C834\r\n",
         0},
        {"status report", StatusReport("0C", "52302141055080"), 7},
        {"status report with reference FF", StatusReport("FF", "52302141055080"), 7},
        {"status report with a discharge time in month 13", StatusReport("FF", "52312141055080"), -1},
        {"status report cut before its status", StatusReport("0C", "52302141055080").chopped(2), -1},
        {"sms-submit left in storage counts as a report", "0011000B916407281553F80000AA0AE8329BFD4697D9EC37", 7},
        {"deliver cut before its user-data length", "07919471214365F7040C91947110325476000052302141054080", -1},
        {"service-centre length beyond the end", "0F9194", -1},
        {"not hex", "HELLO WORLD", -1},
        {"odd length", "07919471214365F7040", -1},
        {"empty", "", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row is checked under its name, so one failure names its case and the rest still
        // run.
        EXPECT_EQ(TVSMSTools::GetPDUType(c.pdu), c.type);
    }
}

} // namespace
