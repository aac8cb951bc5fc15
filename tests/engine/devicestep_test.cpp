/*
 * Drives TVDeviceStep against a real database from the SendQueueTest fixture, which runs on SQLite
 * and PostgreSQL. Each FakeDevice stands in for a running device, holding a status and a mailbox
 * of requests and results. A test fills the Outbox or a device's results, calls an entry point
 * such as Step, RecordFinishedSends, StepFinishedBatches or ApplyRemoteCommands, and then inspects
 * the queued requests, the tables, the log lines in m_logs and the snapshots and notices in
 * m_engineMailbox. The step must be bound to the database before any call; SetUp binds it and
 * TearDown destroys it before the database goes away.
 */
#include "core/mailbox/receivedpdu.h"
#include "core/mailbox/sendcommand.h"
#include "core/mailbox/sentpart.h"
#include "core/mailbox/serverlog.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "core/pdu_samples.h"
#include "engine/gateway/devicestep.h"
#include "core/status/corvanemonitor.h"
#include "core/status/remotecontrolcommand.h"
#include "core/status/smsservicestatus.h"
#include "core/event_codes.h"
#include "store/inbox_adapter.h"
#include "store/refusing_trigger.h"
#include "core/wall_clock.h"
#include "store/sendqueue_fixture.h"
#include "store/sqlite_statement_counter.h"

#include <gtest/gtest.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

#include <cstring>
#include <stdexcept>
#include <memory>
#include <vector>

namespace {

using PduSamples::Deliver;
using PduSamples::StatusReport;

// A device as a supervisor would hold it, ready to send: registered on its
// home network, started, sending enabled.
struct FakeDevice final : TVStepDevice {
    // The defaults form the one combination that the sending test below shows is able to send, so
    // each case there changes a single field to make the device unable.
    explicit FakeDevice(const QString &code)
    {
        // Each code gets its own row id, for example "GSM1" becomes "{row-GSM1}".
        status.SetID(QStringLiteral("{row-") + code + QLatin1Char('}'));
        status.GetSettings().SetDeviceCode(code);
        status.GetSettings().SetEnableSMSSend(true);
        status.GetDeviceStatus().SetNetworkStatus(nsHomeNetwork);
        status.SetServiceStatus(ssStarted);
    }
    TVSMSServiceStatus &GetStatus() override { return status; }
    TVGSMObjectContainer &GetContainer() override { return mailbox; }
    // Only the last request is kept; it stays -1 until a start or stop reaches this device, which
    // the remote command cases rely on.
    void SetRunRequest(int request) override { runRequest = request; }

    TVSMSServiceStatus status;
    TVGSMObjectContainer mailbox;
    int runRequest = -1;
};

// One log line as the step posts it, whether it came as a single event or as a list.
struct LogLine {
    int code;
    QString message;
};

// Adds the step, its captured outputs and helpers for queueing messages and reading results to the
// queue fixture's database.
class DeviceStepTest : public SendQueueTest {
protected:
    void SetUp() override
    {
        SendQueueTest::SetUp();
        // When the base fixture skipped or failed there is no usable database to bind to, so setup
        // stops here.
        if (IsSkipped() || HasFatalFailure())
            return;
        TVDeviceStepOutputs outputs;
        outputs.engineMailbox = &m_engineMailbox;
        // Drains the list so the step's events end up in m_logs; the static_cast requires every
        // event handed over to be a TVGSMServerLog.
        outputs.postLogEvents = [this](TVItemList_GSMObject &events) {
            while (events.GetCount() > 0) {
                auto event = events.Remove(0);
                auto *log = static_cast<TVGSMServerLog *>(event.get());
                m_logs.push_back({log->GetCode(), log->GetMessage()});
            }
        };
        outputs.postLogEvent = [this](int code, const QString &message) { m_logs.push_back({code, message}); };
        // Reads the member at call time, so a test can switch the event tasks off and on between
        // steps.
        outputs.eventTasksRun = [this] { return m_eventTasksRun; };
        // Kept so a test can build a second step with the same outputs and only one callback
        // replaced.
        m_outputs = outputs;
        m_step = std::make_unique<TVDeviceStep>(outputs);
        // The step is bound before the INSERT below, so the event task row is visible to every
        // step of every test.
        m_step->Bind(Db());
        // An enabled event task: what is stored is marked for it.
        Exec(QStringLiteral("INSERT INTO TASK (TASKID, TASKNAME, TASKMODE, TASKENABLED, ENABLEDBTASK) "
                            "VALUES ('{T-EVENT}', 'Event', 3, 1, 1)"));
    }

    // Rows in EVENTTASKQUEUE, the marks that stored messages leave for the event tasks.
    int Marked() { return Count(QStringLiteral("EVENTTASKQUEUE")); }

    void TearDown() override
    {
        // The step is bound to the base fixture's database, so it is destroyed before the base
        // tears that database down.
        m_step.reset();
        SendQueueTest::TearDown();
    }

    // Messages to GSM1, one recipient each, numbers +4366400000<i>.
    void QueueMessages(int count, const QString &device = QStringLiteral("GSM1"))
    {
        // Message i is created i seconds after message 0, so the queue takes them in index order;
        // for GSM1 and i=0 this gives message {MGSM1-0}, recipient {RGSM1-0} and number
        // +436640000000.
        for (int i = 0; i < count; ++i) {
            QueuedMessage m = Msg(QStringLiteral("{M%1-%2}").arg(device).arg(i));
            m.device = device;
            m.created = m.created.addSecs(i);
            AddMessage(m);
            AddRecipient(QStringLiteral("{R%1-%2}").arg(device).arg(i), m.id, QStringLiteral("+4366400000%1").arg(i));
        }
    }

    // The fixed connection string comes back unchanged in the snapshot, which one test checks.
    void Step(std::vector<TVStepDevice *> devices, int configured, int engineState = esRunning)
    {
        m_step->Step(devices, engineState, configured, QStringLiteral("Driver=QSQLITE;Database=x"));
    }

    // The requests are taken out to read their kinds and then put back, so later checks and steps
    // still see them.
    static std::vector<int> RequestKinds(TVGSMObjectContainer &mailbox)
    {
        TVItemList_GSMObject requests;
        mailbox.TakeAllRequests(requests);
        std::vector<int> kinds;
        for (int i = 0; i < requests.GetCount(); ++i)
            kinds.push_back(requests.GetItem(i)->GetKind());
        mailbox.AddRequests(requests);
        return kinds;
    }

    // What the engine mailbox holds for the owner, by kind (notices by table).
    struct OwnerResults {
        std::vector<TVCorvaneMonitor *> snapshots;
        std::vector<int> noticeTables;
        int traceLines = 0;
        int others = 0;
        TVItemList_GSMObject held;
    };
    void TakeOwnerResults(OwnerResults &out)
    {
        // Takes every result the step posted for the owner since the last call, so each call sees
        // only what came after the previous one.
        m_engineMailbox.TakeAllResults(out.held);
        for (int i = 0; i < out.held.GetCount(); ++i) {
            TVGSMObject *object = out.held.GetItem(i);
            // Snapshots are tested first, then database notices, then AT trace lines by kind;
            // anything else is only counted.
            if (auto *snapshot = dynamic_cast<TVCorvaneMonitor *>(object))
                out.snapshots.push_back(snapshot);
            else if (auto *notice = dynamic_cast<TVGSMServerLogEventDB *>(object))
                out.noticeTables.push_back(notice->GetTable());
            else if (object->GetKind() == gokLogATCommand)
                ++out.traceLines;
            else
                ++out.others;
        }
    }

    // The read pass that listed every message Received makes.
    static constexpr quint64 kReadPass = 41;

