// The lower half of the modem driver: port, receive buffer, command
// exchange, error events and the log and trace records.

#include "engine/modem/gsmdevice.h"

#include "core/event_codes.h"
#include "core/settings/flowcontrol.h"
#include "core/gsm_texts.h"
#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/receivedpdu.h"
#include "core/mailbox/serverlog.h"
#include "core/settings/smsservicesettings.h"
#include "core/wall_clock.h"
#include "engine/modem/atunsolicited.h"
#include "engine/modem/gsmdevicecontainer.h"
#include "engine/modem/portopenfailure.h"

#include <QSerialPort>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

TVGSMDevice::TVGSMDevice(std::unique_ptr<TVGSMDeviceContainer> bundle)
{
    if (bundle) {
        m_settings = bundle->GetSettings();
        m_mailbox = bundle->GetContainer();
        m_status = bundle->GetStatus();
    }
    bundle.reset();
    if (m_status) {
        m_status->Reset();
        m_status->SetDeviceState(dsClosed);
    }
    m_commandTime = Clock::now();
    if (m_mailbox)
        m_mailbox->SetRequestWaker(this, [this] { m_doorbell.Ring(); });
}

TVGSMDevice::~TVGSMDevice()
{
    if (m_mailbox)
        m_mailbox->ClearRequestWaker(this);
}

QString TVGSMDevice::DeviceCode() const { return m_settings ? m_settings->GetDeviceCode() : QString(); }

QString TVGSMDevice::PortName() const
{
    return m_settings ? m_settings->GetCommPortSettings().GetPortName() : QString();
}

bool TVGSMDevice::IsPortOpen() const { return m_port && m_port->isOpen(); }

bool TVGSMDevice::IsReady() const { return IsPortOpen() && m_status && m_status->GetDeviceState() == dsReady; }

void TVGSMDevice::SetLoopSleep(int ms)
{
    if (ms < 200 || ms > 2000)
        ms = ms > 1500 ? 2000 : 200;
    m_loopSleepMs = ms;
}

void TVGSMDevice::SetPDUTimeout(int ms)
{
    if (ms < 20000 || ms > 180000)
        ms = ms > 180000 ? 180000 : 20000;
    m_pduTimeoutMs = ms;
}

void TVGSMDevice::SetProcess(GSMDeviceProcess process)
{
    m_process = process;
    if (m_status)
        m_status->SetDeviceProcess(process);
}

void TVGSMDevice::ApplyPortSettings()
{
    if (!m_settings || !m_port)
        return;
    const TVCommPortSettings &port = m_settings->GetCommPortSettings();
    m_port->setPortName(port.GetPortName());
    m_port->setBaudRate(port.GetBaudRate());
    const TVSerialLineSetup line = port.GetFlowControl().ToSerialLineSetup();
    m_port->setFlowControl(static_cast<QSerialPort::FlowControl>(line.flow));
}

