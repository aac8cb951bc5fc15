#pragma once

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/messages/gsms_inbox.h"
#include "engine/gateway/sendqueuereads.h"
#include "engine/gateway/unrecordedsends.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class TGSMSOutboxRecipient;
class TVCorvaneMonitor;
struct TVSendLogOutcome;
class TVDBItemList_SMSInbox;
class TVDBItemList_SMSOutboxRecipient;
class TVReceivedPDU_SMSInbox;
class TVSMSServiceStatus;

// What the device step sees of one device: the live status and the mailbox
// its supervisor owns, and the supervisor's run request.
class TVStepDevice {
public:
    virtual ~TVStepDevice() = default;
    virtual TVSMSServiceStatus &GetStatus() = 0;
    virtual TVGSMObjectContainer &GetContainer() = 0;
    virtual void SetRunRequest(int request) = 0;

    // The step gave the device sends that it has not all finished yet; its
    // next batch is due the moment its mailbox is idle. Engine thread only.
    bool IsBatchOut() const { return m_batchOut; }
    void SetBatchOut(bool out) { m_batchOut = out; }
    // Whether the device could send when the step last looked at it; one
    // that can now and could not then (it just became ready) is served at
    // once. Engine thread only.
    bool CouldSendAtLastLook() const { return m_couldSend; }
    void SetCouldSend(bool could) { m_couldSend = could; }

private:
    bool m_batchOut = false;
    bool m_couldSend = false;
};

// Where the step's output goes, besides the devices' mailboxes.
struct TVDeviceStepOutputs {
    // Results for the owner: snapshots, AT trace lines, change notices.
    TVGSMObjectContainer *engineMailbox = nullptr;
    // Log events to the log file (the list ends empty).
    std::function<void(TVItemList_GSMObject &)> postLogEvents;
    // One event of the engine itself (code, message).
    std::function<void(int, const QString &)> postLogEvent;
    // Whether stored messages go to the event tasks (tasks enabled and an
    // event-task thread running): each is then marked for them in the
    // transaction that stores it (TVEventTaskQueue).
    std::function<bool()> eventTasksRun;
    // Whether the database still answers; a read that failed because it
    // does not is the engine's connection loss, not a failure of its own.
    std::function<bool()> databaseAnswers;
};

// The part of the engine that moves work between the devices and the
// database, on the engine thread with the engine's connection.
//
// Step (once a second): copies every device's status into a new snapshot;
// a device with nothing queued and nothing in progress has its results
// processed (received messages stored, delete commands sent back for what
// is stored or can never be, log events to the log file, trace lines to the
// owner) and, when it can send, gets its next due messages, at most twice
// the number of configured devices. RecordFinishedSends (every pass) records
// the sends every device has finished, busy or not, and the parts of long
// messages the network accepted; StepFinishedBatches (every pass) gives a
// device that worked through its batch the next one at once instead of at
// the next step, and so does a device that became able to send since the
// step last looked at it (started, back on the network). One step asks the
// database once for every device whether messages are due, and reads the
// wall clock once for all its stamps. A send result the database refuses is
// kept and recorded again before its device gets new sends
// (TVUnrecordedSends).
class TVDeviceStep {
public:
    explicit TVDeviceStep(const TVDeviceStepOutputs &outputs);
    TVDeviceStep(const TVDeviceStep &) = delete;
    TVDeviceStep &operator=(const TVDeviceStep &) = delete;
    ~TVDeviceStep();

    // Binds the step's adapters to the engine's open connection; Unbind
    // frees them (before the connection closes). Without a binding nothing
    // is stored, recorded (results are kept) or loaded.
    void Bind(const QSqlDatabase &db);
    void Unbind();