    // Builds a listed inbox entry as a device reports it, with storage, index, the fixed read pass
    // and a device and IMSI; an empty storage or index -1 means there is nothing to delete on the
    // modem.
    static std::unique_ptr<TVReceivedPDU_SMSInbox> Received(const QByteArray &pdu, const QString &storage, int index)
    {
        auto received = std::make_unique<TVReceivedPDU_SMSInbox>();
        received->SetPDU(pdu);
        received->SetMemoryType(storage);
        received->SetMemoryIndex(index);
        // A delete the step issues for this entry must carry this same read pass.
        received->SetReadPass(kReadPass);
        received->SetDeviceCode(QStringLiteral("GSM1"));
        received->SetIMSI(QStringLiteral("244912345678901"));
        return received;
    }

    // Loads the next due recipient of the device and returns it as the
    // device would after sending it.
    std::unique_ptr<TVGSMObject> SentCommand(const QString &device, const QString &reference)
    {
        // Loads one due recipient the same way the step does, so the result matches what a real
        // batch would hold.
        TVItemList_GSMObject commands;
        m_queue.LoadSendCommands(commands, 1, device, true, QString());
        // Returns null after recording a failure, so callers must check before using the result.
        if (commands.GetCount() != 1) {
            ADD_FAILURE() << "nothing due for " << device.toStdString();
            return nullptr;
        }
        std::unique_ptr<TVGSMObject> command = commands.Remove(0);
        TGSMSOutboxRecipient *recipient = static_cast<TVGSMCommand_SendSMSOutboxRecipient *>(command.get())->GetRecipient();
        // One try, accepted with the given reference: what RecordFinishedSends writes to
        // OUTBOXLOG.
        recipient->SetAttemptCount(1);
        recipient->SetSent(true);
        recipient->SetMessageRef(reference);
        recipient->SetModifiedDate(QDateTime::currentDateTime());
        return command;
    }

    // The device's next due recipient, sent, waiting in its results.
    void AddSentResult(FakeDevice &device, const QString &reference)
    {
        std::unique_ptr<TVGSMObject> sent = SentCommand(device.status.GetSettings().GetDeviceCode(), reference);
        ASSERT_TRUE(sent);
        // The result now waits in the device mailbox for the step to record it.
        device.mailbox.AddResult(std::move(sent));
    }

    // Returns -1 when no OUTBOXLOG row exists yet, which distinguishes an unrecorded send from a
    // stored SENT value of 0.
    int LoggedSent(const QString &recipientId)
    {
        const QVariant sent = Scalar(QStringLiteral("SELECT SENT FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=?"), {recipientId});
        return sent.isValid() ? sent.toInt() : -1;
    }

    // Counts every captured line with this code, whether it came one at a time or in a list.
    int CountLogs(int code) const
    {
        return int(std::count_if(m_logs.begin(), m_logs.end(), [&](const LogLine &l) { return l.code == code; }));
    }

    // Stands for the owner's mailbox: snapshots, notices and trace lines arrive here as results,
    // and remote commands are placed here as requests.
    TVGSMObjectContainer m_engineMailbox;
    std::vector<LogLine> m_logs;
    // Returned by the eventTasksRun output; tests set it false to show that no marks are written.
    bool m_eventTasksRun = true;
    TVDeviceStepOutputs m_outputs;
    // Built in SetUp; a test that needs other outputs builds its own step instead.
    std::unique_ptr<TVDeviceStep> m_step;
};

// A batch holds twice the configured device count, limited by what is due: with ten messages, 3
// configured give 6, 1 gives 2, and 64 would allow 128 but only 10 exist.
TEST_P(DeviceStepTest, QueuesAtMostTwiceTheConfiguredDevicesPerBatch)
{
    QueueMessages(10);
    FakeDevice gsm1(QStringLiteral("GSM1"));
    struct Case {
        const char *name;
        int configured;
        int expected;
    } cases[] = {{"three configured devices, one running", 3, 6}, {"one device", 1, 2}, {"many devices", 64, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cleared requests are never sent or recorded, so the same ten messages are due again
        // for every case.
        gsm1.mailbox.ClearRequests();
        Step({&gsm1}, c.configured);
        EXPECT_EQ(gsm1.mailbox.GetRequestCount(), c.expected);
        // A batch holds only send commands, one per recipient.
        EXPECT_EQ(RequestKinds(gsm1.mailbox), std::vector<int>(c.expected, gokSendCommand));
    }
}

using StatementCounter = SQLiteStatementCounter;

// Sixty-four idle devices cost one look into the Outbox per step, not one
// each, and the step's stamps one reading of the clock.
TEST_P(DeviceStepTest, AStepAsksTheOutboxOnceForAllDevicesAndReadsTheClockOnce)
{
    // Device codes are zero-padded, GSM01 to GSM64, by arg with width 2.
    std::vector<std::unique_ptr<FakeDevice>> owned;
    std::vector<TVStepDevice *> devices;
    for (int i = 1; i <= 64; ++i) {
        owned.push_back(std::make_unique<FakeDevice>(QStringLiteral("GSM%1").arg(i, 2, 10, QLatin1Char('0'))));
        devices.push_back(owned.back().get());
    }
    // Scheduled a day ahead, this message exists in the Outbox for GSM08 but is not due, so the
    // look finds nothing to send.
    QueuedMessage later = Msg(QStringLiteral("{MLATER}"));
    later.device = QStringLiteral("GSM08");
    later.scheduled = true;
    later.schedule = QDateTime::currentDateTime().addDays(1);
    AddMessage(later);
    AddRecipient(QStringLiteral("{RLATER}"), later.id, QStringLiteral("+43664000001"));

    {
        // Counts statements that touch OUTBOXMASTER only within this scope, so the check covers
        // exactly the one step.
        const StatementCounter outbox(Db(), "OUTBOXMASTER");
        const int readings = WallClock::Readings();
        Step(devices, 64);
        EXPECT_EQ(WallClock::Readings() - readings, 1);
        // The count is checked only where the counter can observe statements on this backend.
        if (outbox.IsCounting())
            EXPECT_EQ(outbox.Count(), 1);
    }
    for (const auto &device : owned)
        EXPECT_EQ(device->mailbox.GetRequestCount(), 0) << device->status.GetSettings().GetDeviceCode().toStdString();
    // One snapshot per step, covering every device handed to it rather than one each.
    OwnerResults first;
    TakeOwnerResults(first);
    ASSERT_EQ(first.snapshots.size(), 1u);
    EXPECT_EQ(first.snapshots[0]->GetServiceStatusList().GetCount(), 64);

    // Something due for one of them: that one gets it, the rest nothing.
    QueueMessages(1, QStringLiteral("GSM37"));
    // The new message is due only for GSM37, so after one shared query only that device gets a
    // request.
    Step(devices, 64);
    for (const auto &device : owned)
        EXPECT_EQ(device->mailbox.GetRequestCount(), device->status.GetSettings().GetDeviceCode() == u"GSM37" ? 1 : 0)
            << device->status.GetSettings().GetDeviceCode().toStdString();
}

// Roaming sends like the home network; any other network state, sending disabled, a service that
// is not started, or an engine that is only connected keeps the request list empty.
TEST_P(DeviceStepTest, SendsOnlyThroughARegisteredStartedDeviceAllowedToSend)
{
    QueueMessages(1);
    struct Case {
        const char *name;
        int network;
        bool enableSend;
        int serviceStatus;
        int engineState;
        bool sends;
    } cases[] = {
        {"home network", nsHomeNetwork, true, ssStarted, esRunning, true},
        {"roaming", nsRoaming, true, ssStarted, esRunning, true},
        {"not registered", nsNotRegistered, true, ssStarted, esRunning, false},
        {"searching", nsSearching, true, ssStarted, esRunning, false},
        {"registration denied", nsRegistrationDenied, true, ssStarted, esRunning, false},
        {"network unknown", nsUnknown, true, ssStarted, esRunning, false},
        {"ENABLESMSSEND off", nsHomeNetwork, false, ssStarted, esRunning, false},
        {"still starting", nsHomeNetwork, true, ssStarting, esRunning, false},
        {"stopping", nsHomeNetwork, true, ssStopping, esRunning, false},
        {"engine only just connected", nsHomeNetwork, true, ssStarted, esConnected, false},
    };
    // Nothing is recorded in any case, so the one queued message stays due and every case can look
    // for it afresh.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice device(QStringLiteral("GSM1"));
        device.status.GetDeviceStatus().SetNetworkStatus(c.network);
        device.status.GetSettings().SetEnableSMSSend(c.enableSend);
        device.status.SetServiceStatus(c.serviceStatus);
        Step({&device}, 1, c.engineState);
        EXPECT_EQ(device.mailbox.GetRequestCount(), c.sends ? 1 : 0);
    }
}

// A device with a request still queued, and one that has taken its request but not finished it,
// both count as busy.
TEST_P(DeviceStepTest, ABusyDeviceGetsNoWorkAndKeepsItsResultsButIsInTheSnapshot)
{
    QueueMessages(2);
    FakeDevice queued(QStringLiteral("GSM1"));
    queued.mailbox.AddRequest(std::make_unique<TVGSMCommand_DeleteSmsOnMemory>());
    queued.mailbox.AddResult(Received(Deliver(QStringLiteral("wait"), 0), QStringLiteral("SM"), 1));
    FakeDevice working(QStringLiteral("GSM1"));
    working.mailbox.AddRequest(std::make_unique<TVGSMCommand_DeleteSmsOnMemory>());
    // Taking the request makes it current, so this device is in the middle of a command with none
    // queued.
    ASSERT_NE(working.mailbox.TakeNextRequest(), nullptr);
    working.mailbox.AddResult(Received(Deliver(QStringLiteral("wait too"), 0), QStringLiteral("SM"), 2));

    Step({&queued, &working}, 2);

    // The waiting request and the result are left alone: no new sends and no received message
    // taken.
    EXPECT_EQ(queued.mailbox.GetRequestCount(), 1);
    EXPECT_EQ(queued.mailbox.GetResultCount(), 1);
    EXPECT_EQ(working.mailbox.GetRequestCount(), 0);
    EXPECT_NE(working.mailbox.GetCurrentRequest(), nullptr);
    EXPECT_EQ(working.mailbox.GetResultCount(), 1);
    // Neither busy device's received message reaches INBOX in this step.
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 0);