void TVGSMDevice::OpenPort()
{
    if (IsPortOpen())
        return;
    if (m_status)
        m_status->Reset();
    ClearReply();
    DropReceived();
    EndCommand();
    SetProcess(dpNotOpened);
    {
        std::lock_guard lock(m_bufferLock);
        m_errorMask = 0;
        m_commandTime = Clock::now();
    }
    m_indicationAttempt = 1;
    m_indicationAnswer.clear();
    m_currentMemory.clear();
    // The modem behind the line may be another one now, or the same one
    // after deletes this device never heard the answer of: a delete from an
    // earlier pass is dropped, and its message, if still there, is listed
    // and deleted again.
    m_firstReadPass = LastReadPass() + 1;
    m_deletedAfterPass.clear();

    m_port = std::make_unique<QSerialPort>();
    ApplyPortSettings();
    if (m_status) {
        m_status->SetWinApiError(kPortNotTried);
        m_status->SetLastCMEError(kNoErrorCode);
        m_status->SetLastCMSError(kNoErrorCode);
        m_status->SetFailedCommand(QString());
    }

    PostLogEvent(kEventDeviceConnecting, QString());
    errno = 0;
    const bool opened = m_port->open(QIODevice::ReadWrite);
    const int systemError = errno;
    // A failed open is looked into (missing device, no permission, a lock
    // held by another program): the system's error number alone says too
    // little, and after Qt's lock file it may not even be the open's.
    std::optional<TVPortOpenFailure> failure;
    if (!opened)
        failure = DescribePortOpenFailure(InspectPortAfterFailedOpen(PortName(), systemError, m_port->errorString()));
    int errorCode = 0;
    if (failure)
        errorCode = failure->code != 0 ? failure->code : static_cast<int>(m_port->error());
    if (m_status)
        m_status->SetWinApiError(errorCode);

    if (opened) {
        // DTR and RTS cannot be set on a pseudo-terminal or on some USB
        // bridges; the modem works without, so a refusal is not fatal.
        const TVSerialLineSetup line = m_settings ? m_settings->GetCommPortSettings().GetFlowControl().ToSerialLineSetup()
                                                  : TVSerialLineSetup{};
        if (line.dataTerminalReady)
            m_port->setDataTerminalReady(*line.dataTerminalReady);
        if (line.requestToSend && line.flow != TVSerialFlow::Hardware)
            m_port->setRequestToSend(*line.requestToSend);
        m_port->clearError();
        PostLogEvent(kEventDeviceConnected, QString());
        if (m_status)
            m_status->SetDeviceState(dsHandshaking);
    } else {
        m_port.reset();
        PostLogEvent(kEventDeviceDisconnectedPortFailed, failure->message);
    }
}

void TVGSMDevice::AskStop()
{
    m_stopAsked = true;
    m_doorbell.Ring();
}

void TVGSMDevice::DiscardUnwritten()
{
    if (IsPortOpen())
        m_port->clear(QSerialPort::Output);
}

void TVGSMDevice::ClosePort(CloseCause cause)
{
    const bool pduOut = IsPDUUnanswered();
    const QString reason = m_sendTryOpen ? InterruptionText(cause, pduOut) : QString();
    ClearReply();
    DropReceived();
    EndCommand();
    if (IsPortOpen()) {
        // Bytes a modem holds back with flow control would make the close
        // wait for them (half a minute on a serial driver); nobody is
        // waiting for them any more.
        DiscardUnwritten();
        m_port->close();
        if (m_status)
            m_status->Reset();
        PostLogEvent(kEventDeviceDisconnected, QString());
        if (m_status)
            m_status->SetDeviceState(dsClosed);
    }
    m_port.reset();
    // Whatever ends the line (a time-out, a +CME ERROR, a vanished modem,
    // the thread stopping) ends the request in progress with it: a send goes
    // back unsent so that its attempt is logged and it is queued again.
    ReleaseRequestInProgress(cause, pduOut, reason);
    RaiseError(dePortClosed);
}

void TVGSMDevice::OnPortLost()
{
    // The modem vanished (USB unplugged, line hung up): close and report;
    // the supervisor opens a new device once the port is back. The system's
    // text for the failed call ("Inappropriate ioctl for device" on a line
    // that hung up) says nothing to whoever reads the log; the port's error
    // code stays in the status.
    const int code = m_port ? static_cast<int>(m_port->error()) : 0;
    ClosePort(CloseCause::LineLost);
    if (m_status)
        m_status->SetWinApiError(code);
    PostLogEvent(kEventDeviceNotFound, QStringLiteral("The line to the modem was lost or hung up "
                                      "(modem unplugged, switched off or reset)"));
}

TVGSMDevice::LineWait TVGSMDevice::AwaitLine(int waitMs) const
{
    // Qt's own wait that times out raises a time-out error (its text made,
    // the error signalled) that the caller then clears, on every quiet tick
    // of every modem. Waiting on the descriptor costs nothing of that; Qt
    // takes over as soon as the line has anything to say, a hang-up
    // included. A write still under way is Qt's to finish.
    if (m_port->bytesToWrite() > 0)
        return LineWait::Stirred;
    pollfd watched[2]{};
    watched[0].fd = m_port->handle();
    watched[0].events = POLLIN;
    nfds_t count = 1;
    if (m_doorbell.Descriptor() >= 0) {
        watched[1].fd = m_doorbell.Descriptor();
        watched[1].events = POLLIN;
        count = 2;
    }
    // An interrupted wait counts as a quiet one: the caller waits on until
    // its own deadline.
    if (::poll(watched, count, waitMs) <= 0)
        return LineWait::Quiet;
    if (watched[0].revents != 0)
        return LineWait::Stirred;
    m_doorbell.Drain();
    return LineWait::Rung;
}

