/*
 * Provides the arrangement for send-queue tests. SendQueueTest::SetUp binds m_queue to the suite's
 * database and fixes its clock at m_now, so every queue text is judged against the same instant.
 * The Add helpers write outbox, recipient, phonebook, group and log rows with plain SQL, and
 * QueuedMessage carries defaults a test overrides before AddMessage. Rows runs a queue text built
 * by m_queue and reduces each row to "recipient/contact"; Due and Folder build on it and on
 * Scalar.
 */
#pragma once

// Arranging outbox rows for the send-queue tests: messages, recipients,
// phonebook, groups and send-log rows written with plain SQL, the way other
// applications queue messages.

#include "store/db_fixture.h"
#include "store/sendqueue_adapter.h"

#include <QDateTime>

// The default created time is earlier than m_now, and folder 1 is the folder the device queue
// reads.
struct QueuedMessage {
    QString id;
    QString device = QStringLiteral("GSM1");
    int folder = 1;
    int priority = 0;
    bool scheduled = false;
    // The schedule only counts when scheduled is true; otherwise it stays a null QDateTime.
    QDateTime schedule;
    QDateTime created = QDateTime(QDate(2026, 1, 1), QTime(8, 0));
    int maxRetry = 3;
    int coding = 0;
    QString text = QStringLiteral("hello");
    bool useVariable = false;
};

inline QueuedMessage Msg(const QString &id)
{
    QueuedMessage m;
    m.id = id;
    return m;
}

class SendQueueTest : public DatabaseTest {
protected:
    // The clock of every queue text in these tests.
    const QDateTime m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0));

    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The base SetUp may skip, for example when there is no PostgreSQL server, or fail;
        // m_queue is then left unbound.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_queue.SetConnection(Db());
        // Every queue text compares schedules against this fixed time rather than the wall clock.
        m_queue.SetNow(m_now);
    }

    void AddMessage(const QueuedMessage &m)
    {
        // LONGSMS is always 1 and VALIDITYPERIOD always 169; the eleven bound values follow the
        // placeholder order, with the bools written as 0 or 1.
        Exec(QStringLiteral("INSERT INTO OUTBOXMASTER(OUTBOXID,SMSMESSAGE,SMSTYPE,DEVICECODE,PRIORITY,SCHEDULEDSENT,"
                            "SCHEDULE,CREATEDDATE,MAXRETRY,CHARENCODING,USEVARIABLE,LONGSMS,VALIDITYPERIOD) "
                            "VALUES(?,?,?,?,?,?,?,?,?,?,?,1,169)"),
             {m.id, m.text, m.folder, m.device, m.priority, m.scheduled ? 1 : 0,
              m.schedule, m.created,
              m.maxRetry, m.coding, m.useVariable ? 1 : 0});
    }

    // In these tests type 0 makes recipient a phone number, 1 a PHONEBOOK contact id and 2 a
    // CONTACTGROUP id; copy is the number of copies wanted.
    void AddRecipient(const QString &id, const QString &outboxId, const QString &recipient, int type = 0, int copy = 1)
    {
        Exec(QStringLiteral("INSERT INTO OUTBOXRECIPIENT(OUTBOXRECIPIENTID,OUTBOXID,COPY,RECIPIENT,RECIPIENTTYPE) "
                            "VALUES(?,?,?,?,?)"),
             {id, outboxId, copy, recipient, type});
    }

    void AddContact(const QString &id, const QString &name, const QString &number)
    {
        Exec(QStringLiteral("INSERT INTO PHONEBOOK(CONTACTID,CONTACTNAME,MOBILENUMBER,CITY) VALUES(?,?,?,?)"),
             {id, name, number, QStringLiteral("Graz")});
    }

    void AddGroup(const QString &id, const QString &name, const QStringList &members)
    {
        Exec(QStringLiteral("INSERT INTO CONTACTGROUP(CONTACTGROUPID,CONTACTNAME) VALUES(?,?)"), {id, name});
        for (const QString &member : members)
            Exec(QStringLiteral("INSERT INTO CONTACTGROUPMEMBER(CONTACTGROUPID,CONTACTID) VALUES(?,?)"), {id, member});
    }

    void AddLog(const QString &recipientId, const QString &contactId, int sent, int retry)
    {
        // Every log row written here has DELIVERYREPORT -1.
        Exec(QStringLiteral("INSERT INTO OUTBOXLOG(OUTBOXRECIPIENTID,CONTACTID,SENT,RETRY,DELIVERYREPORT) "
                            "VALUES(?,?,?,?,-1)"),
             {recipientId, contactId, sent, retry});
    }

    // "recipient/contact" of each row of a queue text, in row order.
    QStringList Rows(const TVBoundSQL &sql)
    {
        QSqlQuery query(Db());
        TVDBError error;
        // A query that fails counts as a test failure, and the empty list lets the test run on.
        if (!RunSQL(query, sql, error)) {
            ADD_FAILURE() << error.text.toStdString();
            return {};
        }
        QStringList rows;
        while (query.next())
            rows << query.value(QStringLiteral("OUTBOXRECIPIENTID")).toString() + QLatin1Char('/') +
                        query.value(QStringLiteral("CONTACTID")).toString();
        return rows;
    }

    // The recipient is in the device GSM1's queue.
    bool Due(const QString &recipientId)
    {
        // The row limit is 100 on the GSM1 queue; matching on "id/" keeps R1 from matching R10.
        for (const QString &row :
             Rows(m_queue.BuildQueueSQL(QueueDevice, QString(), 100, SQLDialect::Limit, QStringLiteral("GSM1"), 0)))
            if (row.startsWith(recipientId + QLatin1Char('/')))
                return true;
        return false;
    }

    int Folder(const QString &outboxId)
    {
        // SMSTYPE holds the message's folder.
        return Scalar(QStringLiteral("SELECT SMSTYPE FROM OUTBOXMASTER WHERE OUTBOXID=?"), {outboxId}).toInt();
    }

    TVDBItemList_SMSOutboxRecipient m_queue;
};
