/*
 * End-to-end tests that run the engine against simulated modems and a scratch database, and check
 * four things: what reaches each modem, what lands in the tables, what the owner receives and what
 * the log file records. Each test builds its world through the EngineTest fixture before
 * StartEngine: modems from AddModem, queue rows from raw SQL or fixture helpers, and tasks through
 * the composite-task item list. It then polls with Eventually until the database or the modem
 * shows the expected state. It stops the engine before the final counts, so nothing more can be
 * sent behind the checks. The polling lambdas call DrainOwner before counting owner results,
 * because those counts read m_ownerResults.
 */
#include "core/mailbox/serverlog.h"
#include "core/pdu_samples.h"
#include "core/status/corvanemonitor.h"
#include "core/status/remotecontrolcommand.h"
#include "enginefixture.h"
#include "store/dbitemlist_smsservicesettings.h"
#include "store/db/scratch_database.h"
#include "store/inbox_adapter.h"
#include "tasks/composite_task.h"
#include "tasks/db/dbitemlist_compositetask.h"
#include "tasks/task_types.h"
#include "submitdecoder.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QFile>
#include <QSqlQuery>

#include <algorithm>
#include <set>
#include <thread>

namespace {

using PduSamples::Deliver;
using PduSamples::StatusReport;

// Program settings with the task threads switched off.
class SettingsWithoutTasks : public TVProgramSettings_Vantrel20 {
public:
    // The constructor switches tasks off, so every engine built from these settings starts without
    // task threads. The one test that uses this class sets the connection string and log path
    // itself.
    SettingsWithoutTasks() { SetTasksEnabled(false); }
};

// TEST_P runs each test once per parameter of the suite named at the end. The IsPostgreSQL
// branches inside the tests show that both SQLite and PostgreSQL runs are expected.
class EngineEndToEnd : public EngineTest {
protected:
    // Writes the task with the same item-list class that reads tasks, on the fixture's connection.
    // An ASSERT inside this void helper returns only from the helper, so the calling test carries
    // on after a failed insert.
    void StoreTask(TVCompositeTask &task)
    {
        TVDBItemList_CompositeTask tasks;
        tasks.SetConnection(Db());
        // The list's last error text is streamed out, so a failed insert shows the database's
        // reason.
        ASSERT_TRUE(tasks.Insert(&task)) << tasks.GetLastError().text.toStdString();
    }

    // Answers every message to its sender: "Thanks: " and the text.
    void StoreAutoReplyTask()
    {
        TVCompositeTask task;
        task.SetTaskName(QStringLiteral("Auto reply"));
        // Event mode with no keyword filter makes the task fire on every stored incoming message.
        // The test at the auto-reply case expects the reply "Thanks: Is my order ready?", which
        // shows the placeholder is replaced by the incoming text.
        task.SetTaskMode(tmEvent);
        task.SetTaskEnabled(true);
        task.SetKeywordFilterType(kfNone);
        task.SetEnableSMSTask(true);
        task.SetReplyToSender(true);
        task.SetSMSMessagePlainText(QStringLiteral("Thanks: <#INBOXMESSAGE>"));
        StoreTask(task);
    }

    // Sends "Report" to +4917099 through GSM1 every day from a second from now.
    void StoreDailyReportTask()
    {
        TVCompositeTask task;
        task.SetTaskName(QStringLiteral("Daily report"));
        // The test expects exactly one TASKLOG row for this task while the engine runs. This holds
        // because the first cycle falls one second after storing, and the interval keeps the next
        // one far beyond the test.
        task.SetTaskMode(tmInterval);
        task.SetTaskEnabled(true);
        task.SetInterval(1.0);
        task.SetCycleTolerance(10);
        task.SetNextExecCycle(QDateTime::currentDateTime().addSecs(1));
        task.SetEnableSMSTask(true);
        task.SetSMSDeviceCode(QStringLiteral("GSM1"));
        task.SetSMSMessagePlainText(QStringLiteral("Report"));
        // Recipient type 0 is the type this file uses for plain phone numbers. Type 2 is used for
        // a group id.
        auto recipient = std::make_unique<TGOutboxRecipient>();
        recipient->SetRecipientType(0);
        recipient->SetRecipient(QStringLiteral("+4917099"));
        task.GetRecipients().Add(std::move(recipient));
        StoreTask(task);
    }

    // "number text" of every SMS the modem was given.
    QStringList SentTexts(int modem)
    {
        QStringList sent;
        for (const QByteArray &pdu : Submitted(modem)) {
            const auto sms = DecodeSubmit(pdu);
            // A PDU that fails to decode becomes "?". It still counts in size checks but never
            // matches an expected "number text" string.
            sent << (sms ? sms->number + QLatin1Char(' ') + sms->text : QStringLiteral("?"));
        }
        return sent;
    }

    // The service status of a device in the latest snapshot that shows all
    // `devices`; -1 before there is one.
    int LastServiceStatus(int device, int devices) const
    {
        // Walks from the newest result backwards and skips results that are not monitor snapshots.
        // It also skips snapshots whose device list has another length. For example,
        // LastServiceStatus(1, 2) passes over a snapshot listing only one device and reads the
        // newest one listing two.
        for (int i = m_ownerResults.GetCount() - 1; i >= 0; --i) {
            const auto *snapshot = dynamic_cast<const TVCorvaneMonitor *>(m_ownerResults.GetItem(i));
            if (snapshot && snapshot->GetServiceStatusList().GetCount() == devices)
                return snapshot->GetServiceStatusList().GetItem(device)->GetServiceStatus();
        }
        return -1;
    }

