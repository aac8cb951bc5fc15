// Loading the engine's send commands from the queue, and the resend of an
// archived message.

#include "store/sendqueue_adapter.h"

#include "core/messages/contact.h"
#include "core/messages/folder_codes.h"
#include "core/messages/gsms_outbox_master.h"
#include "core/mailbox/sendcommand.h"
#include "core/messages/sms_tag.h"
#include "store/db/db_datetime.h"
#include "store/dbitemlist_contact.h"
#include "store/outboxmaster_adapter.h"
#include "store/db/sqltext.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

constexpr int kEightBit = 1;

} // namespace

bool TVDBItemList_SMSOutboxRecipient::LoadSendCommands(TVItemList &list, int rowLimit, const QString &deviceCode,
                                                       bool oneDevice, const QString &signature,
                                                       const QString &leadingText)
{
    // Recipients refused on the way leave the batch short: the rows behind
    // them are read at once, so a run of unsendable recipients at the head
    // of the queue costs their device nothing. Each round finishes the ones
    // it refused, so the rounds end; a few suffice.
    constexpr int kRounds = 4;
    ClearError();
    bool any = false;
    for (int round = 0; round < kRounds; ++round) {
        const int before = list.GetCount();
        const size_t refusedBefore = m_refusals.size();
        const bool rows = LoadSendBatch(list, rowLimit, deviceCode, oneDevice, signature, leadingText);
        any = any || rows;
        if (!rows || list.GetCount() >= rowLimit || m_refusals.size() == refusedBefore)
            break;
    }
    return any;
}

