#pragma once

#include "core/base.h"
#include "core/mailbox/devicestatus.h"
#include "engine/modem/atcommandset.h"
#include "engine/modem/atunsolicited.h"
#include "engine/modem/doorbell.h"
#include "engine/modem/memorytypeindexer.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QSerialPort;
class TVGSMDeviceContainer;
class TVGSMObjectContainer;
class TVSMSServiceSettings;
class TGSMSOutboxRecipient;
class TVGSMCommand_DeleteSmsOnMemory;

// Error events of a device: raising event n sets bit n of the error mask;
// each acts at most once per opening of the port.
enum GSMDeviceErrorBit : int {
    deHandshakeDone = 0,       // capability check
    deReadPassDone = 1,
    deSendDone = 2,
    dePropertiesDone = 3,
    deSIMCheck = 5,            // close, halt reason 5, event 4101
    dePortClosed = 6,
    deNewMessageIndication = 7,
    deTimeout = 8,             // close, halt reason 1, event 404
    deStatusReport = 9,
    deUSSD = 10,
    deCMEError = 11,           // close, halt reason 2, event 4099
    deCMS330 = 12,             // SMSC address unknown on a send step
    deModemBusy = 13,          // close, event 4058: let the supervisor reopen
    deCMSError = 14,
};

// One GSM modem on one serial port, driven by its device thread: the thread
// opens the port once, then calls Tick and waits for the next tick in
// between (WaitForData): at most the loop sleep, and no longer than the
// running command's answer takes to arrive. A ready modem with nothing to
// do rests longer, until its next inbox read or property pass; a request
// posted to its mailbox, a stop or anything the modem says ends the rest
// at once. Everything the modem says is collected in the receive
// buffer and classified against the running command on the device thread;
// the QSerialPort is created, used and destroyed there too.
//
// The device talks to the engine through its mailbox (requests in, results
// out) and its device status; both have their own locks.
class TVGSMDevice : public TVBase {
public:
    // Periods the process waits for. The defaults are the gateway's; tests
    // shorten them so a dialogue runs in well under a second.
    struct Timing {
        std::chrono::milliseconds readInterval{7000};
        std::chrono::milliseconds propertiesInterval{60000};
        // Every command time-out is multiplied by this.
        double timeoutScale = 1.0;
        // An unsolicited piece kept across a cleared reply (a +CDS header
        // whose PDU line is still on its way) is given up when it is still
        // unfinished at a clear this long after it was first kept.
        std::chrono::milliseconds unfinishedPieceLimit{3000};
        // A ready modem with nothing to do rests until its next periodic
        // step, at most this long (a test that plays the device thread
        // itself looks at its state between short rests).
        std::chrono::milliseconds longestRest{std::chrono::hours(24)};
    };

    // Receive buffers beyond this many bytes are a fault of the line. The
    // entries of a message listing (AT+CMGL) do not count: they are taken
    // out of the buffer as they come, so a storage of thousands of messages
    // is read whole.
    static constexpr int kReceiveBufferLimit = 256 * 1024;
    static constexpr int kNoErrorCode = TVGSMDeviceStatus::NoErrorCode;
    // The error code field before a port was tried at all.
    static constexpr int kPortNotTried = 0x10000;

    // Takes the settings, mailbox and status out of the bundle (none of them
    // owned) and frees the bundle.
    explicit TVGSMDevice(std::unique_ptr<TVGSMDeviceContainer> bundle);
    TVGSMDevice(const TVGSMDevice &) = delete;
    TVGSMDevice &operator=(const TVGSMDevice &) = delete;
    ~TVGSMDevice() override;

    void SetTiming(const Timing &timing) { m_timing = timing; }

    // Why the line is closed. A send in progress goes back to the engine;
    // whether the try it was on counts against the message's retries
    // depends on this: the modem's refusal or silence after the PDU counts,
    // a line that went away before the modem answered does not, and a stop
    // counts an interrupted pass as one try unless a PDU was still out.
    enum class CloseCause { Stop, LineLost, Timeout, Fault, StrayPrompt };