    // The README's way of queueing an SMS from another application.
    void QueueAsAnotherApplication(const QString &outboxId, const QString &recipientId, const QString &device,
                                   const QString &text, const QString &number)
    {
        // Only the id, text and device code are given, so every other OUTBOXMASTER column takes
        // its table default.
        Exec(QStringLiteral("INSERT INTO OUTBOXMASTER (OUTBOXID, SMSMESSAGE, DEVICECODE) VALUES (?, ?, ?)"),
             {outboxId, text, device});
        // The caller-chosen ids in braces are the keys that later queries on OUTBOXMASTER and
        // OUTBOXLOG use.
        Exec(QStringLiteral("INSERT INTO OUTBOXRECIPIENT (OUTBOXRECIPIENTID, OUTBOXID, RECIPIENT, RECIPIENTTYPE, "
                            "COPY) VALUES (?, ?, ?, 0, 1)"),
             {recipientId, outboxId, number});
    }
};

TEST_P(EngineEndToEnd, SendsQueuedMessagesThroughTheirModemsAndArchivesThem)
{
    const int gsm1 = AddModem(QStringLiteral("GSM1"));
    const int gsm2 = AddModem(QStringLiteral("GSM2"));
    const QString shortText = QStringLiteral("Your parcel has arrived.");
    QString longText;
    // Appends numbered sentences until the text reaches 300 characters. Ten one-digit sentences of
    // 26 characters give 260, and two more of 27 give 314. That is over two parts (2 × 153 = 306)
    // and under three (459), hence exactly three parts.
    for (int i = 0; longText.size() < 300; ++i)
        longText += QStringLiteral("Part of a long message %1. ").arg(i);
    QueueAsAnotherApplication(QStringLiteral("{M-SHORT}"), QStringLiteral("{R-SHORT}"),
                              QStringLiteral("GSM1"), shortText, QStringLiteral("+4917012345678"));
    QueueAsAnotherApplication(QStringLiteral("{M-LONG}"), QStringLiteral("{R-LONG}"),
                              QStringLiteral("GSM2"), longText, QStringLiteral("+4366412345"));

    StartEngine();
    // Folder 2 is what these tests treat as archived. A message still waiting, like the scheduled
    // one in the next test, stays in folder 1.
    ASSERT_TRUE(Eventually([&] { return Folder(QStringLiteral("{M-SHORT}")) == 2 && Folder(QStringLiteral("{M-LONG}")) == 2; }))
        << "short in folder " << Folder(QStringLiteral("{M-SHORT}")) << ", long in folder "
        << Folder(QStringLiteral("{M-LONG}"));

    // GSM1: one SMS to the right number with the text.
    const QList<QByteArray> first = Submitted(gsm1);
    ASSERT_EQ(first.size(), 1);
    const auto shortSms = DecodeSubmit(first[0]);
    ASSERT_TRUE(shortSms.has_value()) << first[0].toStdString();
    EXPECT_EQ(shortSms->number, QStringLiteral("+4917012345678"));
    EXPECT_EQ(shortSms->text, shortText);
    // A text that fits one SMS goes out without any concatenation information.
    EXPECT_FALSE(shortSms->concat.has_value());

    // GSM2: the long text as parts that join.
    const QList<QByteArray> parts = Submitted(gsm2);
    ASSERT_EQ(parts.size(), 3) << "300 GSM characters need three parts of 153";
    QString joined;
    std::set<int> references;
    // Parts must come out in submit order with sequence 1, 2, 3 and a total of 3. The set must end
    // with a single reference shared by all parts. Joined in order, the texts must rebuild the
    // original exactly.
    for (int i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        const auto part = DecodeSubmit(parts[i]);
        ASSERT_TRUE(part.has_value());
        EXPECT_EQ(part->number, QStringLiteral("+4366412345"));
        ASSERT_TRUE(part->concat.has_value());
        EXPECT_EQ(part->concat->total, 3);
        EXPECT_EQ(part->concat->sequence, i + 1);
        references.insert(part->concat->reference);
        joined += part->text;
    }
    EXPECT_EQ(references.size(), 1u);
    EXPECT_EQ(joined, longText);

    for (const QString &recipient : {QStringLiteral("{R-SHORT}"), QStringLiteral("{R-LONG}")}) {
        SCOPED_TRACE(recipient.toStdString());
        // Each recipient gets an OUTBOXLOG row marked sent and carrying the modem's message
        // reference.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT SENT FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=?"), {recipient}).toInt(), 1);
        EXPECT_FALSE(Scalar(QStringLiteral("SELECT MESSAGEREF FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=?"), {recipient})
                         .toString()
                         .isEmpty());
    }

    // The owner gets snapshots of both devices, and change notices.
    ASSERT_TRUE(Eventually([&] {
        // Both a monitor snapshot and a database change notice must have reached the owner.
        DrainOwner();
        return OwnerResultsOfKind(gokMonitor) > 0 && OwnerResultsOfKind(gokLogEventDB) > 0;
    }));
    const TVCorvaneMonitor *snapshot = nullptr;
    // Keeps the last monitor snapshot in arrival order. The static_cast relies on results of kind
    // gokMonitor being TVCorvaneMonitor objects, the same type LastServiceStatus finds by
    // dynamic_cast.
    for (int i = 0; i < m_ownerResults.GetCount(); ++i)
        if (m_ownerResults.GetItem(i)->GetKind() == gokMonitor)
            snapshot = static_cast<const TVCorvaneMonitor *>(m_ownerResults.GetItem(i));
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->GetServerState(), esRunning);
    // Devices appear in the snapshot in code order, GSM1 before GSM2.
    ASSERT_EQ(snapshot->GetServiceStatusList().GetCount(), 2);
    EXPECT_EQ(snapshot->GetServiceStatusList().GetItem(0)->GetSettings().GetDeviceCode(), QStringLiteral("GSM1"));
    EXPECT_EQ(snapshot->GetServiceStatusList().GetItem(1)->GetSettings().GetDeviceCode(), QStringLiteral("GSM2"));
    EXPECT_EQ(m_engine->GetState(), esRunning);

    // Nothing is sent twice, however long the engine goes on.
    StopEngine();
    EXPECT_EQ(Submitted(gsm1).size(), 1);
    EXPECT_EQ(Submitted(gsm2).size(), 3);
}