bool TVDBItemList_SMSOutboxRecipient::LoadSendBatch(TVItemList &list, int rowLimit, const QString &deviceCode,
                                                    bool oneDevice, const QString &signature,
                                                    const QString &leadingText)
{
    if (!RequireConnection())
        return false;
    const std::optional<bool> anyDue = HasDueMessages(deviceCode, oneDevice);
    if (!anyDue)
        return false;
    if (!*anyDue) {
        // Nor is anything left behind for the archiving pass: it looks at
        // the same messages.
        SetError(TVDBErrorKind::NotFound, QStringLiteral("nothing is due"));
        return false;
    }
    const SQLDialect dialect = QueueDialect();
    const TVBoundSQL sql = oneDevice ? BuildQueueSQL(QueueDevice, QString(), rowLimit, dialect, deviceCode, 0)
                                     : BuildQueueSQL(QueueAllDevices, QString(), rowLimit, dialect, QString(), 0);
    if (!RunKept(m_queueQuery, sql, QStringLiteral("cannot read the send queue")))
        return false;
    QSqlQuery &query = m_queueQuery.Query();

    // Take the rows first: PostgreSQL streams a forward-only result and
    // loses it when the connection runs another query (the message loads).
    std::vector<QSqlRecord> rows;
    while (static_cast<int>(rows.size()) < rowLimit && query.next())
        rows.push_back(query.record());
    if (query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("reading the send queue broke off")));
        m_queueQuery.Reset();
        return false;
    }
    m_queueQuery.Finish();

    TVDBItemList_Contact phonebook;
    phonebook.SetConnection(Database());
    const TVSMSTag tags;
    // Each message of the batch is read once, into an object of its own: a
    // row whose message vanished since the queue query ran is skipped rather
    // than sent with another message's text.
    // A failed read of the messages (a connection lost in between) is a
    // failed load, not an empty batch reported as success.
    const std::optional<std::map<QString, std::unique_ptr<TGSMSOutboxMaster>>> loaded = LoadMessagesOf(rows);
    if (!loaded)
        return false;
    const std::map<QString, std::unique_ptr<TGSMSOutboxMaster>> &messages = *loaded;

    // A second read of the queue in one call (see LoadSendCommands) finds the
    // recipients of the first again: each goes into the batch once.
    std::set<QString> present;
    const auto keyOf = [](const QString &recipientId, const QString &contactId) {
        return recipientId + QLatin1Char('\n') + contactId;
    };
    for (int i = 0; i < list.GetCount(); ++i)
        if (const auto *queued = dynamic_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(list.GetItem(i));
            queued && queued->GetRecipient())
            present.insert(keyOf(queued->GetRecipient()->GetID(), queued->GetRecipient()->GetContactID()));

    std::vector<std::unique_ptr<TVGSMCommand_SendSMSOutboxRecipient>> ready;
    std::vector<std::unique_ptr<TVGSMCommand_SendSMSOutboxRecipient>> toReserve;
    for (const QSqlRecord &record : rows) {
        if (list.GetCount() + int(ready.size() + toReserve.size()) >= rowLimit)
            break;
        TVDBRow row(record, Driver());
        if (row.IsNull(QStringLiteral("OUTBOXID")))
            continue;
        const auto known = messages.find(row.Text(QStringLiteral("OUTBOXID"), QString()));
        if (known == messages.end())
            continue;
        const TGSMSOutboxMaster *master = known->second.get();
        auto recipient = std::make_unique<TGSMSOutboxRecipient>();
        if (!ReadItem(row, recipient.get()) || present.count(keyOf(recipient->GetID(), recipient->GetContactID())))
            continue;
        QString text = leadingText + master->GetMessage();
        // 8-bit data is binary to the receiver: no signature text.
        if (master->GetCharEncoding() != kEightBit)
            text += signature;
        recipient->SetMessage(text);
        recipient->GetContact()->SetMobileNumber(recipient->GetMobileNumber());
        if (recipient->GetUseVariable()) {
            // A number not in the phonebook keeps a contact with the number
            // only: its tags become empty values.
            phonebook.FindByMobileNumber(recipient->GetContact());
            const TVTagResult filled = tags.ApplyOutboxTags(*recipient, recipient->GetContact());
            if (!filled.ok) {
                Refuse(*recipient, QStringLiteral("template tags cannot be filled: ") + filled.error);
                continue;
            }
            recipient->SetMessage(filled.text);
        }
        const QString unsendable = recipient->CheckSendable();
        if (!unsendable.isEmpty()) {
            Refuse(*recipient, unsendable);
            continue;
        }
        // A long message resumes after the parts an interrupted send got
        // accepted; when they cannot be read, sending it from its first part
        // would deliver those parts twice: it waits for the next batch.
        bool reserve = false;
        if (recipient->GetPartCount() > 1 && !LoadAcceptedParts(*recipient, reserve))
            continue;
        auto command = std::make_unique<TVGSMCommand_SendSMSOutboxRecipient>();
        command->SetDeviceCode(recipient->GetDeviceCode());
        command->SetRecipient(std::move(recipient));
        (reserve ? toReserve : ready).push_back(std::move(command));
    }
    // The concatenation reference of a long message is on record before
    // its first part goes out: a send cut off by a crash before any answer
    // goes on under it, so a part the network took meanwhile is joined
    // with the others on the handset instead of staying a stray fragment.
    // A reference that cannot be recorded holds its message back.
    if (!toReserve.empty() && ReserveConcatRefs(toReserve))
        std::move(toReserve.begin(), toReserve.end(), std::back_inserter(ready));
    for (auto &command : ready)
        list.Add(std::unique_ptr<TVBase>(std::move(command)));
    if (rows.empty()) {
        // Nothing due: the moment to archive what a failed archiving left
        // behind in the Outbox.
        ArchiveFinishedMessages(deviceCode, oneDevice);
        SetError(TVDBErrorKind::NotFound, QStringLiteral("nothing is due"));
    }
    return !rows.empty();
}

void TVDBItemList_SMSOutboxRecipient::Refuse(const TGSMSOutboxRecipient &recipient, const QString &reason)
{
    // Left due, the recipient would be chosen again on every pass and, at
    // top priority, hold its device up for good: it is finished as failed,
    // with the reason in its log row, and reported once.
    TVSendLogOutcome outcome;
    if (LogRefusedSend(recipient, reason, &outcome) && outcome.givenUp)
        m_refusals.push_back({recipient.GetOutboxID(), recipient.GetMobileNumber(), reason});
    SetError(TVDBErrorKind::Item, QStringLiteral("message %1 to %2: %3")
                                      .arg(recipient.GetOutboxID(), recipient.GetMobileNumber(), reason));
}