    OwnerResults owner;
    TakeOwnerResults(owner);
    ASSERT_EQ(owner.snapshots.size(), 1u);
    const TVItemList_SMSServiceStatus &devices = owner.snapshots[0]->GetServiceStatusList();
    // Both share the code GSM1, yet the snapshot lists each device passed in.
    ASSERT_EQ(devices.GetCount(), 2);
    EXPECT_EQ(devices.GetItem(0)->GetSettings().GetDeviceCode(), QStringLiteral("GSM1"));
    EXPECT_EQ(owner.snapshots[0]->GetServerState(), esRunning);
    EXPECT_EQ(owner.snapshots[0]->GetDBConnectionString(), QStringLiteral("Driver=QSQLITE;Database=x"));
}

// A received entry is deleted from the modem only once it is stored, or when it can never be
// stored, such as a duplicate or a blocked sender; an entry without storage or index has nothing
// to delete.
TEST_P(DeviceStepTest, DeletesFromTheModemExactlyWhatIsStoredOrCanNeverBe)
{
    Exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID,MOBILENUMBER) VALUES('B1','+491701234577')"));
    // The sample's originator is replaced; the table expects this message to be dropped as a
    // blocked sender.
    QByteArray blocked = Deliver(QStringLiteral("buy now"), 0);
    blocked.replace(PduSamples::kOriginator, QByteArray("0C91947110325477"));
    const QByteArray hello = Deliver(QStringLiteral("hello"), 0);

    struct Case {
        const char *name;
        QByteArray pdu;
        QString storage;
        int index;
        bool deleted;
        std::vector<int> notices;
        bool toEventTasks;
    } cases[] = {
        {"new message", hello, "SM", 4, true, {dctInbox}, true},
        {"the same message again", hello, "SM", 5, true, {}, false},
        {"status report", StatusReport(0), "ME", 1, true, {dctStatusReports}, true},
        {"blocked sender", blocked, "SM", 6, true, {}, false},
        {"unreadable, kept with its PDU", QByteArray("07919471214365F7FF"), "SM", 7, true, {dctInbox}, false},
        {"status report by +CDS, no storage", StatusReport(1), "", -1, false, {dctStatusReports}, true},
        {"no index", Deliver(QStringLiteral("no index"), 0), "SM", -1, false, {dctInbox}, true},
    };
    // Running total of marks, so each case checks only the mark it adds.
    int marked = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice device(QStringLiteral("GSM1"));
        // Searching keeps the device from being sent to, so the only request that can appear is a
        // delete.
        device.status.GetDeviceStatus().SetNetworkStatus(nsSearching);
        device.mailbox.AddResult(Received(c.pdu, c.storage, c.index));
        Step({&device}, 1);

        TVItemList_GSMObject requests;
        device.mailbox.TakeAllRequests(requests);
        // An entry reported without storage, or with index -1, is stored but gets no delete.
        ASSERT_EQ(requests.GetCount(), c.deleted ? 1 : 0);
        if (c.deleted) {
            auto *command = dynamic_cast<TVGSMCommand_DeleteSmsOnMemory *>(requests.GetItem(0));
            ASSERT_NE(command, nullptr);
            EXPECT_EQ(command->GetMemoryType(), c.storage);
            EXPECT_EQ(command->GetMemoryIndex(), c.index);
            EXPECT_EQ(command->GetReadPass(), kReadPass) << "the device drops a delete older than its last one";
            EXPECT_EQ(command->GetDeviceCode(), QStringLiteral("GSM1"));
        }
        OwnerResults owner;
        TakeOwnerResults(owner);
        EXPECT_EQ(owner.noticeTables, c.notices);
        // The inbox change stamp is set only when the notices are exactly one inbox notice; the
        // status report stamp whenever a status report notice is posted.
        const bool reported = std::find(c.notices.begin(), c.notices.end(), int(dctStatusReports)) != c.notices.end();
        EXPECT_EQ(device.status.GetLastInboxChange().isValid(), c.notices == std::vector<int>{dctInbox});
        EXPECT_EQ(device.status.GetLastStatusReportChange().isValid(), reported);
        // Only stored messages that are meant for the event tasks add a mark; duplicates, blocked
        // senders and the unreadable entry add none.
        EXPECT_EQ(Marked(), marked + (c.toEventTasks ? 1 : 0));
        marked = Marked();
    }
    // Rows by SMSTYPE over all the cases above; the repeated message and the blocked sender add
    // none.
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=0")), 3);
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=7")), 2);
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=17")), 1);
    EXPECT_EQ(CountLogs(2410), 1) << "the unreadable entry is told once";
}

// An entry nothing can be read from leaves the modem, kept with its raw
// PDU: listed again (its delete lost) it is not stored or told twice.
TEST_P(DeviceStepTest, AnUnreadableEntryIsKeptMarkedDeletedAndToldOnce)
{
    // A PDU from which nothing can be read.
    const QByteArray garbage("0791947121436FFFFF0F");
    FakeDevice device(QStringLiteral("GSM1"));
    // The same entry at index 9 is listed on two passes, as if the first delete had been lost.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // Dropping the earlier delete stands for that delete being lost before the modem carried
        // it out.
        device.mailbox.ClearRequests();
        device.mailbox.AddResult(Received(garbage, QStringLiteral("SM"), 9));
        Step({&device}, 1);
        EXPECT_EQ(RequestKinds(device.mailbox), std::vector<int>{gokDeleteCommand});
    }
    // One row only, keeping the raw PDU as Latin-1 text with the fixed unreadable text as its
    // message, even though the entry was listed twice.
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("PDU=? AND SMSTYPE=0 AND SMSMESSAGE=?"),
                    {QString::fromLatin1(garbage), TVDBItemList_SMSInbox::UnreadableText()}),
              1);
    ASSERT_EQ(CountLogs(2410), 1);
    const LogLine &line = *std::find_if(m_logs.begin(), m_logs.end(), [](const LogLine &l) { return l.code == 2410; });
    // The log line names the storage index, so the entry can be found on the modem.
    EXPECT_TRUE(line.message.contains(QStringLiteral("index 9"))) << line.message.toStdString();
    EXPECT_EQ(Marked(), 0) << "nothing for the event tasks to answer";
}