TEST_P(EngineEndToEnd, SendsByPriorityToEveryGroupMemberAndKeepsScheduledMessagesForLater)
{
    const int gsm1 = AddModem(QStringLiteral("GSM1"));
    // Msg returns a message with the given id. The test changes its fields before AddMessage
    // writes it.
    QueuedMessage plain = Msg(QStringLiteral("{M-PLAIN}"));
    plain.text = QStringLiteral("plain");
    AddMessage(plain);
    AddRecipient(QStringLiteral("{R-PLAIN}"), plain.id, QStringLiteral("+4917000000010"));
    QueuedMessage urgent = Msg(QStringLiteral("{M-URGENT}"));
    urgent.text = QStringLiteral("urgent");
    // Urgent is created 60 s after plain but has priority 5. The test expects it first, which
    // shows priority outranks creation time here.
    urgent.priority = 5;
    urgent.created = plain.created.addSecs(60);
    AddMessage(urgent);
    AddRecipient(QStringLiteral("{R-URGENT}"), urgent.id, QStringLiteral("+4917000000020"));
    QueuedMessage later = Msg(QStringLiteral("{M-LATER}"));
    later.text = QStringLiteral("later");
    // The highest priority of all, but scheduled an hour ahead. It must neither go out nor hold
    // back the others.
    later.priority = 9;
    later.scheduled = true;
    later.schedule = QDateTime::currentDateTime().addSecs(3600);
    AddMessage(later);
    AddRecipient(QStringLiteral("{R-LATER}"), later.id, QStringLiteral("+4917000000030"));
    AddContact(QStringLiteral("{C1}"), QStringLiteral("Ann"), QStringLiteral("+4917000000041"));
    AddContact(QStringLiteral("{C2}"), QStringLiteral("Bob"), QStringLiteral("+4917000000042"));
    AddContact(QStringLiteral("{C3}"), QStringLiteral("Cy"), QStringLiteral("+4917000000043"));
    AddGroup(QStringLiteral("{G}"), QStringLiteral("Team"), {QStringLiteral("{C1}"), QStringLiteral("{C2}"), QStringLiteral("{C3}")});
    QueuedMessage team = Msg(QStringLiteral("{M-TEAM}"));
    team.text = QStringLiteral("team");
    team.created = plain.created.addSecs(120);
    AddMessage(team);
    // Recipient type 2 names the group id. The engine expands it to the three member numbers, and
    // each gets its own OUTBOXLOG row.
    AddRecipient(QStringLiteral("{R-TEAM}"), team.id, QStringLiteral("{G}"), 2);

    StartEngine();
    ASSERT_TRUE(Eventually([&] {
        return Folder(QStringLiteral("{M-PLAIN}")) == 2 && Folder(QStringLiteral("{M-URGENT}")) == 2 &&
               Folder(QStringLiteral("{M-TEAM}")) == 2;
    }));
    // A few more device steps: the scheduled message still waits.
    DrainOwner();
    // Waits for three more snapshots after the sends, so the engine has stepped past the point
    // where a due scheduled message would have gone.
    const int snapshots = OwnerResultsOfKind(gokMonitor);
    ASSERT_TRUE(Eventually([&] {
        DrainOwner();
        return OwnerResultsOfKind(gokMonitor) >= snapshots + 3;
    }));
    StopEngine();

    QStringList sent;
    for (const QByteArray &pdu : Submitted(gsm1)) {
        const auto sms = DecodeSubmit(pdu);
        ASSERT_TRUE(sms.has_value());
        sent << sms->number + QLatin1Char(' ') + sms->text;
    }
    // Five submissions: urgent, plain and three group members. Member order is not fixed, so those
    // three are sorted before comparing.
    ASSERT_EQ(sent.size(), 5) << sent.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(sent[0], QStringLiteral("+4917000000020 urgent")) << "the higher priority goes first";
    EXPECT_EQ(sent[1], QStringLiteral("+4917000000010 plain"));
    QStringList members = sent.mid(2);
    members.sort();
    EXPECT_EQ(members, (QStringList{QStringLiteral("+4917000000041 team"), QStringLiteral("+4917000000042 team"),
                                    QStringLiteral("+4917000000043 team")}));
    EXPECT_EQ(Folder(QStringLiteral("{M-LATER}")), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("OUTBOXRECIPIENTID='{R-TEAM}' AND SENT=1")), 3);
}