    // --- port (device thread only) ---
    void OpenPort();
    void ClosePort(CloseCause cause = CloseCause::Stop);
    bool IsPortOpen() const;
    // The handshake is over and the modem takes work (dsReady).
    bool IsReady() const;
    // The pause between two ticks, taking in every chunk that arrives. It
    // ends as soon as the running command's answer is complete (final
    // result, error or prompt), so the next command goes out at once; it
    // does not wait at all while the process stands between two commands
    // (the next part of a message, a request just taken); otherwise it lasts
    // `wait`, the loop sleep, or the longer rest of a ready modem with
    // nothing to do. Returns at once when the port is closed.
    void WaitForData(std::chrono::milliseconds wait);
    // Ends the device thread's current or next pause; any thread.
    void Wake() const { m_doorbell.Ring(); }
    // The device thread is to stop: a pause ends, and a write that flow
    // control holds back is given up (the command fails and the port
    // closes) instead of waiting out the command's time-out. Any thread.
    void AskStop();
    // How long a held-back write waits between two looks at the stop signal.
    static constexpr std::chrono::milliseconds kWriteSlice{50};

    int GetLoopSleep() const { return m_loopSleepMs; }
    void SetLoopSleep(int ms);
    int GetPDUTimeout() const { return m_pduTimeoutMs; }
    void SetPDUTimeout(int ms);

    // --- process ---
    void Tick();
    // A PDU went to the modem and its final answer (the message reference,
    // or a refusal) has not been handled yet: the SMS may already be on its
    // way to the network. Ticking on until this turns false gives the send
    // its true outcome and starts nothing new.
    bool IsAwaitingSubmitAnswer() const;
    // That, or "AT+CMGS=" went out and its prompt has not come yet: a modem
    // left at the prompt waits for a PDU and takes every later "AT" for
    // one, so the device would never get an answer again. A stop ticks on
    // through this as well.
    bool IsSendUnderWay() const;
    GSMDeviceProcess GetProcess() const { return m_process; }
    void SetProcess(GSMDeviceProcess process);

    // --- command exchange ---
    void SendCommand();
    void ClearReply();
    void EndCommand();
    QByteArray GetReceivedText() const;
    // The entries of the running message listing taken out of the receive
    // buffer so far, handed over once.
    QList<AtUnsolicited::ListedMessage> TakeListedSoFar();
    void CheckTimeout();
    void RaiseError(int bit);
    int GetErrorMask() const;
    std::chrono::steady_clock::time_point GetCommandTime() const;
    void SetCommandTime(std::chrono::steady_clock::time_point t);
    void PostLogEvent(int code, const QString &message);

    // One chunk from the port: unsolicited lines out, trace, buffer grows.
    void CommRxChar(const QByteArray &chunk);

    const TVATCommandSet &GetCommandSet() const { return m_commandSet; }
    const TVMemoryTypeIndexer &GetSMSStorages() const { return m_smsStorages; }

private:
    using Clock = std::chrono::steady_clock;

    void ApplyPortSettings();
    enum class WriteOutcome {
        Written,   // every byte left for the line
        HeldBack,  // the modem (flow control) did not take it within the time-out
        Stopped,   // the stop came while it waited
        LineLost,  // the port failed
    };
    // Writes the command and waits, in short slices that also watch the stop
    // signal, until every byte has left or the command's time-out is over.
    WriteOutcome WriteCommandText(const QByteArray &text);
    // Drops whatever the port still holds for the modem, in Qt's buffer and
    // the system's.
    void DiscardUnwritten();
    // Empties the receive buffer but keeps an unfinished unsolicited piece
    // at its end; caller holds m_bufferLock.
    void ClearKeepingUnfinishedPiece();
    // Empties it outright: the line is gone, nothing on it can complete.
    void DropReceived();
    void OnPortLost();
    // Takes in whatever the port holds or brings within waitMs; false when
    // the line was lost on the way (the port is closed then). gotData tells
    // whether anything came, rung whether the doorbell ended the wait.
    bool ReceiveWaiting(int waitMs, bool *gotData = nullptr, bool *rung = nullptr);
    enum class LineWait { Quiet, Stirred, Rung };
    // Waits up to waitMs (0: only looks) for the line to stir or the
    // doorbell to ring.
    LineWait AwaitLine(int waitMs) const;
    // How long the pause after a tick may last: the loop sleep, or longer
    // for a ready modem that has nothing to do until its next periodic step.
    std::chrono::milliseconds PauseLength(std::chrono::milliseconds loopSleep) const;
    // The process stands between two commands: its next tick writes one (or
    // ends the step) without waiting for the modem.
    bool HasStepDue() const;
    void PostATTrace(const QByteArray &text);
    int ScaledTimeout() const;
    void CapabilityCheck();
    void Finish();
    void AdvanceTo(ATCommandId id);
    bool IsFinal() const { return m_commandSet.GetReplyStatus() != rsNone; }