// A refused insert leaves the entry on the modem, so it is read again; the failure is logged on
// the first pass only, and once the database accepts rows the same entry is stored and deleted.
TEST_P(DeviceStepTest, AnEntryTheDatabaseRefusesStaysOnTheModemAndIsLoggedOnce)
{
    // Makes every insert into INBOX fail until the refusal is removed.
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("INBOX"), QStringLiteral("INSERT"));
    FakeDevice device(QStringLiteral("GSM1"));
    for (int pass = 0; pass < 2; ++pass) {
        device.mailbox.AddResult(Received(Deliver(QStringLiteral("refused"), 0), QStringLiteral("SM"), 3));
        Step({&device}, 1);
        // Without a delete the entry stays on the modem to be read again.
        EXPECT_EQ(device.mailbox.GetRequestCount(), 0) << "no delete command";
    }
    EXPECT_EQ(CountLogs(2401), 1);
    OwnerResults owner;
    TakeOwnerResults(owner);
    // Nothing was stored, so no inbox notice goes to the owner.
    EXPECT_TRUE(owner.noticeTables.empty());
    EXPECT_EQ(Marked(), 0);

    // With inserts accepted again, the same entry at index 3 is stored and deleted.
    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("INBOX"), QStringLiteral("INSERT"));
    device.mailbox.AddResult(Received(Deliver(QStringLiteral("refused"), 0), QStringLiteral("SM"), 3));
    Step({&device}, 1);
    EXPECT_EQ(RequestKinds(device.mailbox), std::vector<int>{gokDeleteCommand});
}

// A full disk as the step meets it: SQLite's own "database or disk is full"
// (the database may grow no further), PostgreSQL's refusal by a trigger.
// Messages stay on the device with one line; once space is back, one more
// line says that they are stored again.
TEST_P(DeviceStepTest, MessagesLeftOnTheDeviceAreLoggedOnceAndOnceMoreWhenStoringResumes)
{
    // Holds the original page limit so it can be restored after the fill.
    QString pageLimit;
    int inboxBefore = 0;
    if (IsPostgreSQL()) {
        InstallRefusal(Db(), true, QStringLiteral("INBOX"), QStringLiteral("INSERT"));
    } else {
        // The file may grow no further, and the room its INBOX pages still
        // have is taken by rows down to ones without text, each with a key
        // as long as a stored message's.
        pageLimit = Scalar(QStringLiteral("PRAGMA max_page_count")).toString();
        // Caps the file at its current page count, so the database cannot grow.
        Exec(QStringLiteral("PRAGMA max_page_count = ") + Scalar(QStringLiteral("PRAGMA page_count")).toString());
        QSqlQuery fill(Db());
        int rows = 0;
        // Sizes halve from 4096 down to 1, then 0, then the loop stops at -1; each size is
        // inserted until an insert fails, so even rows with empty text use up what room is left.
        for (int size = 4096; size >= 0; size = size > 0 ? size / 2 : -1) {
            while (fill.exec(QStringLiteral("INSERT INTO INBOX(INBOXID,SMSTYPE,SMSMESSAGE) VALUES('%1',4,'%2')")
                                 .arg(QUuid::createUuid().toString(), QString(size, QLatin1Char('x')))))
                ++rows;
        }
        // The fill must have ended on a full database and not on some other error; otherwise the
        // test proves nothing.
        ASSERT_TRUE(fill.lastError().text().contains(QStringLiteral("full"))) << fill.lastError().text().toStdString();
        // Counts the filler rows so the final INBOX count can be checked against them.
        inboxBefore = rows;
    }
    FakeDevice device(QStringLiteral("GSM1"));
    // Three passes that each fail to store: one line in total, and no delete on any pass.
    for (int pass = 0; pass < 3; ++pass) {
        device.mailbox.AddResult(Received(Deliver(QStringLiteral("no room"), 0), QStringLiteral("SM"), 3));
        Step({&device}, 1);
        ASSERT_EQ(device.mailbox.GetRequestCount(), 0) << "no delete command";
    }
    ASSERT_EQ(CountLogs(kEventInboxInsertFailed), 1);
    EXPECT_TRUE(m_logs.back().message.startsWith(QStringLiteral("Received message left on the device: ")))
        << m_logs.back().message.toStdString();

    if (IsPostgreSQL())
        RemoveRefusal(Db(), true, QStringLiteral("INBOX"), QStringLiteral("INSERT"));
    else
        Exec(QStringLiteral("PRAGMA max_page_count = ") + pageLimit);
    // Two new messages at indexes 3 and 4 are each stored and deleted once room is back.
    for (int pass = 0; pass < 2; ++pass) {
        device.mailbox.AddResult(Received(Deliver(QStringLiteral("room again %1").arg(pass), 0), QStringLiteral("SM"), 3 + pass));
        Step({&device}, 1);
        EXPECT_EQ(RequestKinds(device.mailbox), std::vector<int>{gokDeleteCommand});
        device.mailbox.ClearRequests();
    }
    EXPECT_EQ(Count(QStringLiteral("INBOX")), inboxBefore + 2);
    // The three passes before give the "3 failed attempts" in the closing line.
    ASSERT_EQ(CountLogs(kEventInboxInsertFailed), 2) << "one more line, once";
    EXPECT_EQ(m_logs.back().code, kEventInboxInsertFailed);
    EXPECT_EQ(m_logs.back().message.toStdString(), "Received messages are stored again (after 3 failed attempts)");
}

