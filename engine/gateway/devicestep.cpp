#include "engine/gateway/devicestep.h"

#include "core/event_codes.h"
#include "core/mailbox/devicestatus.h"
#include "core/mailbox/receivedpdu.h"
#include "core/mailbox/sendcommand.h"
#include "core/mailbox/sentpart.h"
#include "core/mailbox/serverlog.h"
#include "core/messages/folder_codes.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "core/status/corvanemonitor.h"
#include "core/status/remotecontrolcommand.h"
#include "core/status/smsservicestatus.h"
#include "core/wall_clock.h"
#include "store/inbox_adapter.h"
#include "store/sendqueue_adapter.h"

#include <QDateTime>

#include <exception>
#include <map>

namespace {


}  // namespace

TVDeviceStep::TVDeviceStep(const TVDeviceStepOutputs &outputs)
    : m_outputs(outputs),
      m_sendQueueReads(outputs.postLogEvent, outputs.databaseAnswers),
      m_storeFailures(outputs.postLogEvent),
      m_stepFailures(outputs.postLogEvent),
      m_batchFailures(outputs.postLogEvent)
{
}

TVDeviceStep::~TVDeviceStep() = default;

void TVDeviceStep::Bind(const QSqlDatabase &db)
{
    m_sendQueue = std::make_unique<TVDBItemList_SMSOutboxRecipient>();
    m_sendQueue->SetConnection(db);
    m_inbox = std::make_unique<TVDBItemList_SMSInbox>();
    m_inbox->SetConnection(db);
}

void TVDeviceStep::Unbind()
{
    m_inbox.reset();
    m_sendQueue.reset();
}

void TVDeviceStep::PostNotice(int table)
{
    m_outputs.engineMailbox->AddResult(std::make_unique<TVGSMServerLogEventDB>(table));
}

// ---------------------------------------------------------------- step

void TVDeviceStep::Step(const std::vector<TVStepDevice *> &devices, int engineState, int configuredDevices,
                        const QString &dbConnectionString)
{
    // One reading of the clock for the snapshot, its copies of every status
    // and the Outbox look, rather than a few per device.
    const WallClock::Pin oneReading;
    auto snapshot = std::make_unique<TVCorvaneMonitor>();
    snapshot->SetDBConnectionString(dbConnectionString);
    RecordUnrecordedAgain();
    // All configured devices count, running or not: the more devices share
    // the queue, the bigger each one's batch, so a batch outlasts the step.
    const int limit = 2 * configuredDevices;
    try {
        const std::optional<std::map<QString, bool>> due = DevicesWithDueMessages(devices, engineState);
        for (TVStepDevice *device : devices) {
            snapshot->AddServiceStatus(device->GetStatus());
            StepDevice(*device, engineState, limit, due ? &*due : nullptr);
        }
        m_stepFailures.Clear(QStringLiteral("Device steps run through again"));
    } catch (const std::exception &e) {
        // The remaining devices wait for the next step; the snapshot still goes.
        m_stepFailures.Fail(kEventEnginePassFailed,
                            QStringLiteral("A device step broke off, the devices after it wait for the next: %1")
                                .arg(QString::fromLocal8Bit(e.what())));
    }
    ArchiveRecordedMessages();
    snapshot->SetServerState(engineState);
    snapshot->SetProblem(m_sendQueueReads.GetProblem());
    m_outputs.engineMailbox->AddResult(std::move(snapshot));
}

void TVDeviceStep::StepFinishedBatches(const std::vector<TVStepDevice *> &devices, int engineState,
                                       int configuredDevices)
{
    // A device sends its batch in a moment when the modem answers at once;
    // were it to wait for the next step (a second or more), it would spend
    // most of its time idle with small batches. So the end of a batch is the
    // moment for the next one; every other device waits for the step.
    bool any = false;
    try {
        for (TVStepDevice *device : devices) {
            if (!device->GetContainer().IsIdle())
                continue;
            // A device that just became ready gets its first batch now, not
            // a second and more later at the next step.
            const bool batchDone = device->IsBatchOut();
            if (!batchDone && (device->CouldSendAtLastLook() || !CanSend(device->GetStatus(), engineState)))
                continue;
            if (!any)
                RecordUnrecordedAgain();
            any = true;
            StepDevice(*device, engineState, 2 * configuredDevices);
        }
        if (any)
            m_batchFailures.Clear(QStringLiteral("Devices that finished a batch get the next at once again"));
    } catch (const std::exception &e) {
        // The rest is left to the next step.
        m_batchFailures.Fail(kEventEnginePassFailed,
                             QStringLiteral("Giving a device that finished its batch the next broke off, the rest "
                                            "waits for the next step: %1")
                                 .arg(QString::fromLocal8Bit(e.what())));
    }
    if (any)
        ArchiveRecordedMessages();
}