bool TVGSMDevice::ReceiveWaiting(int waitMs, bool *gotData, bool *rung)
{
    if (gotData)
        *gotData = false;
    if (rung)
        *rung = false;
    if (m_port->bytesAvailable() > 0) {
        CommRxChar(m_port->readAll());
        if (gotData)
            *gotData = true;
        // What is there may already be the whole answer.
        if (waitMs > 0 && m_replyAwaited && m_commandSet.IsReplyComplete(GetReceivedText()))
            return true;
    }
    switch (AwaitLine(waitMs)) {
    case LineWait::Quiet:
        return true;
    case LineWait::Rung:
        if (rung)
            *rung = true;
        return true;
    case LineWait::Stirred:
        break;
    }
    if (m_port->waitForReadyRead(waitMs)) {
        CommRxChar(m_port->readAll());
        if (gotData)
            *gotData = true;
        return true;
    }
    const QSerialPort::SerialPortError error = m_port->error();
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError) {
        OnPortLost();
        return false;
    }
    // A wait that timed out, or a line error such as a framing error, is
    // no reason to give up the modem.
    if (error != QSerialPort::NoError)
        m_port->clearError();
    return true;
}

std::chrono::milliseconds TVGSMDevice::PauseLength(std::chrono::milliseconds loopSleep) const
{
    // Sixty-four modems ticking five times a second cost an idle gateway
    // more than all else. A ready modem with no command out and no work
    // queued has nothing to do before its next periodic step, so it sleeps
    // until then: the doorbell (a request, a stop) and the line (an
    // indication, a hang-up) end the rest sooner. A read that is due but
    // waits for the engine to take the last one's messages is looked at
    // again every loop sleep.
    if (!IsPortOpen() || m_replyAwaited || m_process != dpIdle || m_doorbell.Descriptor() < 0 || !m_status ||
        m_status->GetDeviceState() != dsReady || (m_mailbox && m_mailbox->GetRequestCount() > 0))
        return loopSleep;
    const auto now = Clock::now();
    auto until = Clock::time_point::max();
    // Tick finds a periodic step due once more than its period has passed.
    const auto dueAt = [&](const std::optional<Clock::time_point> &last, std::chrono::milliseconds period) {
        until = std::min(until, last ? *last + period + std::chrono::milliseconds(1) : now);
    };
    if (m_settings && m_settings->GetLoadInbox())
        dueAt(m_lastReadTime, m_timing.readInterval);
    dueAt(m_lastPropertiesTime, m_timing.propertiesInterval);
    // Bounded whatever periods are set: poll takes an int.
    const auto rest = std::min<Clock::duration>(until - now, std::min(m_timing.longestRest, std::chrono::milliseconds(std::chrono::hours(24))));
    return std::max(loopSleep, std::chrono::ceil<std::chrono::milliseconds>(rest));
}

bool TVGSMDevice::HasStepDue() const
{
    return IsPortOpen() && !m_replyAwaited && m_process != dpIdle;
}

void TVGSMDevice::WaitForData(std::chrono::milliseconds wait)
{
    // A step between two commands needs nothing from the modem. The bound
    // only guards against a step that would never write: no process takes
    // more than a few such ticks in a row.
    constexpr int kMaxTicksWithoutPause = 8;
    if (HasStepDue() && m_ticksWithoutPause < kMaxTicksWithoutPause) {
        ++m_ticksWithoutPause;
        return;
    }
    m_ticksWithoutPause = 0;
    const auto deadline = Clock::now() + PauseLength(wait);
    while (IsPortOpen()) {
        // Rounded up: the pause never ends before the loop sleep is over.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            if (m_port->bytesAvailable() > 0)
                CommRxChar(m_port->readAll());
            return;
        }
        bool gotData = false, rung = false;
        if (!ReceiveWaiting(static_cast<int>(left.count()), &gotData, &rung))
            return;
        // Work was posted (or a stop asked for): the next tick sees to it.
        if (rung)
            return;
        // Only what arrived during this pause can end it: an answer that was
        // already complete before (a prompt the process chose to wait past)
        // must not turn the pause into a busy loop.
        if (gotData && m_replyAwaited && m_commandSet.IsReplyComplete(GetReceivedText()))
            return;
    }
}

