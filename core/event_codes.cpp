#include "core/event_codes.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

struct EventTextEntry {
    EventCode code;
    std::string_view text;
};

// Sorted by code. Copied verbatim, spelling included: users search their log
// files for these exact texts.
constexpr EventTextEntry kEventTexts[] = {
    {1, "GUI Application Executed"},
    {2, "GUI Application Closed"},
    {3, "GUI Application Connecting Database"},
    {4, "GUI Application Disconnecting Database"},
    {5, "GUI Application Starting Corvane"},
    {6, "GUI Application Stopping Corvane"},
    {101, "Service Starting"},
    {102, "Service Started"},
    {103, "Service Stopping"},
    {104, "Service Stopped"},
    {201, "Corvane Starting"},
    {202, "Corvane Started"},
    {203, "Corvane Stopping"},
    {204, "Corvane Stopped"},
    {206, "Corvane Connecting to database"},
    {207, "Corvane Connected to database"},
    {208, "Corvane Disconnected to database"},
    {301, "TCP Service Starting"},
    {302, "TCP Service Started"},
    {303, "TCP Service Stopping"},
    {304, "TCP Service Stopped"},
    {305, "TCP Service Pausing"},
    {306, "TCP Service Paused"},
    {400, "Device Connecting"},
    {401, "Device Connected"},
    {402, "Device Disconnecting"},
    {403, "Device Disconnected"},
    {404, "Device Disconnected device not responding"},
    {405, "Device Disconnected failed to open COM port"},
    {410, "AT Command received"},
    {1000, "Corvane Stopped Unexpectedly"},
    {1301, "TCP Service Can not start"},
    {1302, "TCP Service Error Event"},
    {1450, "Invalid Port"},
    {1451, "Invalid Password"},
    {2000, "Unknown Database Error"},
    {2001, "Failed Connecting Database"},
    {2002, "Invalid Right for Database Operation"},
    {2003, "Error Open Table or Executing SQL Query Resulting Table"},
    {2004, "Error Insert Record"},
    {2005, "Error Delete Record"},
    {2006, "Error Update Record"},
    {2007, "Error Requery SQL Command"},
    {2008, "Error Inserrt or Update because duplicate Primary Key"},
    {2009, "Error Inserrt or Update because NULL Primary Key"},
    {2010, "Error Inserrt or Update because Invalid Value Constraint"},
    {2011, "Error Open Record From Table"},
    {2012, "Error Delete Record From Table"},
    {2013, "Error Executing SQL Query"},
    {2014, "Error Unique Constraint"},
    {2100, "Error Open Table 'CONTACTGROUP'"},
    {2101, "Error Insert Table 'CONTACTGROUP'"},
    {2102, "Error Delete Table 'CONTACTGROUP'"},
    {2103, "Error Update Table 'CONTACTGROUP'"},
    {2110, "Table 'CONTACTGROUP' record updated"},
    {2150, "Error Open Table 'CONTACTGROUPMEMBER'"},
    {2151, "Error Insert Table 'CONTACTGROUPMEMBER'"},
    {2152, "Error Delete Table 'CONTACTGROUPMEMBER'"},
    {2160, "Table 'CONTACTGROUPMEMBER' record updated"},
    {2200, "Error Open Table 'OUTBOXMASTER'"},
    {2201, "Error Insert Table 'OUTBOXMASTER'"},
    {2202, "Error Delete Table 'OUTBOXMASTER'"},
    {2203, "Error Update Table 'OUTBOXMASTER'"},
    {2204, "Error Query For Sending SMS. Joined Table "
           "'OUTBOXMASTER','OUTBOXLOG','OUTBOXRECIPIENT','PHONEBOOK','CONTACTGROUP','CONTACTGROUPMEMBER'"},
    {2210, "Table 'OUTBOXMASTER' record updated"},
    {2250, "Error Open Table 'OUTBOXRECIPIENT'"},
    {2251, "Error Insert Table 'OUTBOXRECIPIENT'"},
    {2252, "Error Delete Table 'OUTBOXRECIPIENT'"},
    {2260, "Table 'OUTBOXRECIPIENT' record updated"},
    {2300, "Error Insert Table 'OUTBOXLOG'"},
    {2301, "Error Insert Table 'OUTBOXLOG'"},
    {2302, "Error Delete Table 'OUTBOXLOG'"},
    {2303, "Error Update Table 'OUTBOXLOG'"},
    {2310, "Table 'OUTBOXLOG' record updated"},
    {2350, "Error Open Table 'PHONEBOOK'"},
    {2351, "Error Insert Table 'PHONEBOOK'"},
    {2352, "Error Delete Table 'PHONEBOOK'"},
    {2353, "Error Update Table 'PHONEBOOK'"},
    {2360, "Table 'PHONEBOOK' record updated"},
    {2400, "Error Open Table 'INBOX'"},
    {2401, "Error Insert Table 'INBOX'"},
    {2402, "Error Delete Table 'INBOX'"},
    {2403, "Error Update Table 'INBOX'"},
    {2410, "Table 'INBOX' record updated"},
    {2450, "Error Open Table 'SMSSERVICE'"},
    {2451, "Error Insert Table 'SMSSERVICE'"},
    {2452, "Error Delete Table 'SMSSERVICE'"},
    {2453, "Error Update Table 'SMSSERVICE'"},
    {2460, "Table 'SMSSERVICE' record updated"},
    {2500, "Error Open Table Group : 'TASK','TASKDEVICEFILTER','TASKRECIPIENTLIST','TASKSENDERFILTER'"},
    {2501, "Error Insert Table Group : 'TASK','TASKDEVICEFILTER','TASKRECIPIENTLIST','TASKSENDERFILTER'"},
    {2502, "Error Delete Table Group : 'TASK','TASKDEVICEFILTER','TASKRECIPIENTLIST','TASKSENDERFILTER'"},
    {2503, "Error Update Table Group : 'TASK','TASKDEVICEFILTER','TASKRECIPIENTLIST','TASKSENDERFILTER'"},
    {4000, "Device is not found"},
    {4001, "Device is not responding"},
    {4050, "Device is not support Send SMS in PDU Mode"},
    {4051, "Device is not support  Read SMS in PDU Mode"},
    {4052, "Device SMS Memory is not Detected"},
    {4053, "Device Phonebook Memory is not Detected"},
    {4054, "Device is not support SMS Status Report"},
    {4057, "SMS Service Centre is not set"},
    {4058, "GSM Device Busy"},
    {4098, "CMS Error"},
    {4099, "CME Error"},
    {4101, "SIM PIN/PUK Locked (please remove the PIN/PUK lock)."},
    {4102, "SIM PIN Locked (please remove the SIM PIN lock)."},
    {4103, "SIM PUK Locked (please remove the SIM PUK lock)."},
    {4151, "No Network"},
    {4200, "SIM Card Errror"},
    {4201, "Cannot registered to network"},
};

constexpr bool IsSortedAndInRange()
{
    for (std::size_t i = 0; i < std::size(kEventTexts); ++i) {
        if (kEventTexts[i].code < 0 || kEventTexts[i].code >= kEventCodeSlots)
            return false;
        if (i > 0 && kEventTexts[i - 1].code >= kEventTexts[i].code)
            return false;
    }
    return true;
}
static_assert(IsSortedAndInRange(), "event texts must be sorted by code, each code once, inside the slots");

} // namespace

QString EventCodeText(EventCode code)
{
    const auto *end = std::end(kEventTexts);
    const auto *found = std::lower_bound(std::begin(kEventTexts), end, code,
                                         [](const EventTextEntry &entry, EventCode c) { return entry.code < c; });
    if (found == end || found->code != code)
        return {};
    return QString::fromLatin1(found->text.data(), static_cast<qsizetype>(found->text.size()));
}