void TVDeviceStep::StepDevice(TVStepDevice &device, int engineState, int limit, const std::map<QString, bool> *due)
{
    TVSMSServiceStatus &status = device.GetStatus();
    TVGSMObjectContainer &mailbox = device.GetContainer();
    // New work only for a device that finished what it was given.
    if (!mailbox.IsIdle())
        return;
    device.SetBatchOut(false);
    TVItemList_GSMObject results;
    mailbox.TakeAllResults(results);
    bool sendsRecorded = false;
    for (int i = 0; i < results.GetCount(); ++i)
        sendsRecorded = sendsRecorded || results.GetItem(i)->GetKind() == gokSendCommand;
    if (results.GetCount() > 0) {
        TVItemList_GSMObject deleteCommands;
        ProcessDeviceResults(results, deleteCommands, status);
        mailbox.AddRequests(deleteCommands);
        // Before the device's queue is read: what is finished is gone from
        // it then.
        ArchiveRecordedMessages();
    }
    const bool canSend = CanSend(status, engineState);
    device.SetCouldSend(canSend);
    if (!canSend)
        return;
    // Nothing was due for the device when the step looked; a send result
    // just recorded may have made a retry due, so a device that had one asks,
    // and so does one the look left out (it could not send then).
    if (due && !sendsRecorded) {
        const auto looked = due->find(status.GetSettings().GetDeviceCode());
        if (looked != due->end() && !looked->second)
            return;
    }
    TVItemList_GSMObject commands;
    LoadOutgoingSMS(commands, limit, status.GetSettings().GetDeviceCode(), status.GetSettings().GetMessageSignature());
    if (commands.GetCount() == 0)
        return;
    device.SetBatchOut(true);
    mailbox.AddRequests(commands);
}

bool TVDeviceStep::CanSend(TVSMSServiceStatus &status, int engineState) const
{
    const int network = status.GetDeviceStatus().GetNetworkStatus();
    return (network == nsHomeNetwork || network == nsRoaming) && engineState == esRunning
        && status.GetSettings().GetEnableSMSSend() && status.GetServiceStatus() == ssStarted
        // A result the send log still lacks leaves its recipient due: it
        // would be queued, and sent, again.
        && !m_unrecorded.HasAny(status.GetSettings().GetDeviceCode());
}

std::optional<std::map<QString, bool>> TVDeviceStep::DevicesWithDueMessages(const std::vector<TVStepDevice *> &devices,
                                                                            int engineState)
{
    if (!m_sendQueue)
        return std::nullopt;
    QStringList codes;
    for (TVStepDevice *device : devices) {
        if (CanSend(device->GetStatus(), engineState) && device->GetContainer().IsIdle())
            codes << device->GetStatus().GetSettings().GetDeviceCode();
    }
    // A failed look leaves each device to ask for itself: the step then
    // reads each device's queue on its own.
    const std::optional<std::set<QString>> due = m_sendQueue->DevicesWithDueMessages(codes);
    if (!codes.isEmpty())
        m_sendQueueReads.Looked(due ? TVDBError() : m_sendQueue->GetLastError());
    if (!due)
        return std::nullopt;
    std::map<QString, bool> looked;
    for (const QString &code : codes)
        looked[code] = due->count(code) > 0;
    return looked;
}

void TVDeviceStep::RecordFinishedSends(const std::vector<TVStepDevice *> &devices)
{
    // Recorded as soon as a device returns them, not when its batch is
    // done: a crash loses only what was answered since the last pass.
    for (TVStepDevice *device : devices) {
        TVItemList_GSMObject finished;
        if (!device->GetContainer().TakeResultsOfKinds({gokSentPart, gokSendCommand}, finished))
            continue;
        while (finished.GetCount() > 0)
            ProcessSendResult(finished.Remove(0));
    }
    ArchiveRecordedMessages();
}