void TVGSMDevice::CommRxChar(const QByteArray &chunk)
{
    if (!IsPortOpen() || chunk.isEmpty())
        return;
    TVItemList_GSMObject reports;
    bool indication = false, statusReport = false, ussd = false, overflow = false;
    qsizetype dropped = 0;
    {
        std::lock_guard lock(m_bufferLock);
        m_receiveBuffer += chunk;
        if (m_listingAwaited)
            AtUnsolicited::TakeListedMessages(m_receiveBuffer, m_listed);
        if (m_keptPieceSize > 0) {
            const auto state = AtUnsolicited::StateAtStart(m_receiveBuffer);
            if (state == AtUnsolicited::PieceState::NotOne)
                m_receiveBuffer.remove(0, m_keptPieceSize);  // the rest of it never came
            if (state != AtUnsolicited::PieceState::Unfinished)
                m_keptPieceSize = 0;
        }
        if (m_receiveBuffer.size() > kReceiveBufferLimit) {
            // A line that never stops talking would grow the buffer without
            // end; drop what is there, the running command will time out.
            dropped = m_receiveBuffer.size();
            m_receiveBuffer.clear();
            m_keptPieceSize = 0;
            overflow = true;
        }
        TVATCommandSet::RemoveRing(m_receiveBuffer);
        indication = TVATCommandSet::RemoveNewMessageIndications(m_receiveBuffer);
        statusReport = TVATCommandSet::ParseStatusReports(m_receiveBuffer, reports, DeviceCode(),
                                                          m_status ? m_status->GetIMSI() : QString());
        ussd = TVATCommandSet::ParseUSSD(m_receiveBuffer);
        m_commandTime = Clock::now();
    }
    if (indication)
        RaiseError(deNewMessageIndication);
    if (statusReport)
        RaiseError(deStatusReport);
    if (ussd)
        RaiseError(deUSSD);
    PostATTrace(chunk);
    if (overflow)
        PostLogEvent(kEventDeviceNotResponding, QStringLiteral("Receive buffer overflow, %1 bytes dropped").arg(dropped));
    if (m_mailbox)
        m_mailbox->AddResults(reports);
}

TVGSMDevice::WriteOutcome TVGSMDevice::WriteCommandText(const QByteArray &text)
{
    const auto lost = [this] {
        const QSerialPort::SerialPortError error = m_port->error();
        return error == QSerialPort::ResourceError || error == QSerialPort::WriteError;
    };
    if (m_port->write(text) < 0)
        return lost() ? WriteOutcome::LineLost : WriteOutcome::HeldBack;
    // A modem that sent XOFF (or drops CTS) takes nothing until it is ready
    // again. Waiting in one piece for the whole time-out would keep a stop
    // waiting as long; in slices, the stop is seen within one. A write the
    // modem takes goes out even when a stop was asked before it: a stop
    // carries a send under way through (a PDU after its prompt).
    const auto deadline = Clock::now() + std::chrono::milliseconds(ScaledTimeout());
    while (m_port->bytesToWrite() > 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return WriteOutcome::HeldBack;
        if (!m_port->waitForBytesWritten(static_cast<int>(std::min(left, kWriteSlice).count()))) {
            if (lost())
                return WriteOutcome::LineLost;
            if (m_stopAsked.load())
                return WriteOutcome::Stopped;
            // A slice that passed with nothing written is no failure yet.
            if (m_port->error() != QSerialPort::NoError)
                m_port->clearError();
        }
    }
    return WriteOutcome::Written;
}