bool TVDBItemList_SMSOutboxRecipient::LoadAcceptedParts(TGSMSOutboxRecipient &recipient, bool &reserve)
{
    QSqlQuery query(Database());
    if (!RunQuery(query, {QStringLiteral("SELECT PARTNUMBER,PARTCOUNT,CONCATREF FROM OUTBOXPART WHERE "
                                         "OUTBOXRECIPIENTID=? AND CONTACTID=? AND COPYNUMBER=? ORDER BY PARTNUMBER"),
                          {recipient.GetID(), ContactKey(recipient), recipient.GetCopiesSent() + 1}}))
        return false;
    // Part 0 is the reference drawn for the copy before its first part went
    // out. Only a run of parts from the first, all of that reference (or of
    // one reference, for a send recorded without part 0) and cut for the
    // same part count, is a send to go on with; parts of an older send that
    // a later one from part 1 replaced in part only end the run.
    const int partCount = recipient.GetPartCount();
    std::optional<int> reserved;
    int accepted = 0;
    int reference = 0;
    while (query.next()) {
        const int number = query.value(0).toInt();
        const int count = query.value(1).toInt();
        const int ref = query.value(2).toInt();
        if (number == 0) {
            if (count == partCount)
                reserved = ref;
            continue;
        }
        const bool sameReference = reserved ? ref == *reserved : accepted == 0 || ref == reference;
        if (number != accepted + 1 || count != partCount || !sameReference)
            break;
        reference = ref;
        ++accepted;
    }
    if (query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("reading the accepted parts broke off")));
        return false;
    }
    if (reserved)
        recipient.SetConcatRef(*reserved);
    else if (accepted > 0)
        recipient.SetConcatRef(reference);
    if (accepted > 0)
        recipient.SetPartsAccepted(accepted);
    reserve = !reserved;
    return true;
}

bool TVDBItemList_SMSOutboxRecipient::ReserveConcatRefs(
    const std::vector<std::unique_ptr<TVGSMCommand_SendSMSOutboxRecipient>> &commands)
{
    return InTransaction([&] {
        for (const auto &command : commands) {
            const TGSMSOutboxRecipient &r = *command->GetRecipient();
            if (!ExecStatement({QStringLiteral("INSERT INTO OUTBOXPART(OUTBOXRECIPIENTID,CONTACTID,COPYNUMBER,PARTNUMBER,"
                                               "PARTCOUNT,CONCATREF) VALUES(?,?,?,0,?,?) "
                                               "ON CONFLICT (OUTBOXRECIPIENTID,CONTACTID,COPYNUMBER,PARTNUMBER) DO UPDATE "
                                               "SET PARTCOUNT=excluded.PARTCOUNT,CONCATREF=excluded.CONCATREF"),
                                {r.GetID(), ContactKey(r), r.GetCopiesSent() + 1, r.GetPartCount(), r.GetConcatRef()}}))
                return false;
        }
        return true;
    });
}

std::optional<std::map<QString, std::unique_ptr<TGSMSOutboxMaster>>>
TVDBItemList_SMSOutboxRecipient::LoadMessagesOf(const std::vector<QSqlRecord> &rows)
{
    std::map<QString, std::unique_ptr<TGSMSOutboxMaster>> messages;
    QStringList ids;
    for (const QSqlRecord &record : rows) {
        const QVariant id = record.value(QStringLiteral("OUTBOXID"));
        if (!id.isNull() && !ids.contains(id.toString()))
            ids << id.toString();
    }
    if (ids.isEmpty())
        return messages;
    TVBoundSQL sql{QStringLiteral("SELECT * FROM OUTBOXMASTER WHERE OUTBOXID IN (") +
                       QStringList(ids.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')'),
                   {}};
    for (const QString &id : ids)
        sql.values << id;
    QSqlQuery query(Database());
    if (!RunQuery(query, sql))
        return std::nullopt;
    TVDBItemList_SMSOutboxMaster reader;
    while (query.next()) {
        auto master = std::make_unique<TGSMSOutboxMaster>();
        TVDBRow row(query.record(), Driver());
        if (reader.ReadItem(row, master.get()))
            messages.emplace(master->GetID(), std::move(master));
        else
            SetError(TVDBErrorKind::Item, QStringLiteral("a queued message could not be read"));
    }
    if (query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("reading the queued messages broke off")));
        return std::nullopt;
    }
    return messages;
}

