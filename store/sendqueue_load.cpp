// Loading the engine's send commands from the queue, and the resend of an
// archived message.

#include "store/sendqueue_adapter.h"

#include "core/contact.h"
#include "core/gsms_outbox_master.h"
#include "core/sendcommand.h"
#include "core/sms_tag.h"
#include "store/db_transaction.h"
#include "store/dbitemlist_contact.h"
#include "store/outboxmaster_adapter.h"
#include "store/sqltext.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <vector>

namespace {

constexpr int kEightBit = 1;

} // namespace

bool TVDBItemList_SMSOutboxRecipient::LoadSendCommands(TVItemList &list, int rowLimit, const QString &deviceCode,
                                                       bool oneDevice, const QString &signature,
                                                       const QString &leadingText)
{
    ClearError();
    if (!RequireConnection())
        return false;
    const SQLDialect dialect = QueueDialect();
    const TVBoundSQL sql = oneDevice ? BuildQueueSQL(QueueDevice, QString(), rowLimit, dialect, deviceCode, 0)
                                     : BuildQueueSQL(QueueAllDevices, QString(), rowLimit, dialect, QString(), 0);
    QSqlQuery query(Database());
    if (!RunQuery(query, sql))
        return false;

    // Take the rows first: PostgreSQL streams a forward-only result and
    // loses it when the connection runs another query (the message loads).
    std::vector<QSqlRecord> rows;
    while (static_cast<int>(rows.size()) < rowLimit && query.next())
        rows.push_back(query.record());
    if (query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("reading the send queue broke off")));
        return false;
    }
    query.finish();

    TVDBItemList_SMSOutboxMaster masters;
    masters.SetConnection(Database());
    TVDBItemList_Contact phonebook;
    phonebook.SetConnection(Database());
    const TVSMSTag tags;

    for (const QSqlRecord &record : rows) {
        TVDBRow row(record, Driver());
        if (row.IsNull(QStringLiteral("OUTBOXID")))
            continue;
        // A fresh message per row: a row whose message vanished since the
        // query ran is skipped rather than sent with the previous text.
        auto master = std::make_unique<TGSMSOutboxMaster>();
        master->SetID(row.Text(QStringLiteral("OUTBOXID"), QString()));
        if (!masters.Load(master.get())) {
            SetError(masters.GetLastError());
            continue;
        }
        auto recipient = std::make_unique<TGSMSOutboxRecipient>();
        if (!ReadItem(row, recipient.get()))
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
                SetError(TVDBErrorKind::Item, QStringLiteral("template tags of message %1 cannot be filled: %2")
                                                  .arg(master->GetID(), filled.error));
                continue;
            }
            recipient->SetMessage(filled.text);
        }
        auto command = std::make_unique<TVGSMCommand_SendSMSOutboxRecipient>();
        command->SetDeviceCode(recipient->GetDeviceCode());
        command->SetRecipient(std::move(recipient));
        list.Add(std::unique_ptr<TVBase>(std::move(command)));
    }
    if (rows.empty())
        SetError(TVDBErrorKind::NotFound, QStringLiteral("nothing is due"));
    return !rows.empty();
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
    FailedQueryRelease release(this);
    TVDBTransaction transaction(Database());
    if (!transaction.IsActive()) {
        SetError(transaction.GetError());
        return false;
    }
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
    reopen.Add(QStringLiteral("UPDATE OUTBOXMASTER SET SMSTYPE=1 WHERE SMSTYPE=2 AND OUTBOXID=?"), {outboxId});
    reopen.Add(QStringLiteral("AND OUTBOXID IN ( SELECT CX1.OUTBOXID FROM ("));
    reopen.Append(GetMessageLogSQL(outboxId));
    reopen.Add(QStringLiteral(")AS CX1  WHERE CX1.RETRY<=CX1.MAXRETRY AND CX1.SENT<CX1.COPY )"));
    if (!ExecStatement(reopen.Bound()))
        return false;
    if (!transaction.Commit()) {
        SetError(transaction.GetError());
        return false;
    }
    return true;
}