void TVGSMDevice::SendCommand()
{
    {
        std::lock_guard lock(m_bufferLock);
        ClearKeepingUnfinishedPiece();
        const ATCommandId id = m_commandSet.GetCommandId();
        m_listingAwaited = id == cmdListUnread || id == cmdListRead;
    }
    const QByteArray text = m_commandSet.GetCommandText();
    if (IsPortOpen() && !text.isEmpty()) {
        if (m_status)
            m_status->SetFailedCommand(QString::fromLatin1(text));
        // A command that did not wholly leave was not given to the modem:
        // no answer is awaited for it, and a PDU cut short was never sent
        // (its Ctrl-Z is the last byte).
        switch (WriteCommandText(text)) {
        case WriteOutcome::Written:
            break;
        case WriteOutcome::LineLost:
            OnPortLost();
            return;
        case WriteOutcome::Stopped:
            // The thread ends; closing now (which drops the unwritten rest)
            // hands the request back at once.
            ClosePort(CloseCause::Stop);
            return;
        case WriteOutcome::HeldBack:
            m_timeoutNote = QStringLiteral(" (the modem did not take the command: flow control held it back)");
            RaiseError(deTimeout);
            return;
        }
    }
    m_replyAwaited = true;
    SetCommandTime(Clock::now());
}

void TVGSMDevice::ClearReply()
{
    m_replyAwaited = false;
    std::lock_guard lock(m_bufferLock);
    ClearKeepingUnfinishedPiece();
    m_commandTime = Clock::now();
}

void TVGSMDevice::ClearKeepingUnfinishedPiece()
{
    // A +CDS report that arrived right behind the final result code is not
    // stored on the modem: clearing its header away while the PDU line is
    // still on the wire would lose it for good. The next chunk completes it
    // and CommRxChar takes it out as usual.
    m_listingAwaited = false;
    m_listed.clear();
    const QByteArray piece = AtUnsolicited::UnfinishedTail(m_receiveBuffer);
    const auto now = Clock::now();
    const bool sameAsKept = m_keptPieceSize > 0 && !piece.isEmpty() && piece.size() == m_receiveBuffer.size();
    if (piece.isEmpty() || (sameAsKept && now - m_keptPieceSince > m_timing.unfinishedPieceLimit)) {
        m_receiveBuffer.clear();
        m_keptPieceSize = 0;
        return;
    }
    if (!sameAsKept)
        m_keptPieceSince = now;
    m_receiveBuffer = piece;
    m_keptPieceSize = piece.size();
}

void TVGSMDevice::DropReceived()
{
    std::lock_guard lock(m_bufferLock);
    m_receiveBuffer.clear();
    m_keptPieceSize = 0;
    m_listingAwaited = false;
    m_listed.clear();
}

void TVGSMDevice::EndCommand()
{
    // A full reset, not just "no command": a final status left behind would
    // be seen again by the next tick's dispatch.
    m_commandSet.Reset();
    SetProcess(dpIdle);
}

QByteArray TVGSMDevice::GetReceivedText() const
{
    std::lock_guard lock(m_bufferLock);
    return m_receiveBuffer;
}

QList<AtUnsolicited::ListedMessage> TVGSMDevice::TakeListedSoFar()
{
    std::lock_guard lock(m_bufferLock);
    return std::exchange(m_listed, {});
}

std::chrono::steady_clock::time_point TVGSMDevice::GetCommandTime() const
{
    std::lock_guard lock(m_bufferLock);
    return m_commandTime;
}

void TVGSMDevice::SetCommandTime(std::chrono::steady_clock::time_point t)
{
    std::lock_guard lock(m_bufferLock);
    m_commandTime = t;
}

int TVGSMDevice::ScaledTimeout() const
{
    return static_cast<int>(m_commandSet.GetTimeout() * m_timing.timeoutScale);
}

void TVGSMDevice::CheckTimeout()
{
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - GetCommandTime());
    if (since.count() > ScaledTimeout())
        RaiseError(deTimeout);
}

int TVGSMDevice::GetErrorMask() const
{
    std::lock_guard lock(m_bufferLock);
    return m_errorMask;
}