TEST_P(EngineEndToEnd, StoresWhatTheModemsReceiveAndDeletesItThere)
{
    const int gsm1 = AddModem(QStringLiteral("GSM1"));
    const int gsm2 = AddModem(QStringLiteral("GSM2"));
    StartEngine();
    // Messages are delivered only once the engine runs and has reported a snapshot, so the modem
    // is already being polled.
    ASSERT_TRUE(Eventually([&] {
        DrainOwner();
        return m_engine->GetState() == esRunning && OwnerResultsOfKind(gokMonitor) > 0;
    }));

    const QByteArray hello = Deliver(QStringLiteral("Hello gateway"), 0);
    // DeliverMessage places the PDU in the modem's "SM" storage. The engine must read it, store it
    // and then delete it there.
    m_sims[gsm1]->DeliverMessage("SM", hello);
    ASSERT_TRUE(Eventually([&] { return Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=0")) == 1; }));
    ASSERT_TRUE(Eventually([&] { return StoredOnModem(gsm1).isEmpty(); })) << "deleted from the modem once stored";
    // The PDU column holds the delivered hex exactly as Latin-1 text, and the row names the device
    // that received it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PDU FROM INBOX WHERE SMSTYPE=0")).toString(), QString::fromLatin1(hello));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DEVICECODE FROM INBOX WHERE SMSTYPE=0")).toString(), QStringLiteral("GSM1"));

    // A status report routed straight to the host ("+CDS:"): stored, and
    // there is nothing to delete.
    m_sims[gsm2]->DeliverStatusReport(StatusReport(0));
    // In these tests SMSTYPE 7 marks a stored status report, while SMSTYPE 0 marks a received
    // message.
    ASSERT_TRUE(Eventually([&] { return Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=7")) == 1; }));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DEVICECODE FROM INBOX WHERE SMSTYPE=7")).toString(), QStringLiteral("GSM2"));

    // The same message offered again by the modem is not stored twice, yet
    // leaves the modem.
    m_sims[gsm1]->DeliverMessage("SM", hello);
    // The repeated PDU is removed from the modem while INBOX keeps one row, so a repeat is
    // recognised rather than stored again.
    ASSERT_TRUE(Eventually([&] { return StoredOnModem(gsm1).isEmpty(); }));
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=0")), 1);

    // A message in three parts, arriving out of order: three rows that join.
    const QStringList texts{QStringLiteral("Three "), QStringLiteral("part "), QStringLiteral("message")};
    // Parts arrive in the order 3, 1, 2. Each PDU uses the same header prefix with the part number
    // appended as two digits, for example 3 becomes "03".
    for (int part : {3, 1, 2})
        m_sims[gsm1]->DeliverMessage("SM", Deliver(texts[part - 1], 0, "0500037F03" + QByteArray::number(part).rightJustified(2, '0')));
    // Four rows: the earlier message plus three parts. On failure the message shows stored rows,
    // messages left on the modem and the log.
    ASSERT_TRUE(Eventually([&] { return Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=0")) == 4; }))
        << Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=0")) << " stored, " << StoredOnModem(gsm1).size()
        << " still on the modem; " << LogText().toStdString();
    ASSERT_TRUE(Eventually([&] { return StoredOnModem(gsm1).isEmpty(); }));
    TVDBItemList_SMSInbox inbox;
    inbox.SetConnection(Db());
    TVItemList_SMSInbox parts;
    // MAX(INBOXID) among rows whose PDU differs from the first message picks one of the three
    // parts. LoadMessageWithParts must then bring back all three from that single id.
    const QString anyPart =
        Scalar(QStringLiteral("SELECT MAX(INBOXID) FROM INBOX WHERE SMSTYPE=0 AND PDU<>?"), {QString::fromLatin1(hello)})
            .toString();
    ASSERT_TRUE(inbox.LoadMessageWithParts(anyPart, parts, 128, false));
    ASSERT_EQ(parts.GetCount(), 3);
    bool complete = false;
    // The expected join is in part order even though the rows arrived 3, 1, 2, and complete is set
    // because no part is missing.
    EXPECT_EQ(TGSMSInbox::JoinPartTexts(parts, complete), QStringLiteral("Three part message"));
    EXPECT_TRUE(complete);

    // At least two change notices reach the owner over the course of this test.
    ASSERT_TRUE(Eventually([&] {
        DrainOwner();
        return OwnerResultsOfKind(gokLogEventDB) >= 2;
    }));
}

TEST_P(EngineEndToEnd, AStatusReportIsStoredWithTheReferenceAndNumberOfItsSend)
{
    const int gsm1 = AddModem(QStringLiteral("GSM1"));
    // +491701234567, the address the report below carries.
    QueueAsAnotherApplication(QStringLiteral("{M-SRR}"), QStringLiteral("{R-SRR}"), QStringLiteral("GSM1"),
                              QStringLiteral("Please confirm"), QStringLiteral("+491701234567"));
    // The status-report request is switched on in the row before the engine starts, so the send is
    // made with it.
    Exec(QStringLiteral("UPDATE OUTBOXMASTER SET STATUSREQUEST=1 WHERE OUTBOXID=?"), {QStringLiteral("{M-SRR}")});
    StartEngine();
    ASSERT_TRUE(Eventually([&] { return Folder(QStringLiteral("{M-SRR}")) == 2; }));
    const QList<QByteArray> sent = Submitted(gsm1);
    ASSERT_EQ(sent.size(), 1);
    const QString reference =
        Scalar(QStringLiteral("SELECT MESSAGEREF FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=?"), {QStringLiteral("{R-SRR}")})
            .toString();
    // The stored reference must be two hex digits, because the report below splices this same text
    // into its PDU.
    ASSERT_EQ(reference.size(), 2) << "the modem's reference as two hex digits: " << reference.toStdString();

    // The network confirms delivery (TP-ST 00) of that reference, by +CDS.
    const QByteArray report = PduSamples::kSmscInfo + "06" + reference.toLatin1() + PduSamples::kOriginator +
                              PduSamples::kStamp + "52302141055080" + "00";
    m_sims[gsm1]->DeliverStatusReport(report);
    ASSERT_TRUE(Eventually([&] { return Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=7")) == 1; }));
    // The report finds its send: same reference, same number.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM INBOX JOIN OUTBOXLOG ON INBOX.MESSAGEREF=OUTBOXLOG.MESSAGEREF "
                                    "AND INBOX.ANUMBER=OUTBOXLOG.BNUMBER WHERE INBOX.SMSTYPE=7 AND "
                                    "OUTBOXLOG.OUTBOXRECIPIENTID=?"),
                     {QStringLiteral("{R-SRR}")})
                  .toInt(),
              1)
        << "report " << Scalar(QStringLiteral("SELECT MESSAGEREF FROM INBOX WHERE SMSTYPE=7")).toString().toStdString()
        << " from " << Scalar(QStringLiteral("SELECT ANUMBER FROM INBOX WHERE SMSTYPE=7")).toString().toStdString();
    StopEngine();
    EXPECT_EQ(Submitted(gsm1).size(), 1);
}

TEST_P(EngineEndToEnd, AModemThatHangsUpIsRestartedAndTheMessageGoesOutOnce)
{
    const int gsm1 = AddModem(QStringLiteral("GSM1"), true);
    // The simulated modem is set to hang up on a submit. The test then sees one PDU reach it and
    // the simulator stop running.
    m_sims[gsm1]->WithModem([](SimulatedModem &m) {
        m.SetSubmitFault(1, {SimulatedModem::FaultKind::HangUp, 0, 1});
    });
    QueueAsAnotherApplication(QStringLiteral("{M-1}"), QStringLiteral("{R-1}"), QStringLiteral("GSM1"),
                              QStringLiteral("after the hang-up"), QStringLiteral("+4917000000001"));
    StartEngine();
    // The line drops while the PDU goes out.
    ASSERT_TRUE(Eventually([&] { return Submitted(gsm1).size() == 1 && !m_sims[gsm1]->IsRunning(); }));
    // The attempt is recorded as not sent, and, the modem never having
    // answered, without using up a try; the device comes back.
    ASSERT_TRUE(Eventually([&] { return Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("SENT=0 AND RETRY=0")) == 1; }));
    // Brings the simulated modem back so the supervisor can restart the device and try again.
    ReplugModem(gsm1);

    ASSERT_TRUE(Eventually([&] { return Folder(QStringLiteral("{M-1}")) == 2; })) << LogText().toStdString();
    StopEngine();
    // Reads the submissions from the simulator itself, which holds both the lost attempt and the
    // resend. Both must carry the same number and text.
    const auto submissions = m_sims[gsm1]->WithModem([](SimulatedModem &m) { return m.Submissions(); });
    ASSERT_EQ(submissions.size(), 2);
    for (const auto &submission : submissions) {
        const auto sms = DecodeSubmit(submission.pdu);
        ASSERT_TRUE(sms.has_value());
        EXPECT_EQ(sms->number + QLatin1Char(' ') + sms->text, QStringLiteral("+4917000000001 after the hang-up"));
    }
    // Only the second submission is answered, so only it gets a reference above 0. Its log row
    // ends with SENT 1 and RETRY 1.
    EXPECT_GT(submissions[1].messageReference, 0);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("SENT=1 AND RETRY=1")), 1);
}

TEST_P(EngineEndToEnd, AnAutoReplyTaskAnswersAnIncomingMessageAndAnIntervalTaskSendsOnTime)
{
    const int gsm1 = AddModem(QStringLiteral("GSM1"));
    StoreAutoReplyTask();
    StoreDailyReportTask();
    StartEngine();
    // The message is delivered only after the engine runs, so the event task is active when it is
    // stored.
    ASSERT_TRUE(Eventually([&] { return m_engine->GetState() == esRunning; }));
    m_sims[gsm1]->DeliverMessage("SM", Deliver(QStringLiteral("Is my order ready?"), 0));

    // The reply goes to +491701234567, the originator of the Deliver sample, with the placeholder
    // replaced by the incoming text.
    const QString reply = QStringLiteral("+491701234567 Thanks: Is my order ready?");
    const QString report = QStringLiteral("+4917099 Report");
    ASSERT_TRUE(Eventually([&] {
        const QStringList sent = SentTexts(gsm1);
        return sent.contains(reply) && sent.contains(report);
    })) << SentTexts(gsm1).join(QStringLiteral(", ")).toStdString();
    // Both task sends go through the outbox as SMSTYPE 2 rows, one per task.
    ASSERT_TRUE(Eventually([&] { return Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SMSTYPE=2")) == 2; }));
    StopEngine();
    // After the stop: exactly two SMS, one TASKLOG row for each task, and the single incoming
    // message stored once.
    EXPECT_EQ(SentTexts(gsm1).size(), 2);
    EXPECT_EQ(Count(QStringLiteral("TASKLOG"), QStringLiteral("TASKNAME='Daily report'")), 1);
    EXPECT_EQ(Count(QStringLiteral("TASKLOG"), QStringLiteral("TASKNAME='Auto reply'")), 1);
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=0")), 1);
}

// A modem holds more messages than the engine once kept for the event tasks
// in memory, and the engine is stopped while it stores them, with the task
// behind: after the restart every stored message has reached the task, once.
TEST_P(EngineEndToEnd, AnEventTaskActsOnceOnEveryMessageOfABurstAcrossAStop)
{
    // 1100 messages, more than the engine once kept in memory for the event tasks, according to
    // the test's own comment.
    constexpr int kMessages = 1100;
    // The DB task's script writes into this table, one row per message it acts on, with text and
    // sender substituted.
    Exec(QStringLiteral("CREATE TABLE SEEN (TXT VARCHAR(40), NUMBER VARCHAR(40))"));
    TVCompositeTask task;
    task.SetTaskName(QStringLiteral("Seeing"));
    task.SetTaskMode(tmEvent);
    task.SetTaskEnabled(true);
    task.SetKeywordFilterType(kfNone);
    task.SetEnableDBTask(true);
    task.SetDBTaskSQLScript(QStringLiteral("INSERT INTO SEEN (TXT, NUMBER) VALUES (<#INBOXMESSAGE>, <#INBOXMOBILENUMBER>)"));
    StoreTask(task);
    const int gsm1 = AddModem(QStringLiteral("GSM1"));
    // StoreMessage fills the modem before the engine starts, so the whole burst is waiting at the
    // first read.
    m_sims[gsm1]->WithModem([&](SimulatedModem &modem) {
        for (int i = 0; i < kMessages; ++i)
            modem.StoreMessage("SM", Deliver(QStringLiteral("burst %1").arg(i), 0));
    });
    StartEngine();
    // Stops once at least 550 messages are stored, up to two minutes. This leaves the engine
    // mid-burst with the task behind.
    ASSERT_TRUE(Eventually([&] { return Count(QStringLiteral("INBOX")) >= kMessages / 2; }, ms(120000)))
        << Count(QStringLiteral("INBOX"));
    StopEngine();

    StartEngine();
    // After the restart, waits until all 1100 are stored, the modem is empty and the task has seen
    // at least as many.
    ASSERT_TRUE(Eventually([&] {
        return Count(QStringLiteral("INBOX")) == kMessages && StoredOnModem(gsm1).isEmpty() &&
               Count(QStringLiteral("SEEN")) >= kMessages;
    }, ms(120000))) << Count(QStringLiteral("INBOX")) << " stored, " << Count(QStringLiteral("SEEN")) << " seen";
    StopEngine();
    EXPECT_EQ(Count(QStringLiteral("SEEN")), kMessages);
    // The derived table makes Count count distinct texts. 1100 distinct texts among 1100 rows
    // means each message was acted on exactly once.
    EXPECT_EQ(Count(QStringLiteral("(SELECT DISTINCT TXT FROM SEEN) D")), kMessages) << "each once";
    // Every row carries the Deliver sample's originator, so the number placeholder was filled for
    // each message.
    EXPECT_EQ(Count(QStringLiteral("SEEN"), QStringLiteral("NUMBER='+491701234567'")), kMessages);
}

TEST_P(EngineEndToEnd, WithTasksSwitchedOffNoTaskRuns)
{
    const int gsm1 = AddModem(QStringLiteral("GSM1"));
    StoreAutoReplyTask();
    StoreDailyReportTask();
    auto settings = std::make_unique<SettingsWithoutTasks>();
    settings->GetServerSettings().GetDBConnectionSettings().SetConnectionString(ConnectionString());
    settings->GetServerSettings().SetLogFileName(LogPath());
    // Starts with the task-less settings and the fixture's fast options instead of the default
    // settings.
    StartEngine(std::move(settings), FastOptions());
    m_sims[gsm1]->DeliverMessage("SM", Deliver(QStringLiteral("Anyone there?"), 0));
    ASSERT_TRUE(Eventually([&] { return Count(QStringLiteral("INBOX")) == 1 && StoredOnModem(gsm1).isEmpty(); }));
    // Well past the report's time, with the engine stepping all along.
    const QDateTime reportDue = QDateTime::currentDateTime().addSecs(2);
    ASSERT_TRUE(Eventually([&] {
        DrainOwner();
        return QDateTime::currentDateTime() > reportDue && OwnerResultsOfKind(gokMonitor) > 20;
    }));
    StopEngine();
    // Nothing was queued, logged as a task or submitted, although an incoming message arrived and
    // a report fell due.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER")), 0);
    EXPECT_EQ(Count(QStringLiteral("TASKLOG")), 0);
    EXPECT_TRUE(Submitted(gsm1).isEmpty());
}

TEST_P(EngineEndToEnd, ADeviceStopCommandStopsExactlyThatDevice)
{
    AddModem(QStringLiteral("GSM1"));
    AddModem(QStringLiteral("GSM2"));
    StartEngine();
    // Waits for a two-device snapshot with both devices started before sending the command.
    ASSERT_TRUE(Eventually([&] {
        DrainOwner();
        return LastServiceStatus(0, 2) == ssStarted && LastServiceStatus(1, 2) == ssStarted;
    }));
    auto stop = std::make_unique<TVGSMCommand_GSMServiceRemoteControl>();
    stop->SetDeviceCode(QStringLiteral("GSM2"));
    stop->SetCommand(rcStop);
    // The command is queued as a request on the owner, and the engine picks it up from there. A
    // request count of 0 afterwards shows it was taken.
    m_owner.AddRequest(std::move(stop));
    ASSERT_TRUE(Eventually([&] {
        DrainOwner();
        return LastServiceStatus(1, 2) == ssStopped;
    }));
    // The other device keeps running, so the command reached only GSM2.
    EXPECT_EQ(LastServiceStatus(0, 2), ssStarted);
    EXPECT_EQ(m_owner.GetRequestCount(), 0) << "the engine took the command";
}

TEST_P(EngineEndToEnd, ADeviceStoppedWhileItsModemTakesASendRecordsItSentOnce)
{
    const int gsm1 = AddModem(QStringLiteral("GSM1"));
    // A modem that takes its time with the PDU, well within its time-out.
    m_sims[gsm1]->SetSubmitDelay(ms(2000));
    TVCorvaneA::Options options = FastOptions();
    // Overrides the fast options' time-out scale with 1.0, so the 2-second delay stays within the
    // device's time-out.
    options.supervisor.device.timing.timeoutScale = 1.0;
    QueueAsAnotherApplication(QStringLiteral("{M-1}"), QStringLiteral("{R-1}"), QStringLiteral("GSM1"),
                              QStringLiteral("stopped in flight"), QStringLiteral("+4917000000001"));
    StartEngine(Settings(ConnectionString()), options);
    ASSERT_TRUE(Eventually([&] { return Submitted(gsm1).size() == 1; }));
    const auto command = [&](int value) {
        auto request = std::make_unique<TVGSMCommand_GSMServiceRemoteControl>();
        request->SetDeviceCode(QStringLiteral("GSM1"));
        request->SetCommand(value);
        m_owner.AddRequest(std::move(request));
    };
    // The stop comes once the PDU has reached the modem, during its delay.
    command(rcStop);
    ASSERT_TRUE(Eventually([&] {
        DrainOwner();
        // The device must report stopped and the message must still be archived. The send finished
        // inside the stop is recorded, not lost.
        return LastServiceStatus(0, 1) == ssStopped && Folder(QStringLiteral("{M-1}")) == 2;
    })) << LogText().toStdString();
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("SENT=1 AND RETRY=1")), 1);

    // Started again, with several steps gone by: nothing more for the modem.
    command(rcStart);
    ASSERT_TRUE(Eventually([&] {
        DrainOwner();
        return LastServiceStatus(0, 1) == ssStarted;
    }));
    // After the restart, five more snapshots with no second SMS show that the recorded send is not
    // queued again.
    const int snapshotsBefore = OwnerResultsOfKind(gokMonitor);
    ASSERT_TRUE(Eventually([&] {
        DrainOwner();
        return OwnerResultsOfKind(gokMonitor) >= snapshotsBefore + 5;
    }));
    StopEngine();
    EXPECT_EQ(SentTexts(gsm1), QStringList{QStringLiteral("+4917000000001 stopped in flight")});
}

TEST_P(EngineEndToEnd, ADeviceListThatCannotBeReadLeavesTheDevicesRunning)
{
    const int gsm1 = AddModem(QStringLiteral("GSM1"));
    StartEngine();
    ASSERT_TRUE(Eventually([&] {
        DrainOwner();
        return LastServiceStatus(0, 1) == ssStarted;
    }));
    // The engine cannot read its device list for a while, and drops its
    // connection over it until it can.
    Exec(QStringLiteral("ALTER TABLE SMSSERVICE RENAME TO SMSSERVICE_AWAY"));
    ASSERT_TRUE(Eventually([&] { return LogText().contains(QStringLiteral("KOR-208")); })) << LogText().toStdString();
    Exec(QStringLiteral("ALTER TABLE SMSSERVICE_AWAY RENAME TO SMSSERVICE"));
    // KOR-207, the "Connected to database" line, must appear twice: once at start and once on
    // reconnecting.
    ASSERT_TRUE(Eventually([&] { return LogText().count(QStringLiteral("KOR-207")) >= 2; })) << LogText().toStdString();

    QueueAsAnotherApplication(QStringLiteral("{M-1}"), QStringLiteral("{R-1}"), QStringLiteral("GSM1"),
                              QStringLiteral("after the break"), QStringLiteral("+4917000000001"));
    ASSERT_TRUE(Eventually([&] { return Folder(QStringLiteral("{M-1}")) == 2; })) << LogText().toStdString();
    const auto commands = m_sims[gsm1]->WithModem([](SimulatedModem &m) { return m.ReceivedCommands(); });
    // One AT+CPIN? means one handshake, so the modem was never restarted through the break.
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](const QByteArray &c) { return c.startsWith("AT+CPIN?"); }),
              1)
        << "one handshake: the modem was never restarted";
    EXPECT_FALSE(LogText().contains(QStringLiteral("KOR-403"))) << "its port was never closed\n"
                                                                  << LogText().toStdString();
    EXPECT_EQ(SentTexts(gsm1), QStringList{QStringLiteral("+4917000000001 after the break")});
}

TEST_P(EngineEndToEnd, FollowsTheDeviceTableUpToSixtyFourDevicesInCodeOrder)
{
    // Rows without a modem behind them: their supervisors wait for a start.
    for (int i = 65; i >= 1; --i) {
        TVSMSServiceSettings device;
        device.SetDeviceCode(QStringLiteral("DEV%1").arg(i, 2, 10, QLatin1Char('0')));
        // Auto-connect mode 0 keeps each device waiting for a start, so no modem is needed behind
        // these rows.
        device.SetAutoConnectMode(0);
        TVDBItemList_SMSServiceSettings table;
        table.SetConnection(Db());
        ASSERT_TRUE(table.SaveDevice(&device)) << table.GetLastError().text.toStdString();
    }
    // Unlike LastServiceStatus, takes the newest snapshot of any size and lists its device codes
    // in order.
    const auto lastDeviceCodes = [&] {
        QStringList codes;
        for (int i = m_ownerResults.GetCount() - 1; i >= 0; --i) {
            if (const auto *snapshot = dynamic_cast<const TVCorvaneMonitor *>(m_ownerResults.GetItem(i))) {
                for (int d = 0; d < snapshot->GetServiceStatusList().GetCount(); ++d)
                    codes << snapshot->GetServiceStatusList().GetItem(d)->GetSettings().GetDeviceCode();
                break;
            }
        }
        return codes;
    };
    StartEngine();
    ASSERT_TRUE(Eventually([&] {
        DrainOwner();
        return lastDeviceCodes().size() == 64;
    }));
    // DEV01 through DEV64 are taken by code, not by insertion order, and DEV65 is left out.
    const QStringList codes = lastDeviceCodes();
    EXPECT_EQ(codes.first(), QStringLiteral("DEV01"));
    EXPECT_EQ(codes.last(), QStringLiteral("DEV64"));

    // A row deleted: its device goes at the next synchronisation, and the
    // 65th takes the free place.
    Exec(QStringLiteral("DELETE FROM SMSSERVICE WHERE DEVICECODE='DEV10'"));
    ASSERT_TRUE(Eventually([&] {
        DrainOwner();
        const QStringList now = lastDeviceCodes();
        return now.size() == 64 && !now.contains(QStringLiteral("DEV10")) && now.contains(QStringLiteral("DEV65"));
    }));
}

TEST_P(EngineEndToEnd, WaitsForItsDatabaseAndLogsItsLifeWithoutThePassword)
{
    // The database is not there yet: an SQLite file that does not exist.
    const QString later = m_dir.filePath(QStringLiteral("later.db"));
    // The SQLite file does not exist yet. On PostgreSQL the connection string's database name is
    // replaced with one that does not exist.
    auto settings = Settings(QStringLiteral("Driver=QSQLITE;Database=") + later);
    if (IsPostgreSQL()) {
        QString missing = ConnectionString();
        missing.replace(QRegularExpression(QStringLiteral("Database=[^;]*")), QStringLiteral("Database=no_such_database"));
        settings = Settings(missing);
    }
    // The engine is built directly on m_engine with these settings rather than through
    // StartEngine.
    m_engine = std::make_unique<TVCorvaneA>(&m_owner, std::move(settings), FastOptions());
    // The test takes KOR-2001 in the log as the sign that the engine waits, while its state stays
    // esDBDisconnected.
    ASSERT_TRUE(Eventually([&] { return LogText().contains(QStringLiteral("KOR-2001")); })) << LogText().toStdString();
    EXPECT_EQ(m_engine->GetState(), esDBDisconnected);
    // Only the reason goes to the owner, so that a window can say why it waits.
    EXPECT_TRUE(Eventually([&] {
        DrainOwner();
        return OwnerResultsOfKind(gokLogEvent) > 0;
    })) << "the owner hears why the engine waits";
    EXPECT_EQ(OwnerResultsOfKind(gokMonitor), 0) << "no snapshots while the database is away";
    // Every result the owner got is a log event. No snapshot or change notice goes out while the
    // engine is disconnected.
    EXPECT_EQ(OwnerResultsOfKind(gokLogEvent), m_ownerResults.GetCount());
    StopEngine();

    // Now with the database there.
    StartEngine();
    ASSERT_TRUE(Eventually([&] {
        DrainOwner();
        return m_engine->GetState() == esRunning && OwnerResultsOfKind(gokMonitor) > 0;
    }));
    StopEngine();

    const QString log = LogText();
    EXPECT_FALSE(log.contains(QStringLiteral("s3cr3t"))) << log.toStdString();
    // The password from the connection string never reaches the log. It appears masked as
    // "Password=****".
    EXPECT_TRUE(log.contains(QStringLiteral("Password=****"))) << log.toStdString();
    const QStringList lines = log.split(u'\n', Qt::SkipEmptyParts);
    QList<int> codes;
    int eventTaskLines = 0;
    for (const QString &line : lines) {
        // Fields are split on " ; ". From the line checked at the end, fields[1] is "KOR-207", so
        // mid(4) gives 207, and fields[3] names the thread.
        const QStringList fields = line.split(QStringLiteral(" ; "));
        ASSERT_GE(fields.size(), 5) << line.toStdString();
        // The event tasks' thread says on its own that it cannot reach the
        // database (it may also be the only one that cannot): once.
        if (fields[4].startsWith(QStringLiteral(" - Event tasks cannot reach the database"))) {
            ++eventTaskLines;
            continue;
        }
        if (fields[3] == QStringLiteral("Service Thread"))
            codes << fields[1].mid(4).toInt();
    }
    EXPECT_LE(eventTaskLines, 1) << log.toStdString();
    // Both lives, each from start to stop, the first never connected.
    const QList<int> expected{201, 206, 2001, 203, 204, 201, 206, 207, 202, 203, 204};
    EXPECT_EQ(codes, expected) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" ; KOR-207 ; PC Vantrel ; Service Thread ; Corvane Connected to "
                                            "database - Connection Strings: ")));
}