void TVDeviceStep::ProcessDeviceResults(TVItemList_GSMObject &results, TVItemList_GSMObject &deleteCommands,
                                        TVSMSServiceStatus &status)
{
    TVItemList_GSMObject logEvents;
    while (results.GetCount() > 0) {
        std::unique_ptr<TVGSMObject> object = results.Remove(0);
        if (!object)
            continue;
        switch (object->GetKind()) {
        case gokReceivedSMS:
            if (const auto *received = dynamic_cast<const TVReceivedPDU_SMSInbox *>(object.get())) {
                try {
                    ProcessReceived(*received, deleteCommands, status);
                } catch (const std::exception &) {
                    // Not deleted from the device: read and stored again later.
                }
            }
            break;
        case gokSentPart:
        case gokSendCommand: ProcessSendResult(std::move(object)); break;
        case gokLogATCommand:
        case gokReserved8: m_outputs.engineMailbox->AddResult(std::move(object)); break;
        case gokLogEvent: logEvents.Add(std::move(object)); break;
        default: break;  // freed
        }
    }
    m_outputs.postLogEvents(logEvents);
}

void TVDeviceStep::ProcessReceived(const TVReceivedPDU_SMSInbox &received, TVItemList_GSMObject &deleteCommands,
                                   TVSMSServiceStatus &status)
{
    TVItemList_SMSInbox input;
    TVItemList_SMSInbox stored;
    TVItemList_SMSInbox duplicates;
    TVItemList_SMSInbox undecodable;
    input.Add(received.ToSMSInbox());
    StoreReceivedSMS(input, stored, duplicates, undecodable);

    bool newMessages = false;
    bool newReports = false;
    for (int i = 0; i < stored.GetCount() && !(newMessages && newReports); ++i) {
        const int folder = stored.GetItem(i)->GetSMSType();
        newMessages = newMessages || folder == fcInbox;
        newReports = newReports || folder == fcStatusReport;
    }
    // An entry that cannot be read is kept with its raw PDU, marked, and
    // leaves the modem like any other: left there it would be listed on
    // every read and fill the storage. Logged once, when stored.
    for (int i = 0; i < undecodable.GetCount(); ++i) {
        const TGSMSInbox *entry = undecodable.GetItem(i);
        m_outputs.postLogEvent(kEventInboxRecordUpdated,
                               QStringLiteral("Received message %1 cannot be read (device %2, storage %3, index %4); "
                                              "stored as %5 with its raw PDU and deleted from the device")
                                   .arg(entry->GetID(), received.GetDeviceCode(), received.GetMemoryType())
                                   .arg(received.GetMemoryIndex())
                                   .arg(TVDBItemList_SMSInbox::UnreadableText()));
        newMessages = true;
    }
    const QDateTime now = QDateTime::currentDateTime();
    if (newMessages) {
        PostNotice(dctInbox);
        status.SetLastInboxChange(now);
    }
    if (newReports) {
        PostNotice(dctStatusReports);
        status.SetLastStatusReportChange(now);
    }

    // Only what is in the database (or never can be) leaves the modem; an
    // entry whose storing failed is read again on the next pass. A "+CDS:"
    // report has no storage and index, so nothing to delete.
    const bool handled = stored.GetCount() > 0 || duplicates.GetCount() > 0 || undecodable.GetCount() > 0;
    if (handled && !received.GetMemoryType().isEmpty() && received.GetMemoryIndex() != -1) {
        auto command = std::make_unique<TVGSMCommand_DeleteSmsOnMemory>();
        command->SetMemoryIndex(received.GetMemoryIndex());
        command->SetMemoryType(received.GetMemoryType());
        command->SetReadPass(received.GetReadPass());
        command->SetDeviceCode(received.GetDeviceCode());
        deleteCommands.Add(std::move(command));
    }

    // What is stored reached the event tasks through its mark, written
    // with its row (StoreReceivedSMS).
}

// ---------------------------------------------------------------- send results

void TVDeviceStep::ProcessSendResult(std::unique_ptr<TVGSMObject> object)
{
    if (!object)
        return;
    const auto *command = dynamic_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(object.get());
    if (object->GetKind() == gokSendCommand && (!command || !command->GetRecipient()))
        return;
    TVSendLogOutcome outcome;
    const bool recorded = RecordResult(*object, &outcome);
    if (command)
        PostNotice(dctOutbox);
    if (recorded) {
        if (command && outcome.givenUp) {
            const TGSMSOutboxRecipient &r = *command->GetRecipient();
            ReportGivenUp(r.GetOutboxID(), r.GetMobileNumber(), outcome.retry, r.GetLastFailure());
        }
        return;
    }
    m_outputs.postLogEvent(kEventOutboxLogInsertFailed,
                           QStringLiteral("Send result kept to be recorded again (%1): %2")
                               .arg(TVUnrecordedSends::Describe(*object),
                                    m_sendQueue ? m_sendQueue->GetLastError().text
                                                : QStringLiteral("no database connection")));
    m_unrecorded.Keep(std::move(object));
}

