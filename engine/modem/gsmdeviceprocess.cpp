// The upper half of the modem driver: which AT command runs next. One tick
// writes at most one command; the replies are classified by Dispatch.

#include "engine/modem/gsmdevice.h"

#include "core/mailbox/gsmcommand.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/receivedpdu.h"
#include "core/mailbox/sendcommand.h"
#include "core/mailbox/sentpart.h"
#include "core/gsm_texts.h"
#include "core/settings/smsservicesettings.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// +CMS ERROR codes of a modem that is not ready for SMS yet: 314 SIM busy
// (TS 27.005 3.2.5), 515 and 517 (manufacturer codes of Huawei and ZTE
// sticks for "please wait, initialising").
bool IsBusyCode(int code) { return code == 314 || code == 515 || code == 517; }

QStringList ExtraInitLines(const QString &text)
{
    QString trimmed = text;
    while (!trimmed.isEmpty() && trimmed.back().isSpace())
        trimmed.chop(1);
    if (trimmed.isEmpty())
        return {};
    return trimmed.split(QStringLiteral("\r\n"));
}

// A device may name its storages itself when its modem reports them wrongly;
// otherwise the reported list is used.
void ChooseStorages(TVMemoryTypeIndexer &storages, const QByteArray &reported, bool usePredefined,
                    const QString &predefined)
{
    storages.SetMemoryList(usePredefined ? predefined.toLatin1() : reported);
}

// Shared by every device of the process, so a number names one pass of
// one device object and one opening of its port.
std::atomic<quint64> g_readPasses{0};

}  // namespace

quint64 TVGSMDevice::NewReadPass() { return ++g_readPasses; }

quint64 TVGSMDevice::LastReadPass() { return g_readPasses.load(); }

void TVGSMDevice::Tick()
{
    if (!IsPortOpen())
        return;
    // Bytes the line already delivered count as received before the
    // time-out is judged: a device thread that was kept off the CPU for a
    // while must not call a complete answer waiting in the port a silence.
    if (!ReceiveWaiting(0) || !IsPortOpen())
        return;
    Dispatch();
    if (!IsPortOpen())
        return;
    if (m_process == dpNotOpened) {
        SetProcess(dpOpening);
        if (m_status)
            m_status->SetDeviceState(dsHandshaking);
        return;
    }
    if (!m_status || m_status->GetDeviceState() != dsReady || m_process != dpIdle)
        return;

    const auto now = Clock::now();
    // A step chosen here starts its clock now: measured from the last reply
    // of a long idle spell, its first command would count as timed out.
    SetCommandTime(now);
    auto due = [now](const std::optional<Clock::time_point> &last, std::chrono::milliseconds period) {
        return !last || now - *last > period;
    };
    if (m_settings && m_settings->GetLoadInbox() && due(m_lastReadTime, m_timing.readInterval) &&
        (!m_mailbox || m_mailbox->CountResultsOfKind(gokReceivedSMS) == 0)) {
        m_lastReadTime = now;
        m_readPass = NewReadPass();
        m_smsStorages.Rewind();
        SetProcess(dpLoadingSMS);
        return;
    }
    if (due(m_lastPropertiesTime, m_timing.propertiesInterval)) {
        m_lastPropertiesTime = now;
        SetProcess(dpReadingProperties);
        return;
    }
    if (!m_mailbox)
        return;
    TVGSMObject *request = m_mailbox->TakeNextRequest();
    if (!request)
        return;
    if (request->GetKind() == gokSendCommand) {
        // A long message an interrupted send began goes on after the parts
        // the network accepted then.
        const auto *command = dynamic_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(request);
        m_partIndex = command && command->GetRecipient() ? command->GetRecipient()->GetPartsAccepted() : 0;
        m_sendTryOpen = false;
        SetProcess(dpSendingSMS);
    } else if (request->GetKind() == gokDeleteCommand) {
        SetProcess(dpDeletingSMS);
    } else {
        m_mailbox->FreeCurrentRequest();
    }
}