    void Dispatch();
    // Writes the value a successful answer carries into the device status.
    void StoreAnswer();
    void StepPrompt();
    void StepExecuteCommand();
    void StepHandshake();
    bool PrepareExtraInit();
    void StepExtraInit();
    void StepIndicationSet();
    void StepReadProperties();
    void StepReadSMS();
    void NextStorage();
    void StepSendSMS();
    void StepDeleteSMS();
    bool IsModemBusy() const;
    // Ends the request in progress: a send goes to the results as it is
    // (unsent unless every part went out), its open try settled by the
    // cause (pduOut: a PDU was written and not answered), anything else is
    // freed.
    void ReleaseRequestInProgress(CloseCause cause, bool pduOut, const QString &reason);
    // Why a send in progress ends with the line, for its send log; called
    // before the command set is reset.
    QString InterruptionText(CloseCause cause, bool pduOut) const;
    // A PDU is out and its final answer has not come.
    bool IsPDUUnanswered() const;
    // Hands one accepted part of a long message to the engine at once.
    void PostSentPart(const TGSMSOutboxRecipient &recipient, int partIndex);
    QString DeviceCode() const;
    QString PortName() const;

    TVSMSServiceSettings *m_settings = nullptr;
    TVGSMObjectContainer *m_mailbox = nullptr;
    TVGSMDeviceStatus *m_status = nullptr;
    std::unique_ptr<QSerialPort> m_port;
    // Rung by the mailbox when a request comes, and by a stop.
    TVDoorbell m_doorbell;
    std::atomic<bool> m_stopAsked{false};
    // Appended to the 404 message of the next time-out.
    QString m_timeoutNote;
    TVATCommandSet m_commandSet;
    TVMemoryTypeIndexer m_smsStorages;
    TVMemoryTypeIndexer m_phonebookStorages;
    Timing m_timing;

    // Shared with whoever hands in received chunks; guarded by m_bufferLock.
    mutable std::mutex m_bufferLock;
    QByteArray m_receiveBuffer;
    // The running command is a message listing: its complete entries go
    // from the buffer to m_listed as they arrive.
    bool m_listingAwaited = false;
    QList<AtUnsolicited::ListedMessage> m_listed;
    Clock::time_point m_commandTime;
    // Length of the kept unfinished piece at the start of the buffer (0:
    // none) and when it was first kept.
    qsizetype m_keptPieceSize = 0;
    Clock::time_point m_keptPieceSince;
    int m_errorMask = 0;

    bool m_replyAwaited = false;
    // Ticks in a row that followed one another without a pause.
    int m_ticksWithoutPause = 0;
    std::optional<Clock::time_point> m_lastPropertiesTime;  // nullopt: never, due at once
    std::optional<Clock::time_point> m_lastReadTime;
    int m_loopSleepMs = 200;
    int m_pduTimeoutMs = 30000;
    int m_partIndex = 0;
    // A try of the send in progress has begun and is not over yet (see
    // TGSMSOutboxRecipient::GetAttemptCount).
    bool m_sendTryOpen = false;
    int m_extraLineCounter = 1;
    int m_indicationAttempt = 1;
    QByteArray m_currentMemory;
    QByteArray m_indicationAnswer;
    GSMDeviceProcess m_process = dpNotOpened;

    // Read passes (numbered across the process, see TVReceivedPDU::GetReadPass)
    // since the port was last opened: the first one this opening could run,
    // and the latest one started (0: none yet).
    quint64 m_firstReadPass = 0;
    quint64 m_readPass = 0;
    // Per storage and index, the latest read pass started when this device
    // sent the delete for it: passes up to that number listed the message
    // that delete removed, so their deletes of the index are stale.
    std::map<std::pair<QString, int>, quint64> m_deletedAfterPass;
    // True when the delete may go to the modem: the message its read pass
    // listed is still the one at its index, as far as this device knows.
    bool IsDeleteCurrent(const TVGSMCommand_DeleteSmsOnMemory &command) const;
    // Numbers a new read pass; the last number given so far.
    static quint64 NewReadPass();
    static quint64 LastReadPass();
};