bool TVDeviceStep::RecordResult(const TVGSMObject &result, TVSendLogOutcome *outcome)
{
    if (const auto *part = dynamic_cast<const TVSentPart *>(&result))
        return m_sendQueue && m_sendQueue->RecordSentPart(*part);
    const auto *command = dynamic_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(&result);
    // Nothing to record: done with.
    if (!command || !command->GetRecipient())
        return true;
    return StoreSendResult(*command->GetRecipient(), outcome);
}

void TVDeviceStep::ReportGivenUp(const QString &outboxId, const QString &number, int tries, const QString &reason)
{
    if (tries < 0) {
        m_outputs.postLogEvent(kEventOutboxLogRecordUpdated,
                               QStringLiteral("Message %1 to %2 cannot be sent and is given up: %3")
                                   .arg(outboxId, number, reason));
        return;
    }
    m_outputs.postLogEvent(kEventOutboxLogRecordUpdated,
                           QStringLiteral("Message %1 to %2 given up after %3 tr%4: %5")
                               .arg(outboxId, number)
                               .arg(tries)
                               .arg(tries == 1 ? QStringLiteral("y") : QStringLiteral("ies"))
                               .arg(reason.isEmpty() ? QStringLiteral("no reason recorded") : reason));
}

void TVDeviceStep::RecordUnrecordedAgain()
{
    if (m_unrecorded.GetCount() == 0 || !m_sendQueue)
        return;
    m_unrecorded.RecordAgain([this](const TVGSMObject &result) {
        TVSendLogOutcome outcome;
        if (!RecordResult(result, &outcome))
            return false;
        if (const auto *command = dynamic_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(&result)) {
            PostNotice(dctOutbox);
            if (outcome.givenUp && command->GetRecipient())
                ReportGivenUp(command->GetRecipient()->GetOutboxID(), command->GetRecipient()->GetMobileNumber(),
                              outcome.retry, command->GetRecipient()->GetLastFailure());
        }
        return true;
    });
    ArchiveRecordedMessages();
}

void TVDeviceStep::ReportUnrecordedAtStop()
{
    for (const auto &result : m_unrecorded.TakeAll())
        m_outputs.postLogEvent(kEventOutboxLogInsertFailed,
                               QStringLiteral("Send result lost at stop, the recipient may be sent again (%1)")
                                   .arg(TVUnrecordedSends::Describe(*result)));
}

void TVDeviceStep::TakeOverResultsOfRemovedDevice(TVItemList_GSMObject &results)
{
    TVItemList_GSMObject logEvents;
    TVItemList_GSMObject unprocessed;
    while (results.GetCount() > 0) {
        std::unique_ptr<TVGSMObject> object = results.Remove(0);
        if (!object)
            continue;
        // A finished send must reach the send log even now, or the recipient
        // is sent again: a device saved in the settings dialog comes back
        // under a new row id, and so with a new supervisor, at the next sync.
        if (object->GetKind() == gokSendCommand || object->GetKind() == gokSentPart)
            ProcessSendResult(std::move(object));
        else if (object->GetKind() == gokLogEvent)
            logEvents.Add(std::move(object));
        else
            unprocessed.Add(std::move(object));
    }
    ArchiveRecordedMessages();
    m_outputs.postLogEvents(logEvents);
    m_outputs.engineMailbox->AddResults(unprocessed);
}

// ---------------------------------------------------------------- remote commands