// The queue's statements fail as they would with a column renamed by hand,
// a revoked grant or a statement time-out: the messages wait, which is said
// once per cause, shown in every snapshot while it lasts, and said once more
// when the queue is read again.
TEST_P(DeviceStepTest, AQueueThatCannotBeReadIsLoggedOnceShownWhileItLastsAndClearedOnce)
{
    // Renaming either column breaks the queue's statements; the second one also breaks the Outbox
    // look.
    const struct {
        const char *name;
        const char *column;  // of OUTBOXMASTER
    } cases[] = {
        {"the queue's statement fails", "VALIDITYPERIOD"},
        {"the look into the Outbox fails as well", "SCHEDULEDSENT"},
    };
    QueueMessages(1);
    FakeDevice gsm1(QStringLiteral("GSM1"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_logs.clear();
        gsm1.mailbox.ClearRequests();
        const QString column = QString::fromLatin1(c.column);
        // Renames the column so every statement that names it fails, without any change to the
        // rows.
        Exec(QStringLiteral("ALTER TABLE OUTBOXMASTER RENAME COLUMN %1 TO %1_AWAY").arg(column));
        std::size_t linesAfterFirstStep = 0;
        // Four steps against the broken queue; every line must come from the first step.
        for (int step = 0; step < 4; ++step) {
            Step({&gsm1}, 1);
            if (step == 0)
                linesAfterFirstStep = m_logs.size();
        }
        EXPECT_EQ(gsm1.mailbox.GetRequestCount(), 0);
        EXPECT_EQ(CountLogs(kEventSendingQueryFailed), 1) << "one cause: the column is gone";
        EXPECT_EQ(m_logs.size(), linesAfterFirstStep) << "no line repeats at later steps";
        for (const LogLine &line : m_logs)
            EXPECT_TRUE(line.message.startsWith(QStringLiteral("Queued messages wait: cannot ")))
                << line.message.toStdString();
        OwnerResults failing;
        TakeOwnerResults(failing);
        // One snapshot per step, and each carries the problem while it lasts.
        ASSERT_EQ(failing.snapshots.size(), 4u);
        for (const TVCorvaneMonitor *snapshot : failing.snapshots)
            EXPECT_TRUE(snapshot->GetProblem().startsWith(QStringLiteral("Queued messages wait: cannot ")))
                << snapshot->GetProblem().toStdString();

        // Restores the column so the queue can be read again.
        Exec(QStringLiteral("ALTER TABLE OUTBOXMASTER RENAME COLUMN %1_AWAY TO %1").arg(column));
        const std::size_t linesBefore = m_logs.size();
        // Two steps, yet one send: the message goes in the first step and is not loaded again in
        // the second.
        Step({&gsm1}, 1);
        Step({&gsm1}, 1);
        EXPECT_EQ(RequestKinds(gsm1.mailbox), std::vector<int>{gokSendCommand});
        // Exactly one line when the cause clears, under the same code as the failure.
        ASSERT_EQ(m_logs.size(), linesBefore + 1) << "one line when it clears";
        EXPECT_EQ(m_logs.back().code, kEventSendingQueryFailed);
        EXPECT_TRUE(m_logs.back().message.contains(QStringLiteral(" read again; queued messages are sent (after ")))
            << m_logs.back().message.toStdString();
        OwnerResults cleared;
        TakeOwnerResults(cleared);
        // The last snapshot after recovery shows no problem.
        ASSERT_EQ(cleared.snapshots.size(), 2u);
        EXPECT_EQ(cleared.snapshots.back()->GetProblem(), QString());
    }
}

// Work of the step that throws (here the log it hands device events to):
// the step ends early, which is logged once per cause and once more when
// the work runs through again, both for the periodic step and for the one a
// device that finished its batch gets at once.
TEST_P(DeviceStepTest, AStepThatBreaksOffIsLoggedOncePerCauseAndOnceMoreWhenItRunsThrough)
{
    // The same once-per-cause logging is checked for the periodic Step and for
    // StepFinishedBatches, which report with different closing messages.
    const struct {
        const char *name;
        bool batchTurn;  // StepFinishedBatches, else Step
        const char *cleared;
    } cases[] = {
        {"the periodic step", false, "Device steps run through again (after 3 failed attempts)"},
        {"a finished batch's turn", true,
         "Devices that finished a batch get the next at once again (after 3 failed attempts)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool throwing = true;
        std::vector<LogLine> lines;
        // Copies the fixture's outputs and replaces only the event log and the single-line log, so
        // this step's lines stay separate from m_logs.
        TVDeviceStepOutputs outputs = m_outputs;
        outputs.postLogEvents = [&](TVItemList_GSMObject &events) {
            if (throwing)
                throw std::runtime_error("the log is out of reach");
            // Once the log works again, the events are discarded so they do not pile up.
            events.Clear();
        };
        outputs.postLogEvent = [&](int code, const QString &message) { lines.push_back({code, message}); };
        // A step of its own with the throwing output, bound to the same database.
        TVDeviceStep step(outputs);
        step.Bind(Db());
        FakeDevice gsm1(QStringLiteral("GSM1"));
        // Each turn gives the device an event to post and calls SetBatchOut(true) on it, so both
        // entry points reach the throwing log.
        const auto turn = [&] {
            auto event = std::make_unique<TVGSMServerLogEvent>();
            event->SetEvent(QStringLiteral("GSM1"), kEventDeviceConnected, QString(), QStringLiteral("/dev/null"));
            gsm1.mailbox.AddResult(std::move(event));
            gsm1.SetBatchOut(true);
            if (c.batchTurn)
                step.StepFinishedBatches({&gsm1}, esRunning, 1);
            else
                step.Step({&gsm1}, esRunning, 1, QString());
        };
        // Three turns that throw give one line, whose message ends with the exception text.
        for (int i = 0; i < 3; ++i)
            turn();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].code, kEventEnginePassFailed);
        EXPECT_TRUE(lines[0].message.endsWith(QStringLiteral(": the log is out of reach")))
            << lines[0].message.toStdString();
        throwing = false;
        // Two clean turns give exactly one more line, whose "3 failed attempts" counts the turns
        // that threw.
        turn();
        turn();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].code, kEventEnginePassFailed);
        EXPECT_EQ(lines[1].message.toStdString(), c.cleared);
        // Unbinds this step and clears the snapshots it posted, so the next case starts empty.
        step.Unbind();
        m_engineMailbox.ClearResults();
    }
}

// Each stored message is marked for the event tasks with its row, however
// many come at once, but only while the tasks run and an event task is
// enabled when it is stored.
TEST_P(DeviceStepTest, StoredMessagesAreMarkedForTheEventTasksWhileTheyRunHoweverManyCome)
{
    // Each stored message is marked with its row only while the event tasks run and a task is
    // enabled; a refused mark keeps the message from being stored at all.
    FakeDevice device(QStringLiteral("GSM1"));
    int index = 0;
    // The index keeps rising across calls, so every entry has its own storage index and every one
    // is deleted.
    const auto receive = [&](int count, const QString &text) {
        device.mailbox.ClearRequests();
        for (int i = 0; i < count; ++i, ++index)
            device.mailbox.AddResult(Received(Deliver(QStringLiteral("%1 %2").arg(text).arg(i), 0),
                                              QStringLiteral("SM"), index));
        Step({&device}, 1);
        EXPECT_EQ(device.mailbox.GetRequestCount(), count) << "every one deleted from the modem";
    };

    // With the event tasks not running, the message is stored but not marked.
    m_eventTasksRun = false;
    receive(1, QStringLiteral("tasks off"));
    EXPECT_EQ(Marked(), 0);

    m_eventTasksRun = true;
    // With no task enabled, the message is not marked either.
    Exec(QStringLiteral("UPDATE TASK SET TASKENABLED=0"));
    receive(1, QStringLiteral("no task enabled"));
    EXPECT_EQ(Marked(), 0);

    Exec(QStringLiteral("UPDATE TASK SET TASKENABLED=1"));
    // 1100 messages in one step each get a mark that points to their own row.
    receive(1100, QStringLiteral("burst"));
    EXPECT_EQ(Marked(), 1100);
    EXPECT_EQ(Count(QStringLiteral("EVENTTASKQUEUE Q JOIN INBOX I ON I.INBOXID=Q.INBOXID"),
                    QStringLiteral("I.SMSMESSAGE LIKE 'burst %'")),
              1100);
    // 1 + 1 + 1100: every message is stored, whether it was marked or not.
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 1102) << "stored all the same";
    // No line of this code: the burst was not refused anywhere.
    EXPECT_EQ(CountLogs(205), 0) << "nothing refused";
}

// The mark goes with the row: a database that refuses the mark keeps the
// row out as well, so the message stays on the modem and is read again.
TEST_P(DeviceStepTest, AMessageWhoseMarkCannotBeWrittenIsNotStoredAndStaysOnTheModem)
{
    // Makes every mark insert fail; the message row must fail with it.
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("EVENTTASKQUEUE"), QStringLiteral("INSERT"));
    FakeDevice device(QStringLiteral("GSM1"));
    device.mailbox.AddResult(Received(Deliver(QStringLiteral("marked or not at all"), 0), QStringLiteral("SM"), 3));
    Step({&device}, 1);
    EXPECT_EQ(device.mailbox.GetRequestCount(), 0) << "no delete command";
    // The row is not kept without its mark, so INBOX stays empty and the modem keeps the message.
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 0);
    EXPECT_EQ(CountLogs(2401), 1);

    // Once marks are accepted, the same entry is stored, marked and deleted.
    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("EVENTTASKQUEUE"), QStringLiteral("INSERT"));
    device.mailbox.AddResult(Received(Deliver(QStringLiteral("marked or not at all"), 0), QStringLiteral("SM"), 3));
    Step({&device}, 1);
    EXPECT_EQ(RequestKinds(device.mailbox), std::vector<int>{gokDeleteCommand});
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 1);
    EXPECT_EQ(Marked(), 1);
}

