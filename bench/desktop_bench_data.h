#pragma once

// The gateway database of the desktop program's window bench, on SQLite or
// PostgreSQL (bench_database.h): a million received messages, archived
// messages with their recipients and send-log rows, a few of every other
// folder, contacts, one configured device; and a workbook of outbox
// messages for the import dialog. Filled with set-based INSERTs.
//
// Words the searches look for: "zeppelin", rare (70 received rows in a
// million, 20 archived, a few in the other folders), and "meeting", common
// (one received row in ten, one archived in ten).

#include "bench_database.h"

#include "desktop/main/export/sms_xlsx_writer.h"

#include <QDateTime>

struct DesktopBenchSizes {
    int inbox = 1000000;
    int archive = 200000;
    // Senders of the received messages; the blocked numbers are the first
    // of them, so each blocked number has inbox/senders messages.
    int senders = 100000;
    int workbookRows = 100000;
};

// The received message i as the window lists it (SMSID), newest last.
inline QString DesktopBenchInboxId(int i)
{
    return QStringLiteral("I%1").arg(1000000 + i);
}

// A sender number of the received messages; "+4915" and seven digits.
inline QString DesktopBenchSender(int i)
{
    return QStringLiteral("+4915%1").arg(1000000 + i);
}

inline void DesktopBenchFill(BenchDatabase &b, const DesktopBenchSizes &sizes)
{
    BenchExec(b.db, QStringLiteral("INSERT INTO PHONEBOOK(CONTACTID,CONTACTNAME,MOBILENUMBER) "
                                   "SELECT 'C' || i, 'Contact ' || i, '+4915' || (1000000 + i) FROM %1")
                        .arg(BenchSeries(b, 1000)));
    // One in fifty a status report; the newest hundred unread.
    const QString rare = QString::number(std::max(1, sizes.inbox / 70));
    BenchExec(b.db, QStringLiteral(
                        "INSERT INTO INBOX(INBOXID,DEVICECODE,SMSSTATUS,SMSTYPE,PDU,ANUMBER,SMSMESSAGE,IMSI,SMSCTIMESTAMP) "
                        "SELECT 'I' || (1000000 + i), 'GSM01', CASE WHEN i >= %3 THEN 0 ELSE 1 END, "
                        "CASE WHEN i % 50 = 0 THEN 7 ELSE 0 END, '0791' || (10000000 + i), "
                        "'+4915' || (1000000 + i % %4), "
                        "CASE WHEN i % %5 = 7 THEN 'The zeppelin lands at gate ' || (i % 40) "
                        "WHEN i % 10 = 3 THEN 'Reminder: meeting at ' || (i % 24) || ':00 in room ' || (i % 50) "
                        "ELSE 'Hello, your parcel ' || i || ' is ready for pickup at the branch' END, "
                        "'262011234567890', %2 FROM %1")
                        .arg(BenchSeries(b, sizes.inbox), BenchSecondsFromNewYear(b), QString::number(sizes.inbox - 100),
                             QString::number(sizes.senders), rare));
    // The archive, then a few messages of each other sent folder: outbox,
    // template, deleted outbox, draft.
    const int others = 400;
    const int sent = sizes.archive + others;
    BenchExec(b.db, QStringLiteral(
                        "INSERT INTO OUTBOXMASTER(OUTBOXID,SMSMESSAGE,SUBJECT,SMSTYPE,DEVICECODE,CREATEDDATE,SMSSTATUS) "
                        "SELECT 'O' || (1000000 + i), "
                        "CASE WHEN i % 10000 = 5 OR (i >= %3 AND i % 20 = 1) THEN 'Our zeppelin tour ' || i "
                        "WHEN i % 10 = 3 THEN 'The meeting moved to ' || (i % 24) || ':30' "
                        "ELSE 'Your order ' || i || ' has been shipped' END, 'Subject ' || i, "
                        "CASE WHEN i < %3 THEN 2 WHEN i % 4 = 0 THEN 1 WHEN i % 4 = 1 THEN 3 WHEN i % 4 = 2 THEN 5 ELSE 6 END, "
                        "'GSM01', %2, 1 FROM %1")
                        .arg(BenchSeries(b, sent), BenchSecondsFromNewYear(b, 5), QString::number(sizes.archive)));
    // A number recipient for every message, a contact for every tenth;
    // each sent, with its log row.
    BenchExec(b.db, QStringLiteral("INSERT INTO OUTBOXRECIPIENT(OUTBOXRECIPIENTID,OUTBOXID,RECIPIENT,RECIPIENTTYPE) "
                                   "SELECT 'R' || (1000000 + i), 'O' || (1000000 + i), '+4916' || (1000000 + i % 50000), 0 "
                                   "FROM %1")
                        .arg(BenchSeries(b, sent)));
    BenchExec(b.db, QStringLiteral("INSERT INTO OUTBOXRECIPIENT(OUTBOXRECIPIENTID,OUTBOXID,RECIPIENT,RECIPIENTTYPE) "
                                   "SELECT 'S' || (1000000 + i), 'O' || (1000000 + i), 'C' || (i % 1000), 1 FROM %1 "
                                   "WHERE i % 10 = 0")
                        .arg(BenchSeries(b, sent)));
    BenchExec(b.db, QStringLiteral("INSERT INTO OUTBOXLOG(OUTBOXRECIPIENTID,CONTACTID,SENT,RETRY,BNUMBER,SMSMESSAGE,"
                                   "CREATEDDATE,MODIFIEDDATE,DELIVERYREPORT,MESSAGEREF) "
                                   "SELECT R.OUTBOXRECIPIENTID, CASE WHEN R.RECIPIENTTYPE = 1 THEN R.RECIPIENT ELSE '' END, "
                                   "1, 0, CASE WHEN R.RECIPIENTTYPE = 1 THEN P.MOBILENUMBER ELSE R.RECIPIENT END, "
                                   "M.SMSMESSAGE, M.CREATEDDATE, M.CREATEDDATE, 1, '' || (ROW_NUMBER() OVER () % 256) "
                                   "FROM OUTBOXRECIPIENT R JOIN OUTBOXMASTER M ON M.OUTBOXID = R.OUTBOXID "
                                   "LEFT JOIN PHONEBOOK P ON P.CONTACTID = R.RECIPIENT AND R.RECIPIENTTYPE = 1"));
    BenchExec(b.db, b.postgres ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    if (b.postgres)
        BenchExec(b.db, QStringLiteral("VACUUM INBOX"));
}

// A workbook of rows outbox messages (the sheet the program's own export
// writes), for the import dialog to open.
inline bool DesktopBenchWorkbook(const QString &file, int rows, QString &error)
{
    TVSMSXlsxWriter writer;
    if (!writer.Begin(file, error))
        return false;
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
    for (int i = 0; i < rows; ++i) {
        TVSMSExportRow row;
        row.date = start.addSecs(i);
        row.subject = QStringLiteral("Import %1").arg(i);
        row.message = QStringLiteral("Your appointment %1 is confirmed for tomorrow").arg(i);
        row.mobileNumber = QStringLiteral("+4917%1").arg(1000000 + i);
        row.contactName = QStringLiteral("Customer %1").arg(i);
        row.folder = QStringLiteral("Outbox");
        row.deviceCode = QStringLiteral("GSM01");
        if (!writer.AddRow(row, error))
            return false;
    }
    return writer.Finish(error);
}
