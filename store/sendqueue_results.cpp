// Recording what a device did with a send command, and archiving messages
// that have nothing left to send.

#include "store/sendqueue_adapter.h"

#include "core/messages/folder_codes.h"
#include "core/mailbox/sentpart.h"
#include "store/db/sqltext.h"

#include <QSqlQuery>

#include <algorithm>
#include <utility>

bool TVDBItemList_SMSOutboxRecipient::LogSendAttempt(const TGSMSOutboxRecipient &r, TVSendLogOutcome *outcome)
{
    if (r.IsRefused())
        return LogRefusedSend(r, r.GetLastFailure(), outcome);
    // RETRY counts tries, each a pass over the parts still unsent, as the
    // device counted them: an interrupted pass is one, a pass the modem
    // never answered none.
    return WriteLogRow(r, {r.GetMessage(), r.GetMessageRef(), r.GetModifiedDate(), r.GetLastFailure()},
                       [&](int sent, int retry) {
                           return std::pair{sent + (r.IsSent() ? 1 : 0), retry + r.GetAttemptCount()};
                       },
                       outcome);
}

bool TVDBItemList_SMSOutboxRecipient::LogRefusedSend(const TGSMSOutboxRecipient &r, const QString &reason,
                                                     TVSendLogOutcome *outcome)
{
    // Every pass used up: the queue's filter (RETRY < MAXRETRY x COPY) lets
    // it go, and a resend of the unfinished recipients tries it again.
    const int allPasses = r.GetMaxRetry() * r.GetCopy();
    return WriteLogRow(r, {QStringLiteral("Not sent: ") + reason, std::nullopt, QDateTime::currentDateTime(), reason},
                       [&](int sent, int retry) { return std::pair{sent, std::max(retry, allPasses)}; }, outcome);
}

bool TVDBItemList_SMSOutboxRecipient::WriteLogRow(const TGSMSOutboxRecipient &r, const LogRowText &text,
                                                  const std::function<std::pair<int, int>(int, int)> &counters,
                                                  TVSendLogOutcome *outcome)
{
    ClearError();
    if (!RequireConnection())
        return false;
    return InTransaction([&] {
        QSqlQuery existing(Database());
        if (!RunQuery(existing, {QStringLiteral("SELECT SENT, RETRY FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=? AND CONTACTID=?"),
                                 {r.GetID(), r.GetContactID()}}))
            return false;
        const bool hasRow = existing.next();
        if (!hasRow && existing.lastError().isValid()) {
            SetError(TVDBError::From(existing.lastError()));
            return false;
        }
        const int sentBefore = hasRow && !existing.isNull(0) ? existing.value(0).toInt() : 0;
        const int retryBefore = hasRow && !existing.isNull(1) ? existing.value(1).toInt() : 0;
        existing.finish();

        const auto [sent, retry] = counters(sentBefore, retryBefore);
        const QVariant lastError = text.lastError.isEmpty() ? QVariant() : QVariant(text.lastError);
        int affected = 0;
        bool ok = false;
        if (hasRow) {
            // A row without a new reference keeps the one of its last send:
            // a delivery report may still come for it.
            TVBoundSQL update{QStringLiteral("UPDATE OUTBOXLOG SET SENT=?,RETRY=?,SMSMESSAGE=?,MODIFIEDDATE=?,LASTERROR=?"),
                              {sent, retry, text.message, text.modified, lastError}};
            if (text.messageRef) {
                update.text += QStringLiteral(",MESSAGEREF=?");
                update.values << *text.messageRef;
            }
            update.text += QStringLiteral(" WHERE OUTBOXRECIPIENTID=? AND CONTACTID=?");
            update.values << r.GetID() << r.GetContactID();
            ok = ExecStatement(update, &affected);
        } else {
            // The row is made when the first try is over; it dates from
            // that try, never from later than its own last change.
            const QDateTime now = QDateTime::currentDateTime();
            const QDateTime created = text.modified.isValid() && text.modified < now ? text.modified : now;
            ok = ExecStatement({QStringLiteral("INSERT INTO OUTBOXLOG(OUTBOXRECIPIENTID,CONTACTID,SENT,RETRY,BNUMBER,"
                                               "SMSMESSAGE,CREATEDDATE,MODIFIEDDATE,DELIVERYREPORT,MESSAGEREF,"
                                               "LASTERROR) VALUES(?,?,?,?,?,?,?,?,?,?,?)"),
                                {r.GetID(), r.GetContactID(), sent, retry, r.GetMobileNumber(), text.message, created,
                                 text.modified.isValid() ? text.modified : now, -1,
                                 text.messageRef ? QVariant(*text.messageRef) : QVariant(), lastError}},
                               &affected);
        }
        if (!ok)
            return false;
        if (affected == 0) {
            SetError(TVDBErrorKind::Statement, QStringLiteral("the send-log row was not written"));
            return false;
        }
        if (outcome) {
            const int allTries = r.GetMaxRetry() * r.GetCopy();
            outcome->sent = sent;
            outcome->retry = retry;
            outcome->givenUp = sent < r.GetCopy() && retry >= allTries && retryBefore < allTries;
        }
        return true;
    });
}