std::optional<bool> TVDBItemList_SMSOutboxRecipient::HasDueMessages(const QString &deviceCode, bool oneDevice)
{
    // The queue index (SMSTYPE, DEVICECODE, PRIORITY, SCHEDULEDSENT,
    // SCHEDULE, ...) answers this alone. Same conditions as the queue's
    // innermost query, so "no" means the queue is empty.
    // Asked on every device step: fixed texts, nothing assembled per call.
    static const QString oneDeviceText = QStringLiteral("SELECT 1 FROM OUTBOXMASTER WHERE SMSTYPE=%1 AND DEVICECODE=? AND "
                                                        "(SCHEDULEDSENT=0 OR (SCHEDULEDSENT=1 AND SCHEDULE<?)) LIMIT 1")
                                             .arg(QString::number(fcOutbox));
    static const QString allDevicesText = QStringLiteral("SELECT 1 FROM OUTBOXMASTER WHERE SMSTYPE=%1 AND "
                                                         "(SCHEDULEDSENT=0 OR (SCHEDULEDSENT=1 AND SCHEDULE<?)) LIMIT 1")
                                              .arg(QString::number(fcOutbox));
    const TVBoundSQL sql = oneDevice ? TVBoundSQL{oneDeviceText, {deviceCode, Now()}} : TVBoundSQL{allDevicesText, {Now()}};
    if (!RunKept(m_dueCheck, sql, QStringLiteral("cannot look into the Outbox")))
        return std::nullopt;
    QSqlQuery &query = m_dueCheck.Query();
    const bool found = query.next();
    if (!found && query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("cannot look into the Outbox")));
        m_dueCheck.Reset();
        return std::nullopt;
    }
    m_dueCheck.Finish();
    return found;
}

std::optional<std::set<QString>>
TVDBItemList_SMSOutboxRecipient::DevicesWithDueMessages(const QStringList &deviceCodes)
{
    ClearError();
    std::set<QString> due;
    if (deviceCodes.isEmpty())
        return due;
    if (!RequireConnection())
        return std::nullopt;
    // The same conditions as HasDueMessages, one index look per code. The
    // text changes only with the number of devices, so it stays prepared.
    TVBoundSQL sql{QStringLiteral("WITH CODES(DEVICECODE) AS (VALUES ") +
                       QStringList(deviceCodes.size(), QStringLiteral("(?)")).join(QLatin1Char(',')) +
                       QStringLiteral(") SELECT CODES.DEVICECODE FROM CODES WHERE EXISTS (SELECT 1 FROM OUTBOXMASTER "
                                      "WHERE OUTBOXMASTER.SMSTYPE=%1 AND OUTBOXMASTER.DEVICECODE=CODES.DEVICECODE AND "
                                      "(OUTBOXMASTER.SCHEDULEDSENT=0 OR (OUTBOXMASTER.SCHEDULEDSENT=1 AND "
                                      "OUTBOXMASTER.SCHEDULE<?)))")
                           .arg(QString::number(fcOutbox)),
                   {}};
    for (const QString &code : deviceCodes)
        sql.values << code;
    sql.values << Now();
    if (!RunKept(m_dueDevices, sql, QStringLiteral("cannot look into the Outbox")))
        return std::nullopt;
    QSqlQuery &query = m_dueDevices.Query();
    while (query.next())
        due.insert(query.value(0).toString());
    if (query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("cannot look into the Outbox")));
        m_dueDevices.Reset();
        return std::nullopt;
    }
    m_dueDevices.Finish();
    return due;
}