// A database that never got the schema file (an empty SQLite file, a new
// PostgreSQL schema): the engine says so once, with the file to load, and
// does not pose as connected between failing queries. Once the tables are
// there it starts by itself.
TEST_P(EngineEndToEnd, ADatabaseWithoutTheSchemaIsReportedOnceWithTheFileToLoad)
{
    QString empty;
    QString schemaName;
    if (IsPostgreSQL()) {
        // The process id makes the schema name unique, so concurrent runs on one server do not
        // collide.
        schemaName = QStringLiteral("qe_empty_%1").arg(QCoreApplication::applicationPid());
        Exec(QStringLiteral("CREATE SCHEMA ") + schemaName);
        empty = ConnectionString();
        empty.replace(QRegularExpression(QStringLiteral("Schema=[^;]*")), QStringLiteral("Schema=") + schemaName);
    } else {
        const QString file = m_dir.filePath(QStringLiteral("empty.db"));
        QFile created(file);
        // A zero-byte file is a database that opens but has none of the gateway's tables.
        ASSERT_TRUE(created.open(QIODevice::WriteOnly)) << "an empty file, as touch makes it";
        created.close();
        empty = QStringLiteral("Driver=QSQLITE;Database=") + file;
    }
    StartEngine(Settings(empty), FastOptions());
    ASSERT_TRUE(Eventually([&] { return LogText().contains(QStringLiteral("KOR-2001")); })) << LogText().toStdString();
    // Ten more reconnection periods.
    std::this_thread::sleep_for(10 * FastOptions().connection.retryPeriod);
    EXPECT_EQ(m_engine->GetState(), esDBDisconnected);
    StopEngine();

    const QString log = LogText();
    EXPECT_EQ(log.count(QStringLiteral("KOR-2001")), 1) << log.toStdString();
    // No KOR-207 or KOR-208: the engine never logged a connection, so it never logged losing one.
    EXPECT_FALSE(log.contains(QStringLiteral("KOR-207"))) << "never connected: " << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("KOR-208"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("none of the gateway's tables"))) << log.toStdString();
    // The log names the schema file to load for the database in use.
    EXPECT_TRUE(log.contains(IsPostgreSQL() ? QStringLiteral("schema/postgresql.sql") : QStringLiteral("schema/sqlite.sql")))
        << log.toStdString();

    // The schema loaded: the same settings connect.
    if (IsPostgreSQL()) {
        // The empty schema is dropped and recreated from the schema file, so the same connection
        // string now finds the tables.
        QString error;
        ASSERT_TRUE(TVScratchDatabase::DropPostgreSQLSchema(ConnectionString(), schemaName, error)) << error.toStdString();
        ASSERT_TRUE(TVScratchDatabase::CreatePostgreSQLSchema(ConnectionString(), schemaName,
                                                              SchemaFile(QStringLiteral("postgresql.sql")), error))
            << error.toStdString();
    } else {
        const QString file = m_dir.filePath(QStringLiteral("empty.db"));
        QString error;
        // The empty file is removed first, then created again with the schema loaded.
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(TVScratchDatabase::CreateSQLite(file, SchemaFile(QStringLiteral("sqlite.sql")), error))
            << error.toStdString();
    }
    StartEngine(Settings(empty), FastOptions());
    EXPECT_TRUE(Eventually([&] { return m_engine->GetState() == esRunning; }));
    StopEngine();
    // The test schema is dropped so it does not stay on the server after the run.
    if (IsPostgreSQL()) {
        QString error;
        EXPECT_TRUE(TVScratchDatabase::DropPostgreSQLSchema(ConnectionString(), schemaName, error)) << error.toStdString();
    }
}

