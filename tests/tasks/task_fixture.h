#pragma once

// A gateway database per test (SQLite and PostgreSQL rows) with the helpers
// the task suites share: phonebook contacts and groups, stored received
// messages with any sender, stored tasks, and reading back what a run wrote.

#include "store/db_fixture.h"

#include "core/pdu_samples.h"

#include "core/messages/contact.h"
#include "core/messages/gsms_inbox.h"
#include "core/pdu/gsm_alphabet.h"
#include "core/pdu/pdu_address.h"
#include "core/settings/dbconnectionsettings.h"
#include "store/inbox_adapter.h"
#include "tasks/composite_task.h"
#include "tasks/db/dbitemlist_compositetask.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

namespace TaskTesting {

// An SMS-DELIVER from sender (a number, "+" for international, or an
// alphanumeric name such as "MyBank") with a 7-bit text and an optional
// concatenation header (3GPP TS 23.040 9.2.2.1, 9.1.2.5).
inline QByteArray DeliverFrom(const QString &sender, const QString &text, const QByteArray &headerHex = {})
{
    const auto octet = [](int v) { return QByteArray::number(v, 16).rightJustified(2, '0').toUpper(); };
    QByteArray originator;
    if (std::optional<QByteArray> numeric = PduAddress::EncodeDestination(sender)) {
        originator = *numeric;
    } else {
        const QByteArray septets = Encode7Bit(sender);
        const QByteArray packed = PackSeptets(septets);
        originator = octet((int(septets.size()) * 7 + 3) / 4) + "D0" + packed.toHex().toUpper();
    }
    const QByteArray header = QByteArray::fromHex(headerHex);
    const QByteArray septets = Encode7Bit(text);
    const int headerSeptets = header.isEmpty() ? 0 : (int(header.size()) * 8 + 6) / 7;
    const int fillBits = headerSeptets * 7 - int(header.size()) * 8;
    const QByteArray userData = header + PackSeptets(septets, fillBits);
    const int firstOctet = header.isEmpty() ? 0x04 : 0x44;
    return QByteArray("07919471214365F7") + octet(firstOctet) + originator + "0000" + "52302141054080" +
           octet(headerSeptets + int(septets.size())) + userData.toHex().toUpper();
}

// The header of part `part` of a `total`-part message with reference `ref`.
inline QByteArray ConcatHeader(int ref, int total, int part)
{
    return QByteArray("050003") + QByteArray::number(ref, 16).rightJustified(2, '0') +
           QByteArray::number(total, 16).rightJustified(2, '0') + QByteArray::number(part, 16).rightJustified(2, '0');
}

// A sender-filter entry as the member table reads it: a number entry shows
// its own value as number, a contact entry its contact's number.
inline void AddSender(TVItemList_TaskMemberContactFilter &list, int type, const QString &value,
                      const QString &contactNumber = {})
{
    auto entry = std::make_unique<TVTaskMemberContactFilter>();
    entry->GetContactEntry().SetMemberType(type);
    entry->GetContactEntry().SetMemberValue(value);
    entry->GetContactEntry().GetDisplayContact().SetMobileNumber(type == rtMobileNumber ? value : contactNumber);
    list.Add(std::unique_ptr<TVBase>(std::move(entry)));
}

inline void AddDevice(TVItemList_TaskMemberDeviceFilter &list, const QString &code)
{
    auto entry = std::make_unique<TVTaskMemberDeviceFilter>();
    entry->SetDeviceCode(code);
    list.Add(std::unique_ptr<TVBase>(std::move(entry)));
}

} // namespace TaskTesting

class TaskDatabaseTest : public DatabaseTest {
protected:
    // The settings a runner or an action connects with.
    TVDBConnectionSettings Settings() const
    {
        TVDBConnectionSettings settings;
        settings.SetConnectionString(ConnectionString());
        return settings;
    }

    QString AddContact(const QString &name, const QString &number)
    {
        const QString id = TVBase::NewGuidText();
        Exec(QStringLiteral("INSERT INTO PHONEBOOK (CONTACTID, CONTACTNAME, MOBILENUMBER) VALUES (?, ?, ?)"),
             {id, name, number});
        return id;
    }

    QString AddGroup(const QString &name, const QStringList &contactIds)
    {
        const QString id = TVBase::NewGuidText();
        Exec(QStringLiteral("INSERT INTO CONTACTGROUP (CONTACTGROUPID, CONTACTNAME) VALUES (?, ?)"), {id, name});
        for (const QString &contact : contactIds)
            Exec(QStringLiteral("INSERT INTO CONTACTGROUPMEMBER (CONTACTGROUPID, CONTACTID) VALUES (?, ?)"),
                 {id, contact});
        return id;
    }

    // A received message as the engine stores it, from sender on device,
    // read from the modem at received (now when null).
    std::unique_ptr<TGSMSInbox> StoreReceived(const QString &sender, const QString &text,
                                               const QString &device = QStringLiteral("GSM1"),
                                               const QByteArray &headerHex = {}, const QDateTime &received = {})
    {
        return StorePDU(TaskTesting::DeliverFrom(sender, text, headerHex), 0, device, received);
    }