bool TVDBItemList_SMSOutboxRecipient::FindMessagesWithoutDevice(std::vector<TVMessageWithoutDevice> &found,
                                                                 int limit)
{
    ClearError();
    if (!RequireConnection())
        return false;
    QSqlQuery query(Database());
    if (!RunQuery(query, {QStringLiteral("SELECT OUTBOXID,DEVICECODE FROM OUTBOXMASTER WHERE SMSTYPE=%1 AND NOT EXISTS "
                                         "(SELECT 1 FROM SMSSERVICE WHERE SMSSERVICE.DEVICECODE=OUTBOXMASTER.DEVICECODE) "
                                         "ORDER BY CREATEDDATE,OUTBOXID LIMIT ?")
                              .arg(QString::number(fcOutbox)),
                          {limit}}))
        return false;
    while (query.next())
        found.push_back({query.value(0).toString(), query.value(1).toString()});
    if (query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("reading the Outbox broke off")));
        return false;
    }
    return true;
}

bool TVDBItemList_SMSOutboxRecipient::RunKept(TVKeptQuery &kept, const TVBoundSQL &sql, const QString &context)
{
    TVDBError error;
    if (kept.Run(Database(), sql, error))
        return true;
    if (!context.isEmpty())
        error.text = context + QStringLiteral(": ") + error.text;
    SetError(error);
    return false;
}

bool TVDBItemList_SMSOutboxRecipient::Resend(const QString &outboxId, bool sent, bool unfinished)
{
    ClearError();
    if (!sent && !unfinished)
        return true;
    if (!RequireConnection())
        return false;
    const QString logOfMessage =
        QStringLiteral("SELECT OUTBOXRECIPIENT.OUTBOXRECIPIENTID FROM OUTBOXRECIPIENT INNER JOIN OUTBOXLOG ON "
                       "OUTBOXRECIPIENT.OUTBOXRECIPIENTID=OUTBOXLOG.OUTBOXRECIPIENTID WHERE ");
    return InTransaction([&] {
        // Copies are counted from 1 again: the parts recorded for the copies
        // sent before must not pass for those of the new sends.
        if (sent &&
            !ExecStatement({QStringLiteral("DELETE FROM OUTBOXPART WHERE OUTBOXRECIPIENTID IN (") + logOfMessage +
                                QStringLiteral("OUTBOXLOG.SENT=OUTBOXRECIPIENT.COPY AND OUTBOXID=?)"),
                            {outboxId}}))
            return false;
        if (sent &&
            !ExecStatement({QStringLiteral("UPDATE OUTBOXLOG SET RETRY=0,SENT=0 WHERE  OUTBOXRECIPIENTID IN (") +
                                logOfMessage + QStringLiteral("OUTBOXLOG.SENT=OUTBOXRECIPIENT.COPY AND OUTBOXID=?)"),
                            {outboxId}}))
            return false;
        if (unfinished &&
            !ExecStatement({QStringLiteral("UPDATE OUTBOXLOG SET RETRY=0 WHERE OUTBOXRECIPIENTID IN (") + logOfMessage +
                                QStringLiteral("OUTBOXLOG.SENT<OUTBOXRECIPIENT.COPY AND OUTBOXID=?)"),
                            {outboxId}}))
            return false;
        TVSQLText reopen;
        reopen.Add(QStringLiteral("UPDATE OUTBOXMASTER SET SMSTYPE=%1 WHERE SMSTYPE=%2 AND OUTBOXID=?")
                       .arg(QString::number(fcOutbox), QString::number(fcArchive)),
                   {outboxId});
        reopen.Add(QStringLiteral("AND OUTBOXID IN ( SELECT CX1.OUTBOXID FROM ("));
        reopen.Append(GetMessageLogSQL(outboxId));
        // Reopened exactly when the queue takes a recipient again (its own
        // log filter): a message back in the Outbox with nothing due would
        // never be sent, nor archived again.
        reopen.Add(QStringLiteral(")AS CX1  WHERE CX1.SENT<CX1.COPY AND CX1.RETRY<CX1.MAXRETRY*CX1.COPY )"));
        return ExecStatement(reopen.Bound());
    });
}