TEST_P(DeviceStepTest, DeletesGoBeforeTheNextSendsAndResultsAreSortedByKind)
{
    // One received message, one AT trace line, one device event, and one result of the kind
    // gokReserved7.
    QueueMessages(1);
    FakeDevice device(QStringLiteral("GSM1"));
    device.mailbox.AddResult(Received(Deliver(QStringLiteral("in"), 0), QStringLiteral("SM"), 1));
    auto trace = std::make_unique<TVGSMServerLogATCommand>();
    device.mailbox.AddResult(std::move(trace));
    auto event = std::make_unique<TVGSMServerLogEvent>();
    event->SetEvent(QStringLiteral("GSM1"), 401, QString(), QStringLiteral("/dev/pts/1"));
    device.mailbox.AddResult(std::move(event));
    auto unknown = std::make_unique<TVGSMServerLogEvent>();
    unknown->SetKind(gokReserved7);
    device.mailbox.AddResult(std::move(unknown));

    Step({&device}, 1);

    // The delete is queued ahead of the new send.
    EXPECT_EQ(RequestKinds(device.mailbox), (std::vector<int>{gokDeleteCommand, gokSendCommand}));
    // The device event becomes a log line with its own code.
    ASSERT_EQ(CountLogs(401), 1);
    OwnerResults owner;
    TakeOwnerResults(owner);
    // Trace lines are passed on to the owner; the event and the gokReserved7 object are not.
    EXPECT_EQ(owner.traceLines, 1);
    EXPECT_EQ(owner.others, 0) << "kind 7 is freed";
}

// RecordFinishedSends records sends even while the device is working, but leaves received messages
// for a later, idle step.
TEST_P(DeviceStepTest, FinishedSendsAreRecordedWhileTheDeviceStillWorks)
{
    QueueMessages(2);
    FakeDevice device(QStringLiteral("GSM1"));
    ASSERT_NO_FATAL_FAILURE(AddSentResult(device, QStringLiteral("17")));
    device.mailbox.AddResult(Received(Deliver(QStringLiteral("later"), 0), QStringLiteral("SM"), 1));
    // Taking the request makes it current, so the device is busy while the send is recorded.
    device.mailbox.AddRequest(std::make_unique<TVGSMCommand_DeleteSmsOnMemory>());
    ASSERT_NE(device.mailbox.TakeNextRequest(), nullptr);

    m_step->RecordFinishedSends({&device});

    EXPECT_EQ(LoggedSent(QStringLiteral("{RGSM1-0}")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MESSAGEREF FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=?"),
                     {QStringLiteral("{RGSM1-0}")})
                  .toString(),
              QStringLiteral("17"));
    // Folder 2 means archived, since the message has no recipient left; the second message, still
    // queued, stays in folder 1.
    EXPECT_EQ(Folder(QStringLiteral("{MGSM1-0}")), 2) << "archived";
    EXPECT_EQ(Folder(QStringLiteral("{MGSM1-1}")), 1);
    EXPECT_EQ(device.mailbox.GetResultCount(), 1) << "the received message waits for the idle device";
    OwnerResults owner;
    TakeOwnerResults(owner);
    // Only an Outbox notice: the received message was not handled, so no inbox notice.
    EXPECT_EQ(owner.noticeTables, std::vector<int>{dctOutbox});
}

// Results are recorded in a batch and each message is looked at once after
// it: a message goes to the Archive exactly when none of its recipients is
// pending any more, however its results were split between passes.
TEST_P(DeviceStepTest, AMessageIsArchivedOnceAllItsRecipientsAreRecorded)
{
    // "split" has three recipients and "whole" two; "whole" is created one second later so the
    // queue loads "split" first.
    QueuedMessage split = Msg(QStringLiteral("{split}"));
    AddMessage(split);
    QueuedMessage whole = Msg(QStringLiteral("{whole}"));
    whole.created = whole.created.addSecs(1);
    AddMessage(whole);
    for (int i = 0; i < 3; ++i)
        AddRecipient(QStringLiteral("{split-%1}").arg(i), split.id, QStringLiteral("+43664100000%1").arg(i));
    for (int i = 0; i < 2; ++i)
        AddRecipient(QStringLiteral("{whole-%1}").arg(i), whole.id, QStringLiteral("+43664200000%1").arg(i));
    FakeDevice device(QStringLiteral("GSM1"));
    TVItemList commands;
    // All five recipients are loaded as one batch.
    m_queue.LoadSendCommands(commands, 5, QStringLiteral("GSM1"), true, QString());
    ASSERT_EQ(commands.GetCount(), 5);
    // Moves the loaded command for this recipient into the device results, marked as sent on its
    // first try.
    const auto returnSent = [&](const QString &recipientId) {
        for (int i = 0; i < commands.GetCount(); ++i) {
            auto *command = static_cast<TVGSMCommand_SendSMSOutboxRecipient *>(commands.GetItem(i));
            TGSMSOutboxRecipient *recipient = command->GetRecipient();
            if (recipient->GetID() != recipientId)
                continue;
            recipient->SetAttemptCount(1);
            recipient->SetSent(true);
            recipient->SetModifiedDate(QDateTime::currentDateTime());
            // The list holds TVBase, so ownership is moved out and cast back to TVGSMObject for
            // the mailbox.
            std::unique_ptr<TVBase> taken = commands.Remove(i);
            device.mailbox.AddResult(std::unique_ptr<TVGSMObject>(static_cast<TVGSMObject *>(taken.release())));
            return;
        }
        ADD_FAILURE() << "not loaded: " << recipientId.toStdString();
    };

    // The two messages' results are interleaved in one pass, so archiving must look at each
    // message after the whole pass.
    for (const char *id : {"{split-0}", "{whole-0}", "{split-1}", "{whole-1}"})
        returnSent(QString::fromLatin1(id));
    m_step->RecordFinishedSends({&device});
    EXPECT_EQ(Folder(whole.id), 2) << "both recipients recorded in one pass";
    EXPECT_EQ(Folder(split.id), 1) << "one recipient still pending";

    returnSent(QStringLiteral("{split-2}"));
    // The last pending recipient of "split" arrives in a later pass, and only then is its message
    // archived.
    m_step->RecordFinishedSends({&device});
    EXPECT_EQ(Folder(split.id), 2);
}

// A send the database refuses to record stays with the step, and its device gets no new sends
// until the record is written; other devices go on.
TEST_P(DeviceStepTest, ASendResultTheDatabaseRefusesIsKeptAndItsDeviceWaitsForIt)
{
    QueueMessages(2);
    QueueMessages(1, QStringLiteral("GSM2"));
    FakeDevice gsm1(QStringLiteral("GSM1"));
    FakeDevice gsm2(QStringLiteral("GSM2"));
    ASSERT_NO_FATAL_FAILURE(AddSentResult(gsm1, QStringLiteral("9")));
    // Every OUTBOXLOG insert fails from here on, so the result cannot be recorded.
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXLOG"), QStringLiteral("INSERT"));

    // The refused result stays with the step as one unrecorded result, and a line names its
    // recipient.
    Step({&gsm1, &gsm2}, 2);
    EXPECT_EQ(m_step->GetUnrecordedCount(), 1);
    EXPECT_EQ(LoggedSent(QStringLiteral("{RGSM1-0}")), -1);
    EXPECT_EQ(gsm1.mailbox.GetRequestCount(), 0) << "its recipient still looks due: no new sends";
    EXPECT_EQ(gsm2.mailbox.GetRequestCount(), 1) << "other devices go on";
    ASSERT_EQ(CountLogs(2301), 1);
    EXPECT_TRUE(m_logs.back().message.contains(QStringLiteral("{RGSM1-0}"))) << m_logs.back().message.toStdString();

    // While the result is unrecorded, another step still gives GSM1 nothing.
    Step({&gsm1}, 2);
    EXPECT_EQ(gsm1.mailbox.GetRequestCount(), 0) << "still unrecorded";

    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXLOG"), QStringLiteral("INSERT"));
    // Without the refusal the kept result is written, and its message is archived.
    Step({&gsm1}, 2);
    EXPECT_EQ(m_step->GetUnrecordedCount(), 0);
    EXPECT_EQ(LoggedSent(QStringLiteral("{RGSM1-0}")), 1);
    EXPECT_EQ(Folder(QStringLiteral("{MGSM1-0}")), 2);
    // Only the other recipient is queued: the recorded one is not sent again.
    TVItemList_GSMObject requests;
    gsm1.mailbox.TakeAllRequests(requests);
    // Only {RGSM1-1} goes out: the recorded recipient is not sent again.
    ASSERT_EQ(requests.GetCount(), 1);
    EXPECT_EQ(static_cast<TVGSMCommand_SendSMSOutboxRecipient *>(requests.GetItem(0))->GetRecipient()->GetID(),
              QStringLiteral("{RGSM1-1}"));
}