bool TVDBItemList_SMSOutboxRecipient::RecordSentPart(const TVSentPart &part)
{
    ClearError();
    if (!RequireConnection())
        return false;
    // One statement, so a part is on record or not at all; both databases
    // take this upsert.
    return ExecStatement({QStringLiteral("INSERT INTO OUTBOXPART(OUTBOXRECIPIENTID,CONTACTID,COPYNUMBER,PARTNUMBER,"
                                         "PARTCOUNT,CONCATREF,MESSAGEREF,SENTDATE) VALUES(?,?,?,?,?,?,?,?) "
                                         "ON CONFLICT (OUTBOXRECIPIENTID,CONTACTID,COPYNUMBER,PARTNUMBER) DO UPDATE SET "
                                         "PARTCOUNT=excluded.PARTCOUNT,CONCATREF=excluded.CONCATREF,"
                                         "MESSAGEREF=excluded.MESSAGEREF,SENTDATE=excluded.SENTDATE"),
                          {part.recipientId, part.contactId.isNull() ? QStringLiteral("") : part.contactId, part.copyNumber, part.partNumber, part.partCount,
                           part.concatRef, part.messageRef, part.GetTimeStamp()}});
}

bool TVDBItemList_SMSOutboxRecipient::ArchiveIfDone(const QString &outboxId)
{
    ClearError();
    if (!RequireConnection())
        return false;
    // The text is the same for every message: written once, and prepared
    // once, the pending test is not parsed and planned again for each one.
    static const QString text = [] {
        TVSQLText sql;
        sql.Glue(QStringLiteral(" "));
        sql.Add(QStringLiteral("UPDATE OUTBOXMASTER SET SMSTYPE=%1 WHERE (OUTBOXMASTER.SMSTYPE=%2  AND "
                               "OUTBOXMASTER.OUTBOXID=? AND OUTBOXMASTER.OUTBOXID NOT IN(")
                    .arg(QString::number(fcArchive), QString::number(fcOutbox)),
                {QVariant()});
        sql.Add(QStringLiteral("SELECT DISTINCT(OUTBOXID) FROM("));
        sql.Append(TVQueueSQL::Build(QueuePending, QString(), 0, SQLDialect::None, QString(), 0, QDateTime()));
        sql.Add(QStringLiteral(")T5"));
        sql.Add(QStringLiteral("))"));
        return sql.Text();
    }();
    const TVBoundSQL pending = GetPendingSQL(outboxId);
    if (!RunKept(m_archiveStatement, {text, QVariantList{outboxId} + pending.values}, QString()))
        return false;
    m_archiveStatement.Finish();
    return true;
}

bool TVDBItemList_SMSOutboxRecipient::ArchiveFinishedMessages(const QString &deviceCode, bool oneDevice)
{
    ClearError();
    if (!RequireConnection())
        return false;
    // Only messages with a log row: one whose recipients are still being
    // written by another program has none yet and must not be taken for done.
    // The queue index (SMSTYPE, DEVICECODE, ...) finds the Outbox of the
    // device, the recipient and log keys the log rows.
    TVSQLText sql;
    sql.Add(QStringLiteral("SELECT OUTBOXMASTER.OUTBOXID FROM OUTBOXMASTER WHERE OUTBOXMASTER.SMSTYPE=") +
            QString::number(fcOutbox));
    if (oneDevice)
        sql.Add(QStringLiteral("AND OUTBOXMASTER.DEVICECODE=?"), {deviceCode});
    sql.Add(QStringLiteral("AND (SCHEDULEDSENT=0 OR (SCHEDULEDSENT=1 AND SCHEDULE<?))"), {Now()});
    sql.Add(QStringLiteral("AND EXISTS (SELECT 1 FROM OUTBOXRECIPIENT INNER JOIN OUTBOXLOG ON "
                           "OUTBOXLOG.OUTBOXRECIPIENTID=OUTBOXRECIPIENT.OUTBOXRECIPIENTID "
                           "WHERE OUTBOXRECIPIENT.OUTBOXID=OUTBOXMASTER.OUTBOXID)"));
    QSqlQuery query(Database());
    if (!RunQuery(query, sql.Bound()))
        return false;
    QStringList candidates;
    while (candidates.size() < kArchiveSweepBatch && query.next())
        candidates << query.value(0).toString();
    if (query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("reading the finished messages broke off")));
        return false;
    }
    query.finish();
    bool ok = true;
    for (const QString &id : candidates)
        ok = ArchiveIfDone(id) && ok;
    return ok;
}
