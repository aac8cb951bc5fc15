/*
 * Builds the text of each AT command a device sends and reads the modem's reply to it.
 * SelectCommand turns a command id, plus parameters set beforehand such as the PIN, PDU,
 * indication string or memory index, into the line to send, its success and error texts and its
 * timeout. AppendReply strips the echo and classifies the reply through AtReply; on success
 * ParseValues stores what AtValues reads into members. Reset returns these fields to their
 * defaults, and unsolicited text and message lists go through AtUnsolicited into received-PDU
 * objects.
 */
#include "engine/modem/atcommandset.h"

#include "core/pdu/pdu_type.h"
#include "core/mailbox/receivedpdu.h"
#include "engine/modem/atreply.h"
#include "engine/modem/atunsolicited.h"
#include "engine/modem/indicationchooser.h"

namespace {
const QByteArray kCr = "\r";
// Ctrl-Z, not CR, ends the PDU text sent after the AT+CMGS= prompt.
constexpr char kCtrlZ = 0x1A;
}  // namespace

TVATCommandSet::TVATCommandSet() = default;

void TVATCommandSet::Reset()
{
    m_commandId = cmdNone;
    m_commandText.clear();
    // SelectCommand replaces these defaults only for the PIN query and AT+CMGS=; every other
    // command waits for "OK" or "ERROR" followed by CR.
    m_successText = "OK\r";
    m_errorText = "ERROR\r";
    m_timeoutMs = kDefaultTimeoutMs;
    m_replyText.clear();
    m_replyStatus = rsNone;
    // -1 marks no value yet for the error codes, network status and battery, while the signal
    // starts at 0 and the message reference at "00".
    m_cmeError = -1;
    m_cmsError = -1;
    m_parseError = AtValues::Error::None;
    m_networkStatus = -1;
    m_operatorName.clear();
    m_smsMemoryList.clear();
    m_phonebookMemoryList.clear();
    // The service centre survives Reset: it is read once in the handshake.
    m_imsi.clear();
    m_imei.clear();
    m_manufacturer.clear();
    m_model.clear();
    m_batteryChargeLevel = -1;
    m_batteryStatus = -1;
    m_signal = 0;
    m_messageRef = "00";
    m_phonebookRange = "1";
    m_newMessageIndication.clear();
    m_tpduLength = 0;
    m_pdu.clear();
    m_memoryIndex = 1;
    m_smsMemory.clear();
    m_phonebookMemory.clear();
    m_pin.clear();
    m_functionalityMode.clear();
}

