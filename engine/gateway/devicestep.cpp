#include "engine/gateway/devicestep.h"

#include "core/mailbox/devicestatus.h"
#include "core/mailbox/receivedpdu.h"
#include "core/mailbox/sendcommand.h"
#include "core/mailbox/serverlog.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "engine/status/corvanemonitor.h"
#include "engine/status/remotecontrolcommand.h"
#include "engine/status/smsservicestatus.h"
#include "store/inbox_adapter.h"
#include "store/sendqueue_adapter.h"

#include <QDateTime>

#include <exception>

namespace {

constexpr int kEventEventTasksBehind = 205;
constexpr int kEventSendLogFailed = 2301;
constexpr int kEventInboxInsertFailed = 2401;

}  // namespace

TVDeviceStep::TVDeviceStep(const TVDeviceStepOutputs &outputs) : m_outputs(outputs) {}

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
    auto snapshot = std::make_unique<TVCorvaneMonitor>();
    snapshot->SetDBConnectionString(dbConnectionString);
    RecordUnrecordedAgain();
    // All configured devices count, running or not: the more devices share
    // the queue, the bigger each one's batch, so a batch outlasts the step.
    const int limit = 2 * configuredDevices;
    try {
        for (TVStepDevice *device : devices) {
            TVSMSServiceStatus &status = device->GetStatus();
            snapshot->AddServiceStatus(status);
            TVGSMObjectContainer &mailbox = device->GetContainer();
            // New work only for a device that finished what it was given.
            if (!mailbox.IsIdle())
                continue;
            TVItemList_GSMObject results;
            mailbox.TakeAllResults(results);
            if (results.GetCount() > 0) {
                TVItemList_GSMObject deleteCommands;
                ProcessDeviceResults(results, deleteCommands, status);
                mailbox.AddRequests(deleteCommands);
                // Before the device's queue is read: what is finished is
                // gone from it then.
                ArchiveRecordedMessages();
            }
            if (!CanSend(status, engineState))
                continue;
            TVItemList_GSMObject commands;
            LoadOutgoingSMS(commands, limit, status.GetSettings().GetDeviceCode(),
                            status.GetSettings().GetMessageSignature());
            mailbox.AddRequests(commands);
        }
    } catch (const std::exception &) {
        // The remaining devices wait for the next step; the snapshot still goes.
    }
    ArchiveRecordedMessages();
    snapshot->SetServerState(engineState);
    m_outputs.engineMailbox->AddResult(std::move(snapshot));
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

void TVDeviceStep::RecordFinishedSends(const std::vector<TVStepDevice *> &devices)
{
    // Recorded as soon as a device returns them, not when its batch is
    // done: a crash loses only what was answered since the last pass.
    for (TVStepDevice *device : devices) {
        TVItemList_GSMObject finished;
        if (!device->GetContainer().TakeResultsOfKind(gokSendCommand, finished))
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
        newMessages = newMessages || folder == 0;
        newReports = newReports || folder == 7;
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
        command->SetDeviceCode(received.GetDeviceCode());
        deleteCommands.Add(std::move(command));
    }

    const bool toEventTasks = m_outputs.eventTasksRun && m_outputs.eventTasksRun();
    while (stored.GetCount() > 0) {
        std::unique_ptr<TGSMSInbox> message = stored.Remove(0);
        if (toEventTasks)
            PassToEventTasks(std::move(message));
    }
}

void TVDeviceStep::PassToEventTasks(std::unique_ptr<TGSMSInbox> message)
{
    const int waiting = m_outputs.eventMailbox->GetRequestCount();
    if (waiting >= m_outputs.eventMailboxLimit) {
        m_outputs.postLogEvent(kEventEventTasksBehind,
                               QStringLiteral("Event tasks are %1 messages behind; received message %2 from %3 is "
                                              "not passed to them")
                                   .arg(waiting)
                                   .arg(message->GetID(), message->GetMobileNumber()));
        return;
    }
    m_outputs.eventMailbox->AddRequest(std::move(message));
}

// ---------------------------------------------------------------- send results

void TVDeviceStep::ProcessSendResult(std::unique_ptr<TVGSMObject> object)
{
    auto *typed = dynamic_cast<TVGSMCommand_SendSMSOutboxRecipient *>(object.get());
    if (!typed)
        return;
    std::unique_ptr<TVGSMCommand_SendSMSOutboxRecipient> command(typed);
    (void)object.release();
    if (!command->GetRecipient())
        return;
    const bool recorded = StoreSendResult(*command->GetRecipient());
    PostNotice(dctOutbox);
    if (recorded)
        return;
    m_outputs.postLogEvent(kEventSendLogFailed,
                           QStringLiteral("Send result kept to be recorded again (%1): %2")
                               .arg(TVUnrecordedSends::Describe(*command),
                                    m_sendQueue ? m_sendQueue->GetLastError().text
                                                : QStringLiteral("no database connection")));
    m_unrecorded.Keep(std::move(command));
}

void TVDeviceStep::RecordUnrecordedAgain()
{
    if (m_unrecorded.GetCount() == 0 || !m_sendQueue)
        return;
    m_unrecorded.RecordAgain([this](const TGSMSOutboxRecipient &recipient) {
        if (!StoreSendResult(recipient))
            return false;
        PostNotice(dctOutbox);
        return true;
    });
    ArchiveRecordedMessages();
}

void TVDeviceStep::ReportUnrecordedAtStop()
{
    for (const auto &command : m_unrecorded.TakeAll())
        m_outputs.postLogEvent(kEventSendLogFailed,
                               QStringLiteral("Send result lost at stop, the recipient may be sent again (%1)")
                                   .arg(TVUnrecordedSends::Describe(*command)));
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
        if (object->GetKind() == gokSendCommand)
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
    m_inbox->StoreReceived(input, stored, duplicates, undecodable, storedCount, gotMessage, gotStatusReport);
    if (stored.GetCount() + duplicates.GetCount() + undecodable.GetCount() >= before) {
        m_lastStoreError.clear();
        return;
    }
    // The modem keeps the message and offers it again every read pass: one
    // line per cause, not one per pass.
    const QString reason = m_inbox->GetLastError().text;
    if (reason != m_lastStoreError) {
        m_lastStoreError = reason;
        m_outputs.postLogEvent(kEventInboxInsertFailed, QStringLiteral("Received message left on the device: ") + reason);
    }
}

bool TVDeviceStep::StoreSendResult(const TGSMSOutboxRecipient &recipient)
{
    if (!m_sendQueue || !m_sendQueue->LogSendAttempt(recipient))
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
    if (m_sendQueue)
        m_sendQueue->LoadSendCommands(commands, limit, deviceCode, true, signature, QString());
}
