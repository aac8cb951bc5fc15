#pragma once

#include "core/base.h"
#include "engine/modem/atcommandid.h"
#include "engine/modem/atunsolicited.h"
#include "engine/modem/atvalues.h"

#include "core/mailbox/gsmobject.h"

#include <QByteArray>
#include <QString>

// The one AT command a device is running: what to write, what counts as
// success or failure, how long the driver may wait, and the values parsed
// from its answer. It never touches the port and keeps no clock.
class TVATCommandSet : public TVBase {
public:
    static constexpr int kDefaultTimeoutMs = 20000;
    static constexpr int kLongTimeoutMs = 60000;

    TVATCommandSet();

    void Reset();
    void SelectCommand(int id);

    ATCommandId GetCommandId() const { return m_commandId; }
    const QByteArray &GetCommandText() const { return m_commandText; }
    void SetCommandText(const QByteArray &text) { m_commandText = text; }
    int GetTimeout() const { return m_timeoutMs; }
    void SetTimeout(int ms) { m_timeoutMs = ms; }
    const QByteArray &GetSuccessText() const { return m_successText; }
    void SetSuccessText(const QByteArray &text) { m_successText = text; }
    const QByteArray &GetErrorText() const { return m_errorText; }
    void SetErrorText(const QByteArray &text) { m_errorText = text; }

    // Takes the whole text received since the command was written (not an
    // increment), removes the echo and classifies; on success parses the
    // command's values.
    void AppendReply(const QByteArray &received);
    // Whether the text received since the command was written already holds
    // what AppendReply would take as the end of the answer (a final result,
    // an error or a prompt). Changes nothing.
    bool IsReplyComplete(const QByteArray &received) const;
    const QByteArray &GetReplyText() const { return m_replyText; }
    ATReplyStatus GetReplyStatus() const { return m_replyStatus; }
    void SetReplyStatus(ATReplyStatus status) { m_replyStatus = status; }
    int GetCMEError() const { return m_cmeError; }
    int GetCMSError() const { return m_cmsError; }
    // Why the last answer parser found no value (None when it found one).
    AtValues::Error GetParseError() const { return m_parseError; }

    int GetNetworkStatus() const { return m_networkStatus; }
    const QByteArray &GetOperatorName() const { return m_operatorName; }
    const QByteArray &GetSMSMemoryList() const { return m_smsMemoryList; }
    const QByteArray &GetPhonebookMemoryList() const { return m_phonebookMemoryList; }
    const QByteArray &GetServiceCentre() const { return m_serviceCentre; }
    const QByteArray &GetIMSI() const { return m_imsi; }
    const QByteArray &GetIMEI() const { return m_imei; }
    const QByteArray &GetManufacturer() const { return m_manufacturer; }
    const QByteArray &GetModel() const { return m_model; }
    int GetBatteryChargeLevel() const { return m_batteryChargeLevel; }
    int GetBatteryStatus() const { return m_batteryStatus; }
    int GetSignal() const { return m_signal; }
    const QByteArray &GetMessageRef() const { return m_messageRef; }
    const QByteArray &GetPhonebookRange() const { return m_phonebookRange; }

    void SetNewMessageIndication(const QByteArray &parameters) { m_newMessageIndication = parameters; }
    const QByteArray &GetNewMessageIndication() const { return m_newMessageIndication; }
    void SetTPDULength(int length) { m_tpduLength = length; }
    int GetTPDULength() const { return m_tpduLength; }
    void SetPDU(const QByteArray &pdu) { m_pdu = pdu; }
    const QByteArray &GetPDU() const { return m_pdu; }
    void SetMemoryIndex(int index) { m_memoryIndex = index; }
    int GetMemoryIndex() const { return m_memoryIndex; }
    void SetSMSMemory(const QByteArray &storage) { m_smsMemory = storage; }
    const QByteArray &GetSMSMemory() const { return m_smsMemory; }
    const QByteArray &GetPhonebookMemory() const { return m_phonebookMemory; }
    const QByteArray &GetPIN() const { return m_pin; }

    // Unsolicited lines taken out of a receive buffer in place.
    static void RemoveRing(QByteArray &buffer);
    static bool RemoveNewMessageIndications(QByteArray &buffer);
    static bool ParseUSSD(QByteArray &buffer);
    // Each "+CDS:" report becomes a received message without storage or index
    // (nothing to delete on the modem). True when any was found.
    static bool ParseStatusReports(QByteArray &buffer, TVItemList_GSMObject &list, const QString &deviceCode,
                                   const QString &imsi);
    // One received message per "+CMGL:" entry: first those taken out of the
    // buffer while the listing came in (TakeListedMessages), then those
    // still in the received text.
    void ParseMessageList(const QByteArray &received, TVItemList_GSMObject &list, const QString &imei,
                          const QString &imsi, const QString &deviceCode, const QString &storage) const;
    void ParseMessageList(const QList<AtUnsolicited::ListedMessage> &taken, const QByteArray &received,
                          TVItemList_GSMObject &list, const QString &imei, const QString &imsi,
                          const QString &deviceCode, const QString &storage) const;

    // Parameters for AT+CNMI= chosen from an AT+CNMI=? answer.
    QByteArray ChooseNewMessageIndication(const QByteArray &answer, int attempt) const;

private:
    void ParseValues();

    ATCommandId m_commandId = cmdNone;
    QByteArray m_commandText;
    QByteArray m_successText;
    QByteArray m_errorText;
    int m_timeoutMs = 0;
    QByteArray m_replyText;
    ATReplyStatus m_replyStatus = rsNone;
    int m_cmeError = 0;
    int m_cmsError = 0;
    AtValues::Error m_parseError = AtValues::Error::None;
    int m_networkStatus = 0;
    QByteArray m_operatorName;
    QByteArray m_smsMemoryList;
    QByteArray m_phonebookMemoryList;
    QByteArray m_serviceCentre;
    QByteArray m_imsi;
    QByteArray m_imei;
    QByteArray m_manufacturer;
    QByteArray m_model;
    int m_batteryChargeLevel = 0;
    int m_batteryStatus = 0;
    int m_signal = 0;
    QByteArray m_messageRef;
    QByteArray m_phonebookRange;
    QByteArray m_newMessageIndication;
    int m_tpduLength = 0;
    QByteArray m_pdu;
    int m_memoryIndex = 0;
    QByteArray m_smsMemory;
    QByteArray m_phonebookMemory;
    QByteArray m_pin;
    QByteArray m_functionalityMode;
};