void TVATCommandSet::SelectCommand(int id)
{
    // The text is built from parameter members (m_pin, m_tpduLength, m_pdu, m_smsMemory,
    // m_memoryIndex and others), so they must be set before this call.
    m_commandId = static_cast<ATCommandId>(id);
    switch (id) {
    case cmdAT: m_commandText = "AT" + kCr; break;
    case cmdEchoOn: m_commandText = "ATE1" + kCr; break;
    case cmdPINQuery:
        // The PIN query ends on "READY" or "SIM PIN" instead of OK, so its status tells whether a
        // PIN must be entered.
        m_commandText = "AT+CPIN?" + kCr;
        m_successText = "READY";
        m_errorText = "SIM PIN";
        break;
    case cmdPINEnter: m_commandText = "AT+CPIN=\"" + m_pin + "\"" + kCr; break;
    case cmdPDUMode: m_commandText = "AT+CMGF=0" + kCr; break;
    case cmdListTest: m_commandText = "AT+CMGL=?" + kCr; break;
    case cmdPhonebookStorageTest: m_commandText = "AT+CPBS=?" + kCr; break;
    case cmdMessageStorageTest: m_commandText = "AT+CPMS=?" + kCr; break;
    case cmdIndicationTest: m_commandText = "AT+CNMI=?" + kCr; break;
    case cmdIndicationSet: m_commandText = "AT+CNMI=" + m_newMessageIndication + kCr; break;
    case cmdModel: m_commandText = "AT+CGMM" + kCr; break;
    case cmdManufacturer: m_commandText = "AT+CGMI" + kCr; break;
    case cmdIMEI: m_commandText = "AT+CGSN" + kCr; break;
    case cmdIMSI: m_commandText = "AT+CIMI" + kCr; break;
    case cmdBattery: m_commandText = "AT+CBC" + kCr; break;
    case cmdSignal: m_commandText = "AT+CSQ" + kCr; break;
    case cmdRegistration: m_commandText = "AT+CREG?" + kCr; break;
    case cmdOperator: m_commandText = "AT+COPS?" + kCr; break;
    case cmdSendLength:
        // A TPDU length of 23 gives "AT+CMGS=23" and CR. The command completes at the ">" prompt,
        // after which cmdSendPDU sends the PDU itself.
        m_commandText = "AT+CMGS=" + QByteArray::number(m_tpduLength) + kCr;
        m_successText = ">";
        break;
    case cmdSendPDU:
        // The long timeout is used because the reply to the PDU comes only once the message has
        // been submitted.
        m_commandText = m_pdu + kCtrlZ;
        m_timeoutMs = kLongTimeoutMs;
        break;
    case cmdListUnread: m_commandText = "AT+CMGL=0" + kCr; break;
    case cmdListRead: m_commandText = "AT+CMGL=1" + kCr; break;
    case cmdMessageStorageSelect: m_commandText = "AT+CPMS=\"" + m_smsMemory + "\"" + kCr; break;
    case cmdPhonebookStorageSelect: m_commandText = "AT+CPBS=\"" + m_phonebookMemory + "\"" + kCr; break;
    case cmdCtrlZ: m_commandText = QByteArray(1, kCtrlZ); break;
    case cmdDelete: m_commandText = "AT+CMGD=" + QByteArray::number(m_memoryIndex) + kCr; break;
    case cmdPhonebookRead:
        m_commandText = "AT+CPBR=" + m_phonebookRange + kCr;
        m_timeoutMs = kLongTimeoutMs;
        break;
    case cmdPhonebookReadTest: m_commandText = "AT+CPBR=?" + kCr; break;
    case cmdExtraInit: break;  // the line text was set by the caller
    case cmdFunctionalityTest: m_commandText = "AT+CFUN=?" + kCr; break;
    case cmdFunctionalitySet: m_commandText = "AT+CFUN=" + m_functionalityMode + kCr; break;
    case cmdErrorCodesOn: m_commandText = "AT+CMEE=1" + kCr; break;
    case cmdCURCOff: m_commandText = "AT^CURC=0" + kCr; break;
    case cmdServiceCentre: m_commandText = "AT+CSCA?" + kCr; break;
    case cmdU2DIAGOff: m_commandText = "AT^U2DIAG=0" + kCr; break;
    default: break;
    }
}

void TVATCommandSet::AppendReply(const QByteArray &received)
{
    // Each call classifies the whole buffer received so far and passes in the previous status;
    // m_replyText holds only the latest echo-free text.
    m_replyText = AtReply::RemoveEcho(received, m_commandText);
    const AtReply::Classification c =
        AtReply::Classify(m_replyText, m_commandId, m_successText, m_errorText, m_replyStatus);
    m_replyStatus = c.status;
    if (c.cmsCode)
        m_cmsError = *c.cmsCode;
    if (c.cmeCode)
        m_cmeError = *c.cmeCode;
    // Values are parsed only on success. An error reply leaves the defaults in place, apart from
    // any CMS or CME code it carried.
    if (m_replyStatus == rsOK)
        ParseValues();
}

bool TVATCommandSet::IsReplyComplete(const QByteArray &received) const
{
    // Unlike AppendReply this changes no member and starts from rsNone, so it can be polled while
    // bytes still arrive.
    const QByteArray reply = AtReply::RemoveEcho(received, m_commandText);
    return AtReply::Classify(reply, m_commandId, m_successText, m_errorText, rsNone).status != rsNone;
}

namespace {

// Takes a parsed value when there is one; records why there was none.
template <class T, class U>
void Take(const AtValues::Parsed<T> &parsed, U &target, AtValues::Error &error)
{
    // The error is set even when a value is present, so m_parseError describes only the last
    // parsed reply. Without a value the target keeps its earlier content.
    error = parsed.error;
    if (parsed.value)
        target = *parsed.value;
}

}  // namespace