void TVGSMDevice::RaiseError(int bit)
{
    {
        std::lock_guard lock(m_bufferLock);
        if (m_errorMask & (1 << bit))
            return;
        m_errorMask |= 1 << bit;
    }
    switch (bit) {
    case deHandshakeDone:
        CapabilityCheck();
        break;
    case deSIMCheck:
        ClosePort(CloseCause::Fault);
        if (m_status)
            m_status->SetHaltReason(hrSIMCheck);
        PostLogEvent(kEventSimPinPukLocked, QString());
        break;
    case deTimeout: {
        const QString command = QString::fromLatin1(m_commandSet.GetCommandText()) + m_timeoutNote;
        m_timeoutNote.clear();
        ClosePort(CloseCause::Timeout);
        if (m_status)
            m_status->SetHaltReason(hrTimeout);
        PostLogEvent(kEventDeviceDisconnectedNotResponding, command);
        break;
    }
    case deCMEError: {
        const int code = m_commandSet.GetCMEError();
        const QByteArray command = m_commandSet.GetCommandText();
        const QString message = QStringLiteral("Number: ") + QString::number(code) + QStringLiteral(" - ") +
                                TGSMSLib::GetCMEErrorText(code) + QStringLiteral(". AT-Command:") + QString::fromLatin1(command) +
                                QStringLiteral(". AT-Command Response:") +
                                QString::fromLatin1(m_commandSet.GetReplyText());
        ClosePort(CloseCause::Fault);
        if (m_status) {
            m_status->SetHaltReason(hrCMEError);
            m_status->SetLastCMEError(code);
            m_status->SetLastCMEErrorCommand(QString::fromLatin1(command));
        }
        PostLogEvent(kEventCmeError, message);
        break;
    }
    case deModemBusy: {
        // The modem keeps saying it is busy while it initialises (Huawei
        // E173 with a slow SIM: +CMS ERROR 515 for the first seconds).
        // Waiting here would leave the device idle for good; a fresh start
        // through the supervisor asks again later.
        // Dispatch recorded the answer in the status before the step ran.
        const int code = m_status ? m_status->GetLastCMSError() : kNoErrorCode;
        const QString command = m_status ? m_status->GetLastCMSErrorCommand() : QString();
        ClosePort(CloseCause::Fault);
        if (m_status) {
            m_status->SetLastCMSError(code);
            m_status->SetLastCMSErrorCommand(command);
        }
        PostLogEvent(kEventDeviceBusy, QStringLiteral("+CMS ERROR: ") + QString::number(code) + QStringLiteral(". AT-Command:") +
                               command);
        break;
    }
    default:
        break;
    }
}

void TVGSMDevice::CapabilityCheck()
{
    if (!m_status)
        return;
    const bool listing = m_status->GetDeviceCMGLPDU() == capSupported;
    const bool pduMode = m_status->GetDeviceCMGFPDU() == capSupported;
    if (listing && pduMode) {
        m_status->SetLastCMEError(kNoErrorCode);
        m_status->SetLastCMSError(kNoErrorCode);
        return;
    }
    int handshake = hsNoPDUSupport;
    bool close = true;
    if (!listing && pduMode) {
        handshake = hsSendOnly;
        close = m_settings && m_settings->GetLoadInbox();
    } else if (listing && !pduMode) {
        handshake = hsReadOnly;
        close = m_settings && m_settings->GetEnableSMSSend();
    }
    if (close)
        ClosePort(CloseCause::Fault);
    m_status->SetHandshakeState(handshake);
    m_status->SetHaltReason(hrMissingCapability);
}

void TVGSMDevice::PostLogEvent(int code, const QString &message)
{
    const WallClock::Pin oneReading;
    auto event = std::make_unique<TVGSMServerLogEvent>();
    event->SetEvent(DeviceCode(), code, message, PortName());
    event->SetDeviceCode(DeviceCode());
    if (m_status) {
        const int last = m_status->GetEventCode();
        if (!(code == 403 && (last == 404 || last == 405)))
            m_status->SetEventCode(code);
    }
    if (m_mailbox)
        m_mailbox->AddResult(std::move(event));
}

void TVGSMDevice::PostATTrace(const QByteArray &text)
{
    if (!IsPortOpen() || !m_mailbox)
        return;
    // Made and filled in one moment: one reading of the clock.
    const WallClock::Pin oneReading;
    auto trace = std::make_unique<TVGSMServerLogATCommand>();
    trace->SetEvent(DeviceCode(), TVGSMServerLogATCommand::EventCode, QString::fromLatin1(text), DeviceCode());
    trace->SetDeviceCode(DeviceCode());
    m_mailbox->AddResult(std::move(trace));
}