    // One device step; the snapshot (engine state, database connection
    // string, device copies) goes to the engine mailbox.
    void Step(const std::vector<TVStepDevice *> &devices, int engineState, int configuredDevices,
              const QString &dbConnectionString);
    void RecordFinishedSends(const std::vector<TVStepDevice *> &devices);
    // The devices whose batch is done (their mailboxes idle again), and
    // those that became able to send since the step last looked, get the
    // device step's work now: results processed, the next batch loaded.
    void StepFinishedBatches(const std::vector<TVStepDevice *> &devices, int engineState, int configuredDevices);
    // Logs each Outbox message whose device code no device row has (or
    // that has none), once: it waits, since the row may be added later.
    void ReportMessagesWithoutDevice();
    // The start/stop commands waiting in the engine mailbox's requests: each
    // sets the run request of the first device whose DEVICECODE equals its
    // device code exactly; every request is freed.
    void ApplyRemoteCommands(const std::vector<TVStepDevice *> &devices);
    // What a removed device left in its mailbox: sends are recorded, log
    // events logged, the rest goes to the owner unprocessed.
    void TakeOverResultsOfRemovedDevice(TVItemList_GSMObject &results);

    // Kept send results, recorded again (first thing of every step).
    void RecordUnrecordedAgain();
    int GetUnrecordedCount() const { return m_unrecorded.GetCount(); }
    // At stop: logs every kept result that could still not be recorded.
    void ReportUnrecordedAtStop();

    // At most this many messages without a device are looked at per report.
    static constexpr int kWithoutDeviceBatch = 100;

private:
    // The step's work on one device (see Step); snapshot apart. due: for
    // the devices the step looked at, whether they have messages due (none,
    // or a device it did not look at: the device asks itself).
    void StepDevice(TVStepDevice &device, int engineState, int limit, const std::map<QString, bool> *due = nullptr);
    // The step's one look at the Outbox for the devices that can send now.
    std::optional<std::map<QString, bool>> DevicesWithDueMessages(const std::vector<TVStepDevice *> &devices,
                                                                  int engineState);
    void ProcessDeviceResults(TVItemList_GSMObject &results, TVItemList_GSMObject &deleteCommands,
                              TVSMSServiceStatus &status);
    void ProcessReceived(const TVReceivedPDU_SMSInbox &received, TVItemList_GSMObject &deleteCommands,
                         TVSMSServiceStatus &status);
    // A finished send command or an accepted part: recorded, or kept.
    void ProcessSendResult(std::unique_ptr<TVGSMObject> object);
    bool RecordResult(const TVGSMObject &result, TVSendLogOutcome *outcome);
    // One line for a recipient finished as failed; tries -1: it could never
    // be sent at all.
    void ReportGivenUp(const QString &outboxId, const QString &number, int tries, const QString &reason);
    bool CanSend(TVSMSServiceStatus &status, int engineState) const;
    void PostNotice(int table);

    // Moves the messages of the sends recorded since the last call to the
    // Archive when nothing of them is pending: once per message, after all
    // of its results at hand are in the send log.
    void ArchiveRecordedMessages();

    // Database hooks.
    void StoreReceivedSMS(TVItemList_SMSInbox &input, TVItemList_SMSInbox &stored, TVItemList_SMSInbox &duplicates,
                          TVItemList_SMSInbox &undecodable);
    bool StoreSendResult(const TGSMSOutboxRecipient &recipient, TVSendLogOutcome *outcome);
    void LoadOutgoingSMS(TVItemList &commands, int limit, const QString &deviceCode, const QString &signature);

    TVDeviceStepOutputs m_outputs;
    std::unique_ptr<TVDBItemList_SMSOutboxRecipient> m_sendQueue;
    std::unique_ptr<TVDBItemList_SMSInbox> m_inbox;
    TVUnrecordedSends m_unrecorded;
    TVSendQueueReads m_sendQueueReads;
    // Messages with a send recorded and not yet looked at for archiving.
    std::set<QString> m_recordedMessages;
    // A received message the database does not take, logged once per
    // cause and once more when messages are stored again.
    TVCauseLog m_storeFailures;
    // A step, or a turn of StepFinishedBatches, that broke off with an error.
    TVCauseLog m_stepFailures;
    TVCauseLog m_batchFailures;
    // Outbox messages without a device, as the last report found them.
    std::set<QString> m_withoutDevice;
};