void TVATCommandSet::ParseValues()
{
    const QByteArray &r = m_replyText;
    const QByteArray &ok = m_successText;
    switch (m_commandId) {
    case cmdRegistration: Take(AtValues::Registration(r, ok), m_networkStatus, m_parseError); break;
    case cmdServiceCentre: Take(AtValues::ServiceCentre(r, ok), m_serviceCentre, m_parseError); break;
    case cmdOperator: Take(AtValues::OperatorName(r, ok), m_operatorName, m_parseError); break;
    case cmdMessageStorageTest: Take(AtValues::MessageStorages(r, ok), m_smsMemoryList, m_parseError); break;
    case cmdPhonebookStorageTest: Take(AtValues::PhonebookStorages(r, ok), m_phonebookMemoryList, m_parseError); break;
    case cmdModel: Take(AtValues::Identity(r, ok), m_model, m_parseError); break;
    case cmdManufacturer: Take(AtValues::Identity(r, ok), m_manufacturer, m_parseError); break;
    case cmdIMSI: Take(AtValues::Imsi(r, ok), m_imsi, m_parseError); break;
    case cmdIMEI: Take(AtValues::Imei(r, ok), m_imei, m_parseError); break;
    case cmdSignal: Take(AtValues::Signal(r, ok), m_signal, m_parseError); break;
    case cmdSendPDU: Take(AtValues::MessageReference(r, ok), m_messageRef, m_parseError); break;
    case cmdPhonebookReadTest: Take(AtValues::PhonebookRange(r, ok), m_phonebookRange, m_parseError); break;
    // Status and charge are taken separately, so a reply carrying only one leaves the other at its
    // earlier value, -1 after Reset.
    case cmdBattery: {
        const AtValues::Parsed<AtValues::Battery> battery = AtValues::BatteryState(r, ok);
        m_parseError = battery.error;
        if (battery.value && battery.value->status)
            m_batteryStatus = *battery.value->status;
        if (battery.value && battery.value->charge)
            m_batteryChargeLevel = *battery.value->charge;
        break;
    }
    default: break;
    }
}

QByteArray TVATCommandSet::ChooseNewMessageIndication(const QByteArray &answer, int attempt) const
{
    return ::ChooseNewMessageIndication(answer, attempt, m_commandText, m_successText);
}

void TVATCommandSet::RemoveRing(QByteArray &buffer) { AtUnsolicited::RemoveRing(buffer); }

bool TVATCommandSet::RemoveNewMessageIndications(QByteArray &buffer)
{
    return AtUnsolicited::RemoveNewMessageIndications(buffer);
}

bool TVATCommandSet::ParseUSSD(QByteArray &buffer) { return AtUnsolicited::RemoveUssd(buffer); }

bool TVATCommandSet::ParseStatusReports(QByteArray &buffer, TVItemList_GSMObject &list, const QString &deviceCode,
                                        const QString &imsi)
{
    // Each status report PDU taken out of the buffer becomes one inbox object carrying the device
    // code and IMSI. The call returns true when at least one was taken.
    const QList<QByteArray> pdus = AtUnsolicited::TakeStatusReports(buffer);
    for (const QByteArray &pdu : pdus) {
        auto report = std::make_unique<TVReceivedPDU_SMSInbox>();
        report->SetPDU(pdu);
        report->SetDeviceCode(deviceCode);
        report->SetIMSI(imsi);
        list.Add(std::move(report));
    }
    return !pdus.isEmpty();
}

void TVATCommandSet::ParseMessageList(const QByteArray &received, TVItemList_GSMObject &list, const QString &imei,
                                      const QString &imsi, const QString &deviceCode, const QString &storage) const
{
    // With no entries taken beforehand, only the list reply itself is parsed.
    ParseMessageList({}, received, list, imei, imsi, deviceCode, storage);
}

void TVATCommandSet::ParseMessageList(const QList<AtUnsolicited::ListedMessage> &taken, const QByteArray &received,
                                      TVItemList_GSMObject &list, const QString &imei, const QString &imsi,
                                      const QString &deviceCode, const QString &storage) const
{
    // Every listed entry goes to the engine, one it cannot read too: it is
    // kept there with its raw PDU and deleted here, where it would
    // otherwise be listed on every read and fill the storage.
    const auto add = [&](const AtUnsolicited::ListedMessage &entry) {
        auto message = std::make_unique<TVReceivedPDU_SMSInbox>();
        message->SetPDU(entry.pdu);
        message->SetMemoryType(storage);
        message->SetMemoryIndex(entry.index);
        message->SetDeviceCode(deviceCode);
        message->SetIMEI(imei);
        message->SetIMSI(imsi);
        list.Add(std::move(message));
    };
    // Entries taken earlier from the incoming stream come before those parsed from the list reply,
    // and both get the same storage, device code, IMEI and IMSI.
    for (const AtUnsolicited::ListedMessage &entry : taken)
        add(entry);
    for (const AtUnsolicited::ListedMessage &entry : AtUnsolicited::ParseMessageList(received, m_successText))
        add(entry);
}