// A send that cannot be recorded because the step is unbound is held, and reporting at stop logs
// it, with its number, and drops it.
TEST_P(DeviceStepTest, UnrecordedResultsAreReportedAtStop)
{
    QueueMessages(1);
    FakeDevice device(QStringLiteral("GSM1"));
    ASSERT_NO_FATAL_FAILURE(AddSentResult(device, QStringLiteral("5")));
    // Unbound, the step cannot write, so the send stays unrecorded.
    m_step->Unbind();
    m_step->RecordFinishedSends({&device});
    EXPECT_EQ(m_step->GetUnrecordedCount(), 1);
    m_step->ReportUnrecordedAtStop();
    EXPECT_EQ(m_step->GetUnrecordedCount(), 0);
    // The failed record and the report at stop give two lines of this code between them.
    ASSERT_EQ(CountLogs(2301), 2);
    EXPECT_TRUE(m_logs.back().message.contains(QStringLiteral("+43664000000"))) << m_logs.back().message.toStdString();
}

// The removed device's send is recorded and its event logged; the received message is not stored
// but passed on to the owner as one other object.
TEST_P(DeviceStepTest, ARemovedDevicesSendsAreRecordedAndTheRestGoesToTheOwner)
{
    QueueMessages(1);
    TVItemList_GSMObject results;
    results.Add(SentCommand(QStringLiteral("GSM1"), QStringLiteral("3")));
    results.Add(Received(Deliver(QStringLiteral("left"), 0), QStringLiteral("SM"), 1));
    auto event = std::make_unique<TVGSMServerLogEvent>();
    event->SetEvent(QStringLiteral("GSM1"), 403, QString(), QStringLiteral("/dev/pts/1"));
    results.Add(std::move(event));

    // Takes over the whole list at once: sends, received messages and events.
    m_step->TakeOverResultsOfRemovedDevice(results);

    EXPECT_EQ(LoggedSent(QStringLiteral("{RGSM1-0}")), 1);
    EXPECT_EQ(CountLogs(403), 1);
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 0) << "received messages stay on the modem";
    OwnerResults owner;
    TakeOwnerResults(owner);
    EXPECT_EQ(owner.others, 1);
    EXPECT_EQ(owner.noticeTables, std::vector<int>{dctOutbox});
}

// A command reaches only the device whose code matches exactly, case included, and only the start
// and stop values act.
TEST_P(DeviceStepTest, StartAndStopCommandsReachTheDeviceWithExactlyThatCode)
{
    FakeDevice gsm1(QStringLiteral("GSM1"));
    FakeDevice gsm10(QStringLiteral("GSM10"));
    // Builds a remote control command for a given device code and value.
    const auto command = [](const QString &code, int value) {
        auto c = std::make_unique<TVGSMCommand_GSMServiceRemoteControl>();
        c->SetDeviceCode(code);
        c->SetCommand(value);
        return c;
    };
    struct Case {
        const char *name;
        QString code;
        int value;
        int gsm1;
        int gsm10;
    } cases[] = {
        {"start GSM10", "GSM10", rcStart, -1, rcStart},
        {"stop GSM1", "GSM1", rcStop, rcStop, rcStart},
        {"case differs: no effect", "gsm1", rcStart, rcStop, rcStart},
        {"prefix only: no effect", "GSM", rcStart, rcStop, rcStart},
        {"unknown device: no effect", "GSM9", rcStop, rcStop, rcStart},
        // Only start and stop exist: another value stops nothing.
        {"command 2 for GSM10: ignored", "GSM10", 2, rcStop, rcStart},
        {"command -1 for GSM10: ignored", "GSM10", -1, rcStop, rcStart},
    };
    // The devices are shared across cases, so each expected value includes what the earlier cases
    // left.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_engineMailbox.AddRequest(command(c.code, c.value));
        m_step->ApplyRemoteCommands({&gsm1, &gsm10});
        EXPECT_EQ(gsm1.runRequest, c.gsm1);
        EXPECT_EQ(gsm10.runRequest, c.gsm10);
    }
    // Only the two commands with a value other than start or stop are logged; a code with no exact
    // match gives no line of this code.
    ASSERT_EQ(CountLogs(209), 2) << "each ignored command is logged";
    EXPECT_TRUE(m_logs.back().message.contains(QStringLiteral("GSM10"))) << m_logs.back().message.toStdString();
    // Any other request is taken and freed too.
    m_engineMailbox.AddRequest(std::make_unique<TVGSMServerLogEvent>());
    m_step->ApplyRemoteCommands({&gsm1});
    EXPECT_EQ(m_engineMailbox.GetRequestCount(), 0);
    EXPECT_EQ(m_engineMailbox.GetCurrentRequest(), nullptr);
}

// The moment a device has worked through its batch its next one is loaded,
// not at the next step a second later; a device still busy, or one that was
// given nothing, waits for the step.
TEST_P(DeviceStepTest, ADeviceThatFinishedItsBatchGetsTheNextAtOnce)
{
    // With one configured device the batch size is 2, so GSM1 and GSM2 each get two of their
    // queued messages; GSM3 gets none.
    QueueMessages(5);
    QueueMessages(3, QStringLiteral("GSM2"));
    FakeDevice gsm1(QStringLiteral("GSM1"));
    FakeDevice gsm2(QStringLiteral("GSM2"));
    FakeDevice idle(QStringLiteral("GSM3"));
    Step({&gsm1, &gsm2, &idle}, 1);
    ASSERT_EQ(gsm1.mailbox.GetRequestCount(), 2);
    ASSERT_EQ(gsm2.mailbox.GetRequestCount(), 2);
    OwnerResults stepped;
    TakeOwnerResults(stepped);

    // GSM1 sends both, GSM2 one of its two.
    const auto sendNext = [](FakeDevice &device) {
        auto *command = dynamic_cast<TVGSMCommand_SendSMSOutboxRecipient *>(device.mailbox.TakeNextRequest());
        ASSERT_NE(command, nullptr);
        command->GetRecipient()->SetAttemptCount(1);
        command->GetRecipient()->SetSent(true);
        device.mailbox.FinishCurrentRequest();
    };
    sendNext(gsm1);
    sendNext(gsm1);
    sendNext(gsm2);
    // The sends are recorded first, so GSM1's finished batch is no longer due when the next one is
    // loaded.
    m_step->RecordFinishedSends({&gsm1, &gsm2, &idle});
    // GSM1 has finished both and gets its next two, starting at {RGSM1-2}; GSM2 still has one left
    // and gets nothing more; GSM3 had no batch.
    m_step->StepFinishedBatches({&gsm1, &gsm2, &idle}, esRunning, 1);

    EXPECT_EQ(LoggedSent(QStringLiteral("{RGSM1-1}")), 1);
    TVItemList_GSMObject next;
    gsm1.mailbox.TakeAllRequests(next);
    ASSERT_EQ(next.GetCount(), 2) << "the next batch, without waiting for the step";
    EXPECT_EQ(static_cast<TVGSMCommand_SendSMSOutboxRecipient *>(next.GetItem(0))->GetRecipient()->GetID(),
              QStringLiteral("{RGSM1-2}"));
    EXPECT_EQ(gsm2.mailbox.GetRequestCount(), 1) << "still busy with its batch";
    EXPECT_EQ(idle.mailbox.GetRequestCount(), 0);
    OwnerResults owner;
    TakeOwnerResults(owner);
    // StepFinishedBatches posts no snapshot; only Step does.
    EXPECT_TRUE(owner.snapshots.empty()) << "snapshots stay with the step";
}

