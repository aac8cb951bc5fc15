/*
 * Maps event codes to their log texts through a table fixed at compile time. The table is kept
 * sorted by code, and a static_assert checks that order and each code's range during the build.
 * EventCodeText then binary-searches the table, so a lookup over its 110 entries takes about seven
 * comparisons and nothing is built at start-up.
 */
#include "core/event_codes.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// Holds one row of the table: a code and its text. std::string_view lets the entries be constexpr
// while pointing at string literals. Those literals last for the whole program, so the view stays
// valid after a lookup returns.
struct EventTextEntry {
    EventCode code;
    std::string_view text;
};

// Sorted by code. Copied verbatim, spelling included: users search their log
// files for these exact texts.
constexpr EventTextEntry kEventTexts[] = {
    {kEventGuiExecuted, "GUI Application Executed"},
    {kEventGuiClosed, "GUI Application Closed"},
    {kEventGuiConnectingDatabase, "GUI Application Connecting Database"},
    {kEventGuiDisconnectingDatabase, "GUI Application Disconnecting Database"},
    {kEventGuiStartingEngine, "GUI Application Starting Corvane"},
    {kEventGuiStoppingEngine, "GUI Application Stopping Corvane"},
    {kEventServiceStarting, "Service Starting"},
    {kEventServiceStarted, "Service Started"},
    {kEventServiceStopping, "Service Stopping"},
    {kEventServiceStopped, "Service Stopped"},
    {kEventEngineStarting, "Corvane Starting"},
    {kEventEngineStarted, "Corvane Started"},
    {kEventEngineStopping, "Corvane Stopping"},
    {kEventEngineStopped, "Corvane Stopped"},
    {kEventEngineConnectingDatabase, "Corvane Connecting to database"},
    {kEventEngineConnectedDatabase, "Corvane Connected to database"},
    {kEventEngineDisconnectedDatabase, "Corvane Disconnected to database"},
    {kEventTcpStarting, "TCP Service Starting"},
    {kEventTcpStarted, "TCP Service Started"},
    {kEventTcpStopping, "TCP Service Stopping"},
    {kEventTcpStopped, "TCP Service Stopped"},
    {kEventTcpPausing, "TCP Service Pausing"},
    {kEventTcpPaused, "TCP Service Paused"},
    {kEventDeviceConnecting, "Device Connecting"},
    {kEventDeviceConnected, "Device Connected"},
    {kEventDeviceDisconnecting, "Device Disconnecting"},
    {kEventDeviceDisconnected, "Device Disconnected"},
    {kEventDeviceDisconnectedNotResponding, "Device Disconnected device not responding"},
    {kEventDeviceDisconnectedPortFailed, "Device Disconnected failed to open COM port"},
    {kEventATCommandReceived, "AT Command received"},
    {kEventEngineStoppedUnexpectedly, "Corvane Stopped Unexpectedly"},
    {kEventTcpCannotStart, "TCP Service Can not start"},
    {kEventTcpError, "TCP Service Error Event"},
    {kEventInvalidPort, "Invalid Port"},
    {kEventInvalidPassword, "Invalid Password"},
    {kEventDatabaseUnknownError, "Unknown Database Error"},
    {kEventDatabaseConnectFailed, "Failed Connecting Database"},
    {kEventDatabaseNoRight, "Invalid Right for Database Operation"},
    {kEventDatabaseOpenFailed, "Error Open Table or Executing SQL Query Resulting Table"},
    {kEventDatabaseInsertFailed, "Error Insert Record"},
    {kEventDatabaseDeleteFailed, "Error Delete Record"},
    {kEventDatabaseUpdateFailed, "Error Update Record"},
    {kEventDatabaseRequeryFailed, "Error Requery SQL Command"},
    {kEventDatabaseDuplicateKey, "Error Inserrt or Update because duplicate Primary Key"},
    {kEventDatabaseNullKey, "Error Inserrt or Update because NULL Primary Key"},
    {kEventDatabaseInvalidValue, "Error Inserrt or Update because Invalid Value Constraint"},
    {kEventDatabaseOpenRecordFailed, "Error Open Record From Table"},
    {kEventDatabaseDeleteRecordFailed, "Error Delete Record From Table"},
    {kEventDatabaseQueryFailed, "Error Executing SQL Query"},
    {kEventDatabaseUniqueConstraint, "Error Unique Constraint"},
    {kEventContactGroupOpenFailed, "Error Open Table 'CONTACTGROUP'"},
    {kEventContactGroupInsertFailed, "Error Insert Table 'CONTACTGROUP'"},
    {kEventContactGroupDeleteFailed, "Error Delete Table 'CONTACTGROUP'"},
    {kEventContactGroupUpdateFailed, "Error Update Table 'CONTACTGROUP'"},
    {kEventContactGroupRecordUpdated, "Table 'CONTACTGROUP' record updated"},
    {kEventContactGroupMemberOpenFailed, "Error Open Table 'CONTACTGROUPMEMBER'"},
    {kEventContactGroupMemberInsertFailed, "Error Insert Table 'CONTACTGROUPMEMBER'"},
    {kEventContactGroupMemberDeleteFailed, "Error Delete Table 'CONTACTGROUPMEMBER'"},
    {kEventContactGroupMemberRecordUpdated, "Table 'CONTACTGROUPMEMBER' record updated"},
    {kEventOutboxMasterOpenFailed, "Error Open Table 'OUTBOXMASTER'"},
    {kEventOutboxMasterInsertFailed, "Error Insert Table 'OUTBOXMASTER'"},
    {kEventOutboxMasterDeleteFailed, "Error Delete Table 'OUTBOXMASTER'"},
    {kEventOutboxMasterUpdateFailed, "Error Update Table 'OUTBOXMASTER'"},
    {kEventSendingQueryFailed, "Error Query For Sending SMS. Joined Table "
           "'OUTBOXMASTER','OUTBOXLOG','OUTBOXRECIPIENT','PHONEBOOK','CONTACTGROUP','CONTACTGROUPMEMBER'"},
    {kEventOutboxMasterRecordUpdated, "Table 'OUTBOXMASTER' record updated"},
    {kEventOutboxRecipientOpenFailed, "Error Open Table 'OUTBOXRECIPIENT'"},
    {kEventOutboxRecipientInsertFailed, "Error Insert Table 'OUTBOXRECIPIENT'"},
    {kEventOutboxRecipientDeleteFailed, "Error Delete Table 'OUTBOXRECIPIENT'"},
    {kEventOutboxRecipientRecordUpdated, "Table 'OUTBOXRECIPIENT' record updated"},
    {kEventOutboxLogOpenFailed, "Error Insert Table 'OUTBOXLOG'"},
    {kEventOutboxLogInsertFailed, "Error Insert Table 'OUTBOXLOG'"},
    {kEventOutboxLogDeleteFailed, "Error Delete Table 'OUTBOXLOG'"},
    {kEventOutboxLogUpdateFailed, "Error Update Table 'OUTBOXLOG'"},
    {kEventOutboxLogRecordUpdated, "Table 'OUTBOXLOG' record updated"},
    {kEventPhonebookOpenFailed, "Error Open Table 'PHONEBOOK'"},
    {kEventPhonebookInsertFailed, "Error Insert Table 'PHONEBOOK'"},
    {kEventPhonebookDeleteFailed, "Error Delete Table 'PHONEBOOK'"},
    {kEventPhonebookUpdateFailed, "Error Update Table 'PHONEBOOK'"},
    {kEventPhonebookRecordUpdated, "Table 'PHONEBOOK' record updated"},
    {kEventInboxOpenFailed, "Error Open Table 'INBOX'"},
    {kEventInboxInsertFailed, "Error Insert Table 'INBOX'"},
    {kEventInboxDeleteFailed, "Error Delete Table 'INBOX'"},
    {kEventInboxUpdateFailed, "Error Update Table 'INBOX'"},
    {kEventInboxRecordUpdated, "Table 'INBOX' record updated"},
    {kEventSmsServiceOpenFailed, "Error Open Table 'SMSSERVICE'"},
    {kEventSmsServiceInsertFailed, "Error Insert Table 'SMSSERVICE'"},
    {kEventSmsServiceDeleteFailed, "Error Delete Table 'SMSSERVICE'"},
    {kEventSmsServiceUpdateFailed, "Error Update Table 'SMSSERVICE'"},
    {kEventSmsServiceRecordUpdated, "Table 'SMSSERVICE' record updated"},
    {kEventTaskGroupOpenFailed, "Error Open Table Group : 'TASK','TASKDEVICEFILTER','TASKRECIPIENTLIST','TASKSENDERFILTER'"},
    {kEventTaskGroupInsertFailed, "Error Insert Table Group : 'TASK','TASKDEVICEFILTER','TASKRECIPIENTLIST','TASKSENDERFILTER'"},
    {kEventTaskGroupDeleteFailed, "Error Delete Table Group : 'TASK','TASKDEVICEFILTER','TASKRECIPIENTLIST','TASKSENDERFILTER'"},
    {kEventTaskGroupUpdateFailed, "Error Update Table Group : 'TASK','TASKDEVICEFILTER','TASKRECIPIENTLIST','TASKSENDERFILTER'"},
    {kEventDeviceNotFound, "Device is not found"},
    {kEventDeviceNotResponding, "Device is not responding"},
    {kEventNoPduSend, "Device is not support Send SMS in PDU Mode"},
    {kEventNoPduRead, "Device is not support  Read SMS in PDU Mode"},
    {kEventNoSmsMemory, "Device SMS Memory is not Detected"},
    {kEventNoPhonebookMemory, "Device Phonebook Memory is not Detected"},
    {kEventNoStatusReport, "Device is not support SMS Status Report"},
    {kEventNoServiceCentre, "SMS Service Centre is not set"},
    {kEventDeviceBusy, "GSM Device Busy"},
    {kEventCmsError, "CMS Error"},
    {kEventCmeError, "CME Error"},
    {kEventSimPinPukLocked, "SIM PIN/PUK Locked (please remove the PIN/PUK lock)."},
    {kEventSimPinLocked, "SIM PIN Locked (please remove the SIM PIN lock)."},
    {kEventSimPukLocked, "SIM PUK Locked (please remove the SIM PUK lock)."},
    {kEventNoNetwork, "No Network"},
    {kEventSimCardError, "SIM Card Errror"},
    {kEventNotRegistered, "Cannot registered to network"},
};