    // A received message stored as the engine stores it while the event
    // tasks run: with its mark for them when an event task is enabled. Its
    // INBOXID; empty when it was not stored.
    QString StoreForEventTasks(const QString &sender, const QString &text, const QByteArray &headerHex = {},
                               const QDateTime &received = {})
    {
        TVItemList_SMSInbox input;
        auto message = std::make_unique<TGSMSInbox>();
        message->SetPDU(TaskTesting::DeliverFrom(sender, text, headerHex));
        message->SetDeviceCode(QStringLiteral("GSM1"));
        message->SetReceivedDate(received.isValid() ? received : QDateTime::currentDateTime());
        message->SetIMSI(QStringLiteral("262011234567890"));
        message->SetSMSType(0);
        const QString id = message->GetID();
        input.Add(std::move(message));
        TVItemList_SMSInbox stored, duplicates, undecodable;
        int count = 0;
        bool gotMessage = false, gotReport = false;
        TVDBItemList_SMSInbox inbox;
        inbox.SetConnection(Db());
        inbox.SetMarkForEventTasks(true);
        inbox.StoreReceived(input, stored, duplicates, undecodable, count, gotMessage, gotReport);
        EXPECT_EQ(stored.GetCount(), 1) << inbox.GetLastError().text.toStdString();
        return stored.GetCount() == 1 ? id : QString();
    }

    int Marked() { return Count(QStringLiteral("EVENTTASKQUEUE")); }

    // A delivery report (folder 7) of one of our sends to +491701234567.
    std::unique_ptr<TGSMSInbox> StoreReport(const QString &device = QStringLiteral("GSM1"))
    {
        return StorePDU(PduSamples::StatusReport(0), 7, device, QDateTime());
    }

    std::unique_ptr<TGSMSInbox> StorePDU(const QByteArray &pdu, int folder, const QString &device,
                                          const QDateTime &received)
    {
        auto message = std::make_unique<TGSMSInbox>();
        message->SetPDU(pdu);
        message->SetDeviceCode(device);
        message->SetReceivedDate(received.isValid() ? received : QDateTime::currentDateTime());
        message->SetSMSType(folder);
        message->SetIMSI(QStringLiteral("262011234567890"));
        TVDBItemList_SMSInbox inbox;
        inbox.SetConnection(Db());
        EXPECT_TRUE(inbox.Insert(message.get())) << inbox.GetLastError().text.toStdString();
        return message;
    }

    // Inserts a new task, or with edit saves a stored one as the task editor
    // does: the whole row and its member lists.
    void StoreTask(TVCompositeTask &task, bool edit = false)
    {
        TVDBItemList_CompositeTask tasks;
        tasks.SetConnection(Db());
        ASSERT_TRUE(edit ? tasks.Update(&task) : tasks.Insert(&task)) << tasks.GetLastError().text.toStdString();
    }

    // The stored task with its members, as the task editor loads it.
    std::unique_ptr<TVCompositeTask> LoadStoredTask(const QString &taskId)
    {
        auto task = std::make_unique<TVCompositeTask>();
        task->SetID(taskId);
        TVDBItemList_CompositeTask tasks;
        tasks.SetConnection(Db());
        EXPECT_TRUE(tasks.Load(task.get())) << tasks.GetLastError().text.toStdString();
        return task;
    }

    // A number recipient, contact or group entry for a task or message.
    static std::unique_ptr<TGOutboxRecipient> Recipient(int type, const QString &value, int copies = 1)
    {
        auto r = std::make_unique<TGOutboxRecipient>();
        r->SetRecipientType(type);
        r->SetRecipient(value);
        r->SetCopy(copies);
        return r;
    }

    // The first column of every row of a query, as text.
    QStringList Texts(const QString &sql)
    {
        QSqlQuery query(Db());
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        QStringList texts;
        while (query.next())
            texts << query.value(0).toString();
        return texts;
    }

    // "TYPE|RECIPIENT|COPY" of every OUTBOXRECIPIENT row of a message, sorted.
    QStringList RecipientRows(const QString &outboxId)
    {
        QSqlQuery query(Db());
        TVDBError error;
        EXPECT_TRUE(RunSQL(query,
                           {QStringLiteral("SELECT RECIPIENTTYPE, RECIPIENT, COPY FROM OUTBOXRECIPIENT WHERE OUTBOXID=?"),
                            {outboxId}},
                           error))
            << error.text.toStdString();
        QStringList rows;
        while (query.next())
            rows << QStringLiteral("%1|%2|%3").arg(query.value(0).toInt()).arg(query.value(1).toString()).arg(query.value(2).toInt());
        rows.sort();
        return rows;
    }
};

// With a table NOTE (TXT, N) for the scripts of the tests to write into.
class NoteTableTest : public TaskDatabaseTest {
protected:
    void SetUp() override
    {
        TaskDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec("CREATE TABLE NOTE (TXT VARCHAR(200), N INTEGER)");
    }

    // TXT of every row, by N and TXT.
    QStringList Notes() { return Texts("SELECT TXT FROM NOTE ORDER BY N, TXT"); }
};