// Each accepted part of a long message goes on record as it comes back,
// while the device still works on the message; one the database refuses
// holds the device's next batch back like an unrecorded send.
// A device that could not send when the step looked (still starting, off
// the network) and now can is served by the next pass, not the next step.
TEST_P(DeviceStepTest, ADeviceThatBecomesAbleToSendGetsWorkBeforeTheNextStep)
{
    // The device is starting, so neither the step nor the finished-batch pass gives it work.
    QueueMessages(1);
    FakeDevice device(QStringLiteral("GSM1"));
    device.status.SetServiceStatus(ssStarting);
    Step({&device}, 1);
    EXPECT_EQ(device.mailbox.GetRequestCount(), 0);
    m_step->StepFinishedBatches({&device}, esRunning, 1);
    EXPECT_EQ(device.mailbox.GetRequestCount(), 0) << "still unable to send";

    // Once started, the next finished-batch pass gives it its message without waiting for the next
    // step.
    device.status.SetServiceStatus(ssStarted);
    m_step->StepFinishedBatches({&device}, esRunning, 1);
    EXPECT_EQ(device.mailbox.GetRequestCount(), 1);
    OwnerResults owner;
    TakeOwnerResults(owner);
    // The only snapshot is the one from the first Step.
    ASSERT_EQ(owner.snapshots.size(), 1u) << "only the step's own snapshot";
}

TEST_P(DeviceStepTest, AcceptedPartsAreRecordedAtOnceOrKeptWithTheirDeviceWaiting)
{
    QueueMessages(2);
    FakeDevice device(QStringLiteral("GSM1"));
    // Builds accepted part `number` of a three-part message for the first queued recipient, with
    // message reference 10 plus the part number.
    const auto part = [](int number) {
        auto p = std::make_unique<TVSentPart>();
        p->SetDeviceCode(QStringLiteral("GSM1"));
        p->SetTimeStamp(QDateTime::currentDateTime());
        p->outboxId = QStringLiteral("{MGSM1-0}");
        p->recipientId = QStringLiteral("{RGSM1-0}");
        p->contactId = QStringLiteral("+436640000000");
        p->partNumber = number;
        p->partCount = 3;
        p->concatRef = 42;
        p->messageRef = QString::number(10 + number);
        return p;
    };
    device.mailbox.AddResult(part(1));
    // Part 1 is written at once, even though the recipient is not finished.
    m_step->RecordFinishedSends({&device});
    EXPECT_EQ(Count(QStringLiteral("OUTBOXPART"), QStringLiteral("PARTNUMBER=1 AND CONCATREF=42 AND MESSAGEREF='11'")), 1);

    // Parts from here on are refused, so part 2 cannot be written.
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXPART"), QStringLiteral("INSERT"));
    device.mailbox.AddResult(part(2));
    // Part 2 is kept unrecorded, blocking GSM1's next batch; its line names "part 2 of 3".
    Step({&device}, 1);
    EXPECT_EQ(m_step->GetUnrecordedCount(), 1);
    EXPECT_EQ(device.mailbox.GetRequestCount(), 0) << "no sends while an accepted part is not on record";
    ASSERT_EQ(CountLogs(2301), 1);
    EXPECT_TRUE(m_logs.back().message.contains(QStringLiteral("part 2 of 3"))) << m_logs.back().message.toStdString();

    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXPART"), QStringLiteral("INSERT"));
    // With the refusal removed, the kept part is written, and the batch of two goes out: accepted
    // parts do not finish the recipient, so both queued recipients are still due.
    Step({&device}, 1);
    EXPECT_EQ(m_step->GetUnrecordedCount(), 0);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXPART")), 2);
    EXPECT_EQ(device.mailbox.GetRequestCount(), 2);
}

// A recipient finished as failed is told once: its message id, its number
// and why.
TEST_P(DeviceStepTest, AGivenUpRecipientIsLoggedOnceWithItsReason)
{
    QueueMessages(1);
    // Given priority 5, with a number that can never be sent.
    QueuedMessage word = Msg(QStringLiteral("{MWORD}"));
    word.priority = 5;
    AddMessage(word);
    AddRecipient(QStringLiteral("{RWORD}"), word.id, QStringLiteral("not-a-number"));
    FakeDevice device(QStringLiteral("GSM1"));

    // The unsendable recipient is given up and logged with its message id and the reason, while
    // the good one is queued.
    Step({&device}, 1);
    ASSERT_EQ(CountLogs(2310), 1) << "the recipient that can never be sent";
    EXPECT_TRUE(m_logs.back().message.contains(QStringLiteral("{MWORD}"))) << m_logs.back().message.toStdString();
    EXPECT_TRUE(m_logs.back().message.contains(QStringLiteral("not a phone number"))) << m_logs.back().message.toStdString();
    ASSERT_EQ(device.mailbox.GetRequestCount(), 1) << "and the good one goes";

    // The good one fails its three tries on the modem.
    auto *command = dynamic_cast<TVGSMCommand_SendSMSOutboxRecipient *>(device.mailbox.TakeNextRequest());
    ASSERT_NE(command, nullptr);
    // Three tries used, with the modem's error as the last failure.
    command->GetRecipient()->SetAttemptCount(3);
    command->GetRecipient()->SetLastFailure(QStringLiteral("+CMS ERROR: 38"));
    device.mailbox.FinishCurrentRequest();
    // After two more steps the second line names the message and the modem's error, and both
    // messages are archived.
    Step({&device}, 1);
    Step({&device}, 1);
    ASSERT_EQ(CountLogs(2310), 2);
    EXPECT_TRUE(m_logs.back().message.contains(QStringLiteral("{MGSM1-0}"))) << m_logs.back().message.toStdString();
    EXPECT_TRUE(m_logs.back().message.contains(QStringLiteral("+CMS ERROR: 38"))) << m_logs.back().message.toStdString();
    EXPECT_EQ(Folder(QStringLiteral("{MGSM1-0}")), 2);
    EXPECT_EQ(Folder(QStringLiteral("{MWORD}")), 2);
}

TEST_P(DeviceStepTest, MessagesNoDeviceTakesAreLoggedOnceEach)
{
    // Gives GSM1 a row in SMSSERVICE, so only the MODEM1 messages have no device.
    Exec(QStringLiteral("INSERT INTO SMSSERVICE(DEVICECODE,PREDEFLISTPHONEBOOKMEMORYTYPE) VALUES('GSM1','{row-1}')"));
    QueueMessages(1);
    QueueMessages(2, QStringLiteral("MODEM1"));
    // One line for each of the two MODEM1 messages; a second report repeats neither.
    m_step->ReportMessagesWithoutDevice();
    ASSERT_EQ(CountLogs(4000), 2);
    EXPECT_TRUE(m_logs.back().message.contains(QStringLiteral("\"MODEM1\""))) << m_logs.back().message.toStdString();
    m_step->ReportMessagesWithoutDevice();
    EXPECT_EQ(CountLogs(4000), 2) << "once each";

    // A message added later is reported on the next call, even though the others were reported
    // before.
    QueuedMessage third = Msg(QStringLiteral("{MMODEM1-2}"));  // a third one joins
    third.device = QStringLiteral("MODEM1");
    third.created = third.created.addSecs(60);
    AddMessage(third);
    m_step->ReportMessagesWithoutDevice();
    EXPECT_EQ(CountLogs(4000), 3);
    EXPECT_TRUE(m_logs.back().message.contains(QStringLiteral("{MMODEM1-2}"))) << m_logs.back().message.toStdString();
}

// The TEST_P cases above need an instantiation of the suite in order to run.
QUELVO_DATABASE_SUITE(DeviceStepTest);

}  // namespace
