/*
 * Tests for TVUtil::GetEventText, which maps an event code to its fixed log text. One test
 * compares sample codes from each range against exact expected strings, spelling and doubled
 * spaces included. One checks that empty slots, negative codes and codes beyond the table give
 * empty text. The last counts how many codes have a text.
 */
#include "core/util.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

// Samples across every range, the misspellings included: they are the texts
// users find in their log files.
TEST(EventCodes, TextsAreCopiedExactly)
{
    const struct {
        EventCode code;
        const char *text;
    } cases[] = {
        {1, "GUI Application Executed"},
        {6, "GUI Application Stopping Corvane"},
        {104, "Service Stopped"},
        {208, "Corvane Disconnected to database"},
        {306, "TCP Service Paused"},
        {405, "Device Disconnected failed to open COM port"},
        {410, "AT Command received"},
        {1000, "Corvane Stopped Unexpectedly"},
        {1301, "TCP Service Can not start"},
        {1450, "Invalid Port"},
        {1451, "Invalid Password"},
        {2002, "Invalid Right for Database Operation"},
        {2008, "Error Inserrt or Update because duplicate Primary Key"},
        {2010, "Error Inserrt or Update because Invalid Value Constraint"},
        {2014, "Error Unique Constraint"},
        {2110, "Table 'CONTACTGROUP' record updated"},
        {2160, "Table 'CONTACTGROUPMEMBER' record updated"},
        {2204, "Error Query For Sending SMS. Joined Table "
               "'OUTBOXMASTER','OUTBOXLOG','OUTBOXRECIPIENT','PHONEBOOK','CONTACTGROUP','CONTACTGROUPMEMBER'"},
        {2300, "Error Insert Table 'OUTBOXLOG'"},
        {2301, "Error Insert Table 'OUTBOXLOG'"},
        {2353, "Error Update Table 'PHONEBOOK'"},
        {2410, "Table 'INBOX' record updated"},
        {2460, "Table 'SMSSERVICE' record updated"},
        {2503, "Error Update Table Group : 'TASK','TASKDEVICEFILTER','TASKRECIPIENTLIST','TASKSENDERFILTER'"},
        {4051, "Device is not support  Read SMS in PDU Mode"},
        {4058, "GSM Device Busy"},
        {4099, "CME Error"},
        {4101, "SIM PIN/PUK Locked (please remove the PIN/PUK lock)."},
        {4103, "SIM PUK Locked (please remove the SIM PUK lock)."},
        {4200, "SIM Card Errror"},
        {4201, "Cannot registered to network"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Compared as std::string so a mismatch prints both texts in full, byte for byte.
        EXPECT_EQ(TVUtil::GetEventText(c.code).toStdString(), c.text);
    }
}

TEST(EventCodes, EmptySlotsAndCodesOutsideTheTable)
{
    // These cover unused slots inside ranges, zero, the table end, negatives and a very large
    // code; each must return empty and never read outside the table.
    for (EventCode code : {0, 7, 205, 1452, 2015, 2104, 2253, 4300, 4999, 5000, -1, 1 << 30}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(TVUtil::GetEventText(code).isEmpty());
    }
}

TEST(EventCodes, TableHoldsOneHundredTenTexts)
{
    int withText = 0;
    // Scanning ten codes past each end also checks that the bounds are handled without error.
    for (EventCode code = -10; code < kEventCodeSlots + 10; ++code) {
        if (!TVUtil::GetEventText(code).isEmpty())
            ++withText;
    }
    // The count detects a text added or lost anywhere, not just at the sampled codes.
    EXPECT_EQ(withText, 110);
}

} // namespace