void TVGSMDevice::Dispatch()
{
    if (m_process != dpIdle) {
        CheckTimeout();
        if (!IsPortOpen())
            return;
    }
    if (m_replyAwaited)
        m_commandSet.AppendReply(GetReceivedText());

    const ATReplyStatus status = m_commandSet.GetReplyStatus();
    const ATCommandId command = m_commandSet.GetCommandId();
    if (status == rsCMEError && command != cmdCURCOff && command != cmdModel) {
        if (m_status) {
            m_status->SetLastCMEError(m_commandSet.GetCMEError());
            m_status->SetLastCMEErrorCommand(QString::fromLatin1(m_commandSet.GetCommandText()));
        }
        RaiseError(deCMEError);
        ClosePort(CloseCause::Fault);
        return;
    }
    if (status == rsCMSError) {
        if (m_status) {
            m_status->SetLastCMSError(m_commandSet.GetCMSError());
            m_status->SetLastCMSErrorCommand(QString::fromLatin1(m_commandSet.GetCommandText()));
        }
        RaiseError(deCMSError);
    }
    if (status == rsPrompt) {
        StepPrompt();
        return;
    }
    switch (m_process) {
    case dpExecutingCommand: StepExecuteCommand(); break;
    case dpOpening: StepHandshake(); break;
    case dpReadingProperties: StepReadProperties(); break;
    case dpLoadingSMS: StepReadSMS(); break;
    case dpDeletingSMS: StepDeleteSMS(); break;
    case dpSendingSMS: StepSendSMS(); break;
    default: break;
    }
}

void TVGSMDevice::Finish()
{
    ClearReply();
    EndCommand();
    m_commandSet.Reset();
}

void TVGSMDevice::AdvanceTo(ATCommandId id)
{
    if (!IsFinal())
        return;
    ClearReply();
    m_commandSet.Reset();
    m_commandSet.SelectCommand(id);
    SendCommand();
}

// ---------------------------------------------------------------- prompt

void TVGSMDevice::StepPrompt()
{
    if (m_commandSet.GetCommandId() == cmdCtrlZ)
        return;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - GetCommandTime());
    if (since.count() * 4 <= static_cast<long long>(ScaledTimeout()) * 3) {
        // Give a late answer the chance to arrive before giving up.
        m_commandSet.SetReplyStatus(rsNone);
        return;
    }
    // A ">" nobody asked for: the modem waits for a PDU. Ctrl-Z ends that
    // and the handshake starts again from "AT".
    ReleaseRequestInProgress(CloseCause::StrayPrompt, false,
                             QStringLiteral("the modem asked for a PDU out of turn"));
    ClearReply();
    EndCommand();
    m_commandSet.Reset();
    m_commandSet.SelectCommand(cmdCtrlZ);
    SetProcess(dpExecutingCommand);
    SendCommand();
}

void TVGSMDevice::ReleaseRequestInProgress(CloseCause cause, bool pduOut, const QString &reason)
{
    // The interrupted request goes back to the engine as what it is: a send
    // that did not go out (recorded as a failed attempt), or a delete that
    // did not happen and is freed (the engine lists the message again on
    // the next read). Taken out of the slot in one step: a supervisor that
    // hands back the same slot finds it empty, never half handled.
    const bool tryOpen = std::exchange(m_sendTryOpen, false);
    if (!m_mailbox)
        return;
    std::unique_ptr<TVGSMObject> current = m_mailbox->ReleaseCurrentRequest();
    if (!current || current->GetKind() != gokSendCommand)
        return;
    auto *command = dynamic_cast<TVGSMCommand_SendSMSOutboxRecipient *>(current.get());
    TGSMSOutboxRecipient *recipient = command ? command->GetRecipient() : nullptr;
    if (recipient && tryOpen) {
        // A try the modem never answered is the modem's (or the stop's)
        // doing, not the message's: it gives the tries back. A refusal, a
        // silence past the PDU time-out and a pass a stop cut between two
        // parts count as one try.
        bool counts = true;
        switch (cause) {
        case CloseCause::LineLost:
        case CloseCause::StrayPrompt: counts = false; break;
        case CloseCause::Timeout: counts = pduOut; break;
        case CloseCause::Stop: counts = !pduOut; break;
        case CloseCause::Fault: counts = true; break;
        }
        if (!counts)
            recipient->SetAttemptCount(std::max(0, recipient->GetAttemptCount() - 1));
        if (!reason.isEmpty())
            recipient->SetLastFailure(reason);
    }
    m_mailbox->AddResult(std::move(current));
}