void TVDeviceStep::ApplyRemoteCommands(const std::vector<TVStepDevice *> &devices)
{
    TVGSMObjectContainer &mailbox = *m_outputs.engineMailbox;
    while (mailbox.TakeNextRequest()) {
        const std::unique_ptr<TVGSMObject> request = mailbox.ReleaseCurrentRequest();
        const auto *command = dynamic_cast<const TVGSMCommand_GSMServiceRemoteControl *>(request.get());
        if (!command || command->GetKind() != gokRemoteControl)
            continue;
        // Only start and stop exist; anything else (a client speaking
        // another version, a typing error) is no reason to stop a modem.
        if (command->GetCommand() != rcStart && command->GetCommand() != rcStop) {
            m_outputs.postLogEvent(kEventDeviceCommandIgnored,
                                   QStringLiteral("Device command %1 for device %2 ignored: only %3 (start) and %4 "
                                                  "(stop) exist")
                                       .arg(command->GetCommand())
                                       .arg(command->GetDeviceCode())
                                       .arg(int(rcStart))
                                       .arg(int(rcStop)));
            continue;
        }
        for (TVStepDevice *device : devices) {
            if (device->GetStatus().GetSettings().GetDeviceCode() == command->GetDeviceCode()) {
                device->SetRunRequest(command->GetCommand());
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- database hooks

void TVDeviceStep::StoreReceivedSMS(TVItemList_SMSInbox &input, TVItemList_SMSInbox &stored,
                                    TVItemList_SMSInbox &duplicates, TVItemList_SMSInbox &undecodable)
{
    if (!m_inbox)
        return;
    int storedCount = 0;
    bool gotMessage = false;
    bool gotStatusReport = false;
    const int before = input.GetCount();
    m_inbox->SetMarkForEventTasks(m_outputs.eventTasksRun && m_outputs.eventTasksRun());
    m_inbox->StoreReceived(input, stored, duplicates, undecodable, storedCount, gotMessage, gotStatusReport);
    if (stored.GetCount() + duplicates.GetCount() + undecodable.GetCount() >= before) {
        // Said once the database takes them again (space back on a full
        // disk): the lines before told that messages stay on the devices.
        m_storeFailures.Clear(QStringLiteral("Received messages are stored again"));
        return;
    }
    // The modem keeps the message and offers it again every read pass: one
    // line per cause, not one per pass.
    m_storeFailures.Fail(kEventInboxInsertFailed,
                         QStringLiteral("Received message left on the device: ") + m_inbox->GetLastError().text);
}

bool TVDeviceStep::StoreSendResult(const TGSMSOutboxRecipient &recipient, TVSendLogOutcome *outcome)
{
    if (!m_sendQueue || !m_sendQueue->LogSendAttempt(recipient, outcome))
        return false;
    m_recordedMessages.insert(recipient.GetOutboxID());
    return true;
}

void TVDeviceStep::ArchiveRecordedMessages()
{
    // A message whose archiving fails now is archived by a later pass of the
    // send queue (when its device's queue has nothing due).
    if (m_sendQueue)
        for (const QString &outboxId : m_recordedMessages)
            m_sendQueue->ArchiveIfDone(outboxId);
    m_recordedMessages.clear();
}

void TVDeviceStep::LoadOutgoingSMS(TVItemList &commands, int limit, const QString &deviceCode,
                                   const QString &signature)
{
    if (!m_sendQueue)
        return;
    m_sendQueue->LoadSendCommands(commands, limit, deviceCode, true, signature, QString());
    m_sendQueueReads.Loaded(m_sendQueue->GetLastError());
    for (const TVRefusedRecipient &refused : m_sendQueue->TakeRefusals()) {
        PostNotice(dctOutbox);
        ReportGivenUp(refused.outboxId, refused.number, -1, refused.reason);
        m_recordedMessages.insert(refused.outboxId);
    }
}

void TVDeviceStep::ReportMessagesWithoutDevice()
{
    if (!m_sendQueue)
        return;
    std::vector<TVMessageWithoutDevice> found;
    if (!m_sendQueue->FindMessagesWithoutDevice(found, kWithoutDeviceBatch))
        return;
    std::set<QString> now;
    for (const TVMessageWithoutDevice &message : found) {
        now.insert(message.outboxId);
        if (m_withoutDevice.count(message.outboxId))
            continue;
        m_outputs.postLogEvent(
            kEventDeviceNotFound,
            message.deviceCode.isEmpty()
                ? QStringLiteral("Message %1 waits in the Outbox without a device code: it is sent once DEVICECODE "
                                 "names a device row of SMSSERVICE")
                      .arg(message.outboxId)
                : QStringLiteral("Message %1 waits in the Outbox for device code \"%2\", which no device row of "
                                 "SMSSERVICE has: it is sent once that device is added")
                      .arg(message.outboxId, message.deviceCode));
    }
    m_withoutDevice = std::move(now);
}
