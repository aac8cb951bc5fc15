#pragma once

// A gateway database with messages in every kind of folder, for the tests of
// the message views: received rows written with plain SQL as the engine
// stores them, outbox rows as other applications queue them.

#include "store/sendqueue_fixture.h"
#include "store/statement_gate.h"

#include "desktop/data/views/message_view_model.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <functional>

#include <chrono>

struct ReceivedMessage {
    QString id;
    int folder = 0;
    QString sender = QStringLiteral("+4917000");
    QString text = QStringLiteral("hi");
    QDateTime stamp = QDateTime(QDate(2026, 2, 1), QTime(10, 0));
    int status = 0;
    QString device = QStringLiteral("GSM1");
    QString imsi = QStringLiteral("262011234567890");
};

inline ReceivedMessage Received(const QString &id, int folder = 0)
{
    ReceivedMessage m;
    m.id = id;
    m.folder = folder;
    return m;
}

// Runs the thread's events until done() holds, at most limitMs (a minute);
// whether it came to hold.
inline bool RunEventsUntil(const std::function<bool()> &done, int limitMs = 60000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Shows rows first..last of the model and runs the events until its window
// got there: on a slow machine a move takes several turns of the loop.
inline void ShowAndWait(TVMessageViewModel &model, int first, int last)
{
    model.ShowRows(first, last);
    EXPECT_TRUE(RunEventsUntil([&model] { return !model.IsMoving(); })) << "rows " << first << " to " << last;
}

class MessageViewTest : public SendQueueTest {
protected:
    void AddReceived(const ReceivedMessage &m)
    {
        Exec(QStringLiteral("INSERT INTO INBOX(INBOXID,SMSTYPE,SMSSTATUS,ANUMBER,SMSMESSAGE,SMSCTIMESTAMP,DEVICECODE,"
                            "IMSI,PDU) VALUES(?,?,?,?,?,?,?,?,?)"),
             {m.id, m.folder, m.status, m.sender, m.text, m.stamp, m.device, m.imsi, QStringLiteral("PDU-") + m.id});
    }

    // Every value of one column of a model, in row order, as text.
    static QStringList Column(const TVMessageViewModel &model, const QString &column)
    {
        QStringList values;
        for (int row = 0; row < model.rowCount(); ++row)
            values << model.Value(row, column).toString();
        return values;
    }

    // The row of a model whose column has the value; -1 when none has.
    static int RowWhere(const TVMessageViewModel &model, const QString &column, const QString &value)
    {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.Value(row, column).toString() == value)
                return row;
        }
        return -1;
    }

    // Makes every statement that reads INBOX (on another connection than
    // the test's) wait at gate before it gives a row (INBOX becomes a view
    // over the table), so that a read of it is surely running when the test
    // stops it, and ends when the test opens the gate or a cancel ends it;
    // InboxAsBefore undoes it.
    void MakeInboxWait(StatementGate &gate)
    {
        Exec(QStringLiteral("ALTER TABLE INBOX RENAME TO INBOX_ROWS"));
        Exec(QStringLiteral("CREATE VIEW INBOX AS SELECT * FROM INBOX_ROWS WHERE ") + gate.WaitCondition());
        gate.Close();
    }
    void InboxAsBefore()
    {
        Exec(QStringLiteral("DROP VIEW INBOX"));
        Exec(QStringLiteral("ALTER TABLE INBOX_ROWS RENAME TO INBOX"));
    }

    static void FetchAll(TVMessageViewModel &model)
    {
        while (model.canFetchMore({}))
            model.fetchMore({});
    }
};

// A MessageViewTest with a view of class View on the test connection, its
// SQL dialect probed as the main window does when it connects.
template <class View>
class ViewTest : public MessageViewTest {
protected:
    void SetUp() override
    {
        MessageViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_view.SetConnection(Db());
        m_view.DetectSQLDialect();
    }

    View m_view;
};