QString TVGSMDevice::InterruptionText(CloseCause cause, bool pduOut) const
{
    switch (cause) {
    case CloseCause::LineLost:
        return pduOut ? QStringLiteral("the line to the modem was lost before it answered the PDU")
                      : QStringLiteral("the line to the modem was lost in the middle of the message");
    case CloseCause::Timeout:
        return pduOut ? QStringLiteral("no answer to the PDU within %1 ms").arg(ScaledTimeout())
                      : QStringLiteral("no answer to \"%1\" within %2 ms")
                            .arg(QString::fromLatin1(m_commandSet.GetCommandText()).trimmed())
                            .arg(ScaledTimeout());
    case CloseCause::Stop:
        return pduOut ? QStringLiteral("the device was stopped before the modem answered the PDU")
                      : QStringLiteral("the device was stopped in the middle of the message");
    case CloseCause::StrayPrompt: return QStringLiteral("the modem asked for a PDU out of turn");
    case CloseCause::Fault: break;
    }
    if (m_commandSet.GetReplyStatus() == rsCMEError)
        return QStringLiteral("+CME ERROR: %1 (%2)")
            .arg(m_commandSet.GetCMEError())
            .arg(TGSMSLib::GetCMEErrorText(m_commandSet.GetCMEError()));
    return QStringLiteral("the modem was closed after a failure");
}

bool TVGSMDevice::IsPDUUnanswered() const
{
    return IsAwaitingSubmitAnswer() && !IsFinal();
}

void TVGSMDevice::PostSentPart(const TGSMSOutboxRecipient &recipient, int partIndex)
{
    if (!m_mailbox)
        return;
    auto part = TVSentPart::Of(recipient, partIndex, recipient.GetMessageRef());
    // The device that sent it: the engine holds that device's next batch
    // back while the part is not on record.
    part->SetDeviceCode(DeviceCode());
    m_mailbox->AddResult(std::move(part));
}

void TVGSMDevice::StepExecuteCommand()
{
    if (m_commandSet.GetCommandId() == cmdCtrlZ && IsFinal()) {
        ClearReply();
        EndCommand();
        m_commandSet.Reset();
        SetProcess(dpNotOpened);
    }
}

// ---------------------------------------------------------------- answers