TEST_P(EngineEndToEnd, ASendResultTheDatabaseCannotTakeIsRecordedLaterAndNothingIsSentTwice)
{
    const int gsm1 = AddModem(QStringLiteral("GSM1"));
    QueueAsAnotherApplication(QStringLiteral("{M-1}"), QStringLiteral("{R-1}"), QStringLiteral("GSM1"),
                              QStringLiteral("first"), QStringLiteral("+4917000000001"));
    QueueAsAnotherApplication(QStringLiteral("{M-2}"), QStringLiteral("{R-2}"), QStringLiteral("GSM1"),
                              QStringLiteral("second"), QStringLiteral("+4917000000002"));
    // The modem takes its time with each PDU, so the sends are under way
    // when the database breaks.
    m_sims[gsm1]->SetSubmitDelay(ms(1500));
    TVCorvaneA::Options options = FastOptions();
    options.supervisor.device.timing.timeoutScale = 1.0;
    auto settings = Settings(ConnectionString());
    // A 1-second command time-out makes each blocked write give up quickly rather than hang.
    settings->GetServerSettings().GetDBConnectionSettings().SetCommandTimeout(1);
    StartEngine(std::move(settings), options);
    ASSERT_TRUE(Eventually([&] { return Submitted(gsm1).size() == 1; }));
    // Another connection holds the send log: the engine can read the queue
    // but cannot write its send results (each write gives up after 1 s).
    QSqlQuery lock(Db());
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN")));
    if (IsPostgreSQL()) {
        // SHARE mode lets the engine read OUTBOXLOG but blocks its inserts until the transaction
        // ends.
        ASSERT_TRUE(lock.exec(QStringLiteral("LOCK TABLE OUTBOXLOG IN SHARE MODE")));
    } else {
        // In SQLite the first write in an open transaction takes the database write lock. This
        // blocks every other writer while reads continue.
        ASSERT_TRUE(lock.exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID,MOBILENUMBER) VALUES('L','0')")))
            << "takes the write lock";
    }

    // Both PDUs go out, and the test expects two KOR-2301 lines before it goes on.
    ASSERT_TRUE(Eventually([&] { return Submitted(gsm1).size() == 2 && LogText().count(QStringLiteral("KOR-2301")) == 2; }))
        << LogText().toStdString();
    if (IsPostgreSQL()) {
        // The engine waits for the lock on our send log: cut its session.
        ASSERT_TRUE(Eventually([&] {
            QSqlQuery cut(Db());
            return cut.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_locks WHERE NOT granted AND "
                                           "relation = 'outboxlog'::regclass AND pid <> pg_backend_pid()")) &&
                   cut.next();
        }));
    }
    // The unrecorded recipients still look due, yet while their results wait
    // in the engine the device is given nothing: several steps go by and
    // nothing more reaches the modem. (On PostgreSQL the engine, connecting
    // again, finds that it cannot write the send log and stays away from
    // the modems until it can.)
    DrainOwner();
    const int snapshotsBefore = OwnerResultsOfKind(gokMonitor);
    if (IsPostgreSQL()) {
        // On PostgreSQL the reconnected engine logs KOR-2002 and keeps off the modems. On SQLite,
        // five more snapshots must pass instead.
        ASSERT_TRUE(Eventually([&] { return LogText().contains(QStringLiteral("KOR-2002")); })) << LogText().toStdString();
    } else {
        ASSERT_TRUE(Eventually([&] {
            DrainOwner();
            return OwnerResultsOfKind(gokMonitor) >= snapshotsBefore + 5;
        }));
    }
    EXPECT_EQ(Submitted(gsm1).size(), 2);
    // Still two submissions and no OUTBOXLOG row: both results wait in the engine, and neither
    // recipient was sent again.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG")), 0);
    // Rolling back releases the lock, so the waiting results can now be written.
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));

    ASSERT_TRUE(Eventually([&] { return Folder(QStringLiteral("{M-1}")) == 2 && Folder(QStringLiteral("{M-2}")) == 2; }))
        << LogText().toStdString();
    StopEngine();
    QStringList numbers;
    for (const QByteArray &pdu : Submitted(gsm1))
        numbers << DecodeSubmit(pdu).value_or(TDecodedSubmit()).number;
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("+4917000000001"), QStringLiteral("+4917000000002")}));
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("SENT=1")), 2);
    if (IsPostgreSQL()) {
        const QString log = LogText();
        // On PostgreSQL the cut session shows as one KOR-208 and a second KOR-207 when the engine
        // connects again.
        EXPECT_TRUE(log.contains(QStringLiteral("KOR-208"))) << log.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("KOR-207")), 2) << "connected again\n" << log.toStdString();
    }
}

QUELVO_DATABASE_SUITE(EngineEndToEnd);

}  // namespace