// Runs at compile time over every entry. Each code must lie in 0..kEventCodeSlots - 1 and be
// strictly greater than the code before it. The strict test also rejects a code listed twice: two
// entries for 2000 make the >= comparison true and the function false.
constexpr bool IsSortedAndInRange()
{
    for (std::size_t i = 0; i < std::size(kEventTexts); ++i) {
        // kEventCodeSlots bounds the codes that have a slot, so an entry outside 0..4999 fails
        // here.
        if (kEventTexts[i].code < 0 || kEventTexts[i].code >= kEventCodeSlots)
            return false;
        if (i > 0 && kEventTexts[i - 1].code >= kEventTexts[i].code)
            return false;
    }
    return true;
}
// An entry out of place stops the build. Otherwise lower_bound would silently miss codes, because
// a binary search over an unsorted table can step past an entry that is actually there.
static_assert(IsSortedAndInRange(), "event texts must be sorted by code, each code once, inside the slots");

} // namespace

// Returns an empty QString rather than an error for codes without a text, so callers can still log
// the bare number.
QString EventCodeText(EventCode code)
{
    const auto *end = std::end(kEventTexts);
    // lower_bound returns the first entry whose code is not less than the one asked for. For 205,
    // which has a name but no text, that is the entry for 206. Any code above 4201 runs to the
    // end, and any negative code lands on the entry for 1.
    const auto *found = std::lower_bound(std::begin(kEventTexts), end, code,
                                         [](const EventTextEntry &entry, EventCode c) { return entry.code < c; });
    // Both tests are needed. Reaching end catches codes above the last entry, and the code
    // comparison catches codes that fall into a gap, such as 205 landing on 206.
    if (found == end || found->code != code)
        return {};
    // The view's size is passed explicitly instead of relying on a terminating zero. fromLatin1
    // turns each byte into one character, so the plain ASCII texts come through unchanged.
    return QString::fromLatin1(found->text.data(), static_cast<qsizetype>(found->text.size()));
}