void TVGSMDevice::StoreAnswer()
{
    // The handshake and the property pass ask some of the same questions;
    // a successful answer lands in the same status field either way.
    if (!m_status || m_commandSet.GetReplyStatus() != rsOK)
        return;
    const TVATCommandSet &c = m_commandSet;
    switch (c.GetCommandId()) {
    case cmdModel: m_status->SetDeviceName(QString::fromLatin1(c.GetModel())); break;
    case cmdManufacturer: m_status->SetDeviceManufacturer(QString::fromLatin1(c.GetManufacturer())); break;
    case cmdOperator: m_status->SetOperatorName(QString::fromLatin1(c.GetOperatorName())); break;
    case cmdIMEI: m_status->SetIMEI(QString::fromLatin1(c.GetIMEI())); break;
    case cmdServiceCentre: m_status->SetDeviceCSCA(QString::fromLatin1(c.GetServiceCentre())); break;
    case cmdIMSI: m_status->SetIMSI(QString::fromLatin1(c.GetIMSI())); break;
    case cmdRegistration: m_status->SetNetworkStatus(c.GetNetworkStatus()); break;
    case cmdSignal: m_status->SetSignalStrength(c.GetSignal()); break;
    case cmdBattery:
        m_status->SetBatteryChargeLevel(c.GetBatteryChargeLevel());
        m_status->SetPowerSourceType(c.GetBatteryStatus());
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- handshake

bool TVGSMDevice::IsModemBusy() const
{
    return m_commandSet.GetReplyStatus() == rsCMSError && IsBusyCode(m_commandSet.GetCMSError());
}

void TVGSMDevice::StepHandshake()
{
    const ATCommandId id = m_commandSet.GetCommandId();
    if (id == cmdNone) {
        ClearReply();
        m_smsStorages.SetDefaultMemories();
        m_phonebookStorages.SetDefaultMemories();
        m_commandSet.Reset();
        m_commandSet.SelectCommand(cmdAT);
        SendCommand();
        return;
    }
    if (!IsFinal())
        return;
    const ATReplyStatus status = m_commandSet.GetReplyStatus();
    const bool ok = status == rsOK;
    const TVGSMDeviceSettings *device = m_settings ? &m_settings->GetGSMDeviceSettings() : nullptr;

    switch (id) {
    case cmdAT:
        if (!ok) {
            Finish();
            RaiseError(deHandshakeDone);
            return;
        }
        ClearReply();
        m_commandSet.Reset();
        m_commandSet.SelectCommand(cmdEchoOn);
        if (PrepareExtraInit())
            m_commandSet.SelectCommand(cmdExtraInit);
        SendCommand();
        return;
    case cmdExtraInit:
        StepExtraInit();
        return;
    case cmdEchoOn:
        AdvanceTo(cmdModel);
        return;
    case cmdModel:
        StoreAnswer();
        AdvanceTo(cmdManufacturer);
        return;
    case cmdManufacturer:
        StoreAnswer();
        AdvanceTo(cmdErrorCodesOn);
        return;
    case cmdErrorCodesOn:
        AdvanceTo(cmdPINQuery);
        return;
    case cmdPINQuery:
        if (!ok) {
            Finish();
            RaiseError(deSIMCheck);
            return;
        }
        AdvanceTo(cmdPDUMode);
        return;
    case cmdPDUMode:
        if (IsModemBusy()) {
            Finish();
            RaiseError(deModemBusy);
            return;
        }
        if (m_status && ok)
            m_status->SetDeviceCMGFPDU(capSupported);
        else if (m_status && status == rsError)
            m_status->SetDeviceCMGFPDU(capNotSupported);
        AdvanceTo(cmdListTest);
        return;
    case cmdListTest:
        if (IsModemBusy()) {
            Finish();
            RaiseError(deModemBusy);
            return;
        }
        if (m_status && ok)
            m_status->SetDeviceCMGLPDU(capSupported);
        else if (m_status && (status == rsError || status == rsCMSError))
            m_status->SetDeviceCMGLPDU(capNotSupported);
        AdvanceTo(cmdMessageStorageTest);
        return;
    case cmdMessageStorageTest:
        if (IsModemBusy()) {
            Finish();
            RaiseError(deModemBusy);
            return;
        }
        if (ok) {
            const QByteArray reported = m_commandSet.GetSMSMemoryList();
            if (m_status)
                m_status->SetSMSMemoryList(QString::fromLatin1(reported));
            ChooseStorages(m_smsStorages, reported, device && device->GetUsePredefSMSMemoryType(),
                           device ? device->GetPredefListSMSMemoryType() : QString());
        }
        AdvanceTo(cmdPhonebookStorageTest);
        return;
    case cmdPhonebookStorageTest:
        if (ok) {
            const QByteArray reported = m_commandSet.GetPhonebookMemoryList();
            if (m_status)
                m_status->SetPhonebookMemoryList(QString::fromLatin1(reported));
            ChooseStorages(m_phonebookStorages, reported, device && device->GetUsePredefPhonebookMemoryType(),
                           device ? device->GetPredefListPhonebookMemoryType() : QString());
        }
        AdvanceTo(cmdIndicationTest);
        return;
    case cmdIndicationTest:
        if (!ok) {
            AdvanceTo(cmdOperator);
            return;
        }
        m_indicationAnswer = GetReceivedText();
        {
            const QByteArray parameters = m_commandSet.ChooseNewMessageIndication(m_indicationAnswer, m_indicationAttempt);
            ++m_indicationAttempt;
            ClearReply();
            m_commandSet.Reset();
            m_commandSet.SetNewMessageIndication(parameters);
            m_commandSet.SelectCommand(cmdIndicationSet);
            SendCommand();
        }
        return;
    case cmdIndicationSet:
        StepIndicationSet();
        return;
    case cmdOperator:
        StoreAnswer();
        AdvanceTo(cmdIMEI);
        return;
    case cmdIMEI:
        StoreAnswer();
        AdvanceTo(cmdServiceCentre);
        return;
    case cmdServiceCentre:
        StoreAnswer();
        AdvanceTo(cmdCURCOff);
        return;
    case cmdCURCOff:
        AdvanceTo(cmdIMSI);
        return;
    case cmdIMSI:
        StoreAnswer();
        AdvanceTo(cmdRegistration);
        return;
    case cmdRegistration:
        StoreAnswer();
        Finish();
        RaiseError(deHandshakeDone);
        // Ready only while the port is still open: a modem the capability
        // check closed is not ready, and must not look so to the supervisor.
        if (m_status && IsPortOpen())
            m_status->SetDeviceState(dsReady);
        return;
    default:
        Finish();
        return;
    }
}

void TVGSMDevice::StepIndicationSet()
{
    const ATReplyStatus status = m_commandSet.GetReplyStatus();
    if ((status == rsError || status == rsCMSError) && m_indicationAttempt <= 3) {
        const QByteArray parameters = m_commandSet.ChooseNewMessageIndication(m_indicationAnswer, m_indicationAttempt);
        ++m_indicationAttempt;
        ClearReply();
        m_commandSet.Reset();
        m_commandSet.SetNewMessageIndication(parameters);
        m_commandSet.SelectCommand(cmdIndicationSet);
        SendCommand();
        return;
    }
    if (m_status) {
        m_status->SetDeviceCDS(capNotSupported);
        m_status->SetDeviceCMTI(capNotSupported);
        if (status == rsOK) {
            const QByteArray parameters = m_commandSet.GetNewMessageIndication();
            if (parameters.contains("2,1,0,1") || parameters.contains("1,1,0,1"))
                m_status->SetDeviceCDS(capSupported);
            if (parameters.contains("2,1,0,1"))
                m_status->SetDeviceCMTI(capSupported);
        }
    }
    AdvanceTo(cmdOperator);
}

bool TVGSMDevice::PrepareExtraInit()
{
    if (!m_settings)
        return false;
    if (ExtraInitLines(m_settings->GetCommPortSettings().GetExtraInitializationCommand()).isEmpty())
        return false;
    m_extraLineCounter = 1;
    return true;
}

void TVGSMDevice::StepExtraInit()
{
    const QStringList lines =
        m_settings ? ExtraInitLines(m_settings->GetCommPortSettings().GetExtraInitializationCommand()) : QStringList();
    if (m_extraLineCounter > lines.size()) {
        ClearReply();
        m_commandSet.Reset();
        m_commandSet.SelectCommand(cmdEchoOn);
        SendCommand();
        return;
    }
    QString line = lines[m_extraLineCounter - 1];
    if (line.isEmpty() || line.left(8) == QStringLiteral("SMSPARAM")) {
        // Settings for the driver itself travel in the same text; they never
        // reach the modem, which gets a harmless "AT" in their place.
        const QString key = line.left(20).toUpper();
        bool number = false;
        const int value = line.section(QLatin1Char('='), 1, 1).trimmed().toInt(&number);
        if (number && key == QStringLiteral("SMSPARAMEXECINTERVAL"))
            SetLoopSleep(value);
        else if (number && key == QStringLiteral("SMSPARAMCGMS2TIMEOUT"))
            SetPDUTimeout(value);
        line = QStringLiteral("AT");
    }
    ++m_extraLineCounter;
    ClearReply();
    m_commandSet.Reset();
    m_commandSet.SetCommandText(line.toLatin1() + "\r");
    m_commandSet.SelectCommand(cmdExtraInit);
    SendCommand();
}

// ---------------------------------------------------------------- properties

void TVGSMDevice::StepReadProperties()
{
    const ATCommandId id = m_commandSet.GetCommandId();
    if (id == cmdNone) {
        ClearReply();
        m_commandSet.Reset();
        m_commandSet.SelectCommand(cmdRegistration);
        SendCommand();
        return;
    }
    if (!IsFinal())
        return;
    StoreAnswer();
    switch (id) {
    case cmdRegistration:
        AdvanceTo(cmdIMEI);
        return;
    case cmdIMEI:
        AdvanceTo(cmdOperator);
        return;
    case cmdOperator:
        AdvanceTo(cmdSignal);
        return;
    case cmdSignal:
        AdvanceTo(cmdBattery);
        return;
    case cmdBattery:
        Finish();
        RaiseError(dePropertiesDone);
        return;
    default:
        Finish();
        return;
    }
}

// ---------------------------------------------------------------- reading

void TVGSMDevice::StepReadSMS()
{
    const ATCommandId id = m_commandSet.GetCommandId();
    if (id == cmdNone) {
        if (m_smsStorages.IsWrapped()) {
            ClearReply();
            m_commandSet.Reset();
            RaiseError(deReadPassDone);
            EndCommand();
        } else {
            NextStorage();
        }
        return;
    }
    if (!IsFinal())
        return;
    const ATReplyStatus status = m_commandSet.GetReplyStatus();
    switch (id) {
    case cmdMessageStorageSelect:
        if (status == rsOK) {
            m_currentMemory = m_commandSet.GetSMSMemory();
            AdvanceTo(cmdListUnread);
        } else {
            NextStorage();
        }
        return;
    case cmdListUnread:
        // Listing the unread ones marks them read, so the second listing
        // returns every message of the storage.
        AdvanceTo(cmdListRead);
        return;
    case cmdListRead:
        if (status == rsOK && m_mailbox) {
            TVItemList_GSMObject received;
            const QString storage = QString::fromLatin1(m_currentMemory);
            const QString imei = m_status ? m_status->GetIMEI() : QString();
            const QString imsi = m_status ? m_status->GetIMSI() : QString();
            m_commandSet.ParseMessageList(TakeListedSoFar(), GetReceivedText(), received, imei, imsi, DeviceCode(),
                                          storage);
            for (int i = 0; i < received.GetCount(); ++i) {
                if (auto *message = dynamic_cast<TVReceivedPDU *>(received.GetItem(i)))
                    message->SetReadPass(m_readPass);
            }
            m_mailbox->AddResults(received);
        }
        NextStorage();
        return;
    default:
        Finish();
        return;
    }
}

void TVGSMDevice::NextStorage()
{
    ClearReply();
    m_commandSet.Reset();
    if (m_smsStorages.IsWrapped()) {
        RaiseError(deReadPassDone);
        return;
    }
    m_commandSet.SetSMSMemory(m_smsStorages.GetCurrent());
    m_smsStorages.Next();
    m_commandSet.SelectCommand(cmdMessageStorageSelect);
    SendCommand();
}

// ---------------------------------------------------------------- sending

bool TVGSMDevice::IsAwaitingSubmitAnswer() const
{
    return IsPortOpen() && m_process == dpSendingSMS && m_replyAwaited && m_commandSet.GetCommandId() == cmdSendPDU;
}

bool TVGSMDevice::IsSendUnderWay() const
{
    return IsAwaitingSubmitAnswer() || (IsPortOpen() && m_process == dpSendingSMS && m_replyAwaited &&
                                        m_commandSet.GetCommandId() == cmdSendLength);
}

void TVGSMDevice::StepSendSMS()
{
    auto *command = m_mailbox ? dynamic_cast<TVGSMCommand_SendSMSOutboxRecipient *>(m_mailbox->GetCurrentRequest())
                              : nullptr;
    TGSMSOutboxRecipient *recipient = command ? command->GetRecipient() : nullptr;
    const ATCommandId id = m_commandSet.GetCommandId();

    auto finishRequest = [this] {
        m_sendTryOpen = false;
        if (m_mailbox)
            m_mailbox->FinishCurrentRequest();
        ClearReply();
        m_commandSet.Reset();
        EndCommand();
        RaiseError(deSendDone);
    };

    if (id == cmdNone) {
        if (!recipient || recipient->IsSent() || recipient->IsRefused() ||
            (!m_sendTryOpen && recipient->GetAttemptCount() >= recipient->GetTryBudget())) {
            finishRequest();
            return;
        }
        const int parts = recipient->GetPartCount();
        if (m_partIndex >= parts) {
            // Every part is on record from a send whose own result was lost
            // (a crash after the last answer): nothing is left to send.
            if (recipient->GetAttemptCount() == 0)
                recipient->SetAttemptCount(1);
            recipient->SetSent(true);
            recipient->SetTimeStamp(QDateTime::currentDateTime());
            finishRequest();
            return;
        }
        QByteArray pdu;
        int length = 0;
        QString error;
        if (!recipient->GetPartPDU(m_partIndex, pdu, length, &error)) {
            // A part that cannot be built would only earn "ERROR" from the
            // modem on every retry: the recipient goes back refused, and the
            // engine finishes it as failed.
            recipient->SetRefused(true);
            recipient->SetLastFailure(error);
            finishRequest();
            return;
        }
        ClearReply();
        recipient->SetModifiedDate(QDateTime::currentDateTime());
        if (!m_sendTryOpen) {
            recipient->SetAttemptCount(recipient->GetAttemptCount() + 1);
            m_sendTryOpen = true;
        }
        m_commandSet.Reset();
        m_commandSet.SetTPDULength(length);
        m_commandSet.SelectCommand(cmdSendLength);
        SendCommand();
        return;
    }
    if (!IsFinal())
        return;
    const ATReplyStatus status = m_commandSet.GetReplyStatus();
    if (status == rsOK && id == cmdSendLength && recipient) {
        QByteArray pdu;
        int length = 0;
        recipient->GetPartPDU(m_partIndex, pdu, length);
        ClearReply();
        m_commandSet.Reset();
        m_commandSet.SetPDU(pdu);
        m_commandSet.SelectCommand(cmdSendPDU);
        m_commandSet.SetTimeout(m_pduTimeoutMs);
        SendCommand();
        return;
    }
    if (status == rsOK && id == cmdSendPDU && recipient) {
        recipient->SetMessageRef(QString::fromLatin1(m_commandSet.GetMessageRef()));
        ClearReply();
        m_commandSet.Reset();
        const int parts = recipient->GetPartCount();
        // Each part of a long message is on record as soon as it is
        // accepted, so a send cut off later goes on after it.
        if (parts > 1)
            PostSentPart(*recipient, m_partIndex);
        ++m_partIndex;
        recipient->SetPartsAccepted(m_partIndex);
        if (m_partIndex < parts)
            return;  // the next part starts at the next tick
        m_sendTryOpen = false;
        recipient->SetSent(true);
        recipient->SetTimeStamp(QDateTime::currentDateTime());
        return;
    }
    // The part failed, and with it the try: the next try, if the budget
    // allows one, goes on at this part at the next tick. Parts already
    // accepted are not sent again.
    m_sendTryOpen = false;
    if (recipient) {
        if (status == rsCMSError)
            recipient->SetLastFailure(QStringLiteral("+CMS ERROR: %1").arg(m_commandSet.GetCMSError()));
        else
            recipient->SetLastFailure(QStringLiteral("\"%1\" answered to \"%2\"")
                                          .arg(QString::fromLatin1(m_commandSet.GetReplyText()).trimmed(),
                                               QString::fromLatin1(m_commandSet.GetCommandText()).trimmed()));
    }
    if (status == rsCMSError && m_commandSet.GetCMSError() == 330)
        RaiseError(deCMS330);
    ClearReply();
    m_commandSet.Reset();
}

// ---------------------------------------------------------------- deleting

void TVGSMDevice::StepDeleteSMS()
{
    auto *command = m_mailbox ? dynamic_cast<TVGSMCommand_DeleteSmsOnMemory *>(m_mailbox->GetCurrentRequest()) : nullptr;
    const ATCommandId id = m_commandSet.GetCommandId();
    if (!command) {
        Finish();
        return;
    }
    if (id == cmdNone) {
        if (!IsDeleteCurrent(*command)) {
            Finish();
            m_mailbox->FreeCurrentRequest();
            return;
        }
        ClearReply();
        m_commandSet.Reset();
        m_commandSet.SetSMSMemory(command->GetMemoryType().toLatin1());
        m_commandSet.SelectCommand(cmdMessageStorageSelect);
        SendCommand();
        return;
    }
    if (!IsFinal())
        return;
    if (id == cmdMessageStorageSelect && m_commandSet.GetReplyStatus() == rsOK) {
        m_currentMemory = m_commandSet.GetSMSMemory();
        ClearReply();
        m_commandSet.Reset();
        m_commandSet.SetMemoryIndex(command->GetMemoryIndex());
        m_commandSet.SelectCommand(cmdDelete);
        // Noted before the answer: a modem that deleted and then went
        // silent has freed the index all the same.
        m_deletedAfterPass[{command->GetMemoryType(), command->GetMemoryIndex()}] = m_readPass;
        SendCommand();
        return;
    }
    m_mailbox->FreeCurrentRequest();
    ClearReply();
    EndCommand();
}

bool TVGSMDevice::IsDeleteCurrent(const TVGSMCommand_DeleteSmsOnMemory &command) const
{
    // A read starts as soon as the engine took the last read's messages, so
    // a message can be listed again before the delete from its first
    // listing is done. The second delete would then meet the index freed by
    // the first, and the modem puts the next incoming message there: that
    // message would go unread.
    const quint64 pass = command.GetReadPass();
    if (pass == 0)
        return true;
    // A pass of an earlier opening of the port, or one this device did not run.
    if (pass < m_firstReadPass || pass > m_readPass)
        return false;
    const auto deleted = m_deletedAfterPass.find({command.GetMemoryType(), command.GetMemoryIndex()});
    return deleted == m_deletedAfterPass.end() || deleted->second < pass;
}
