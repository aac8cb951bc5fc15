/*
 * Builds and stores the outbox message of a task's send part. Execute opens a connection on the
 * server settings and takes the text either as stored plain text or from the first row of a query.
 * It then builds the message with the chosen profile and the task's device code. StoreMessage
 * writes the recipients and the master row in one transaction. The run ends with m_outboxID set
 * when the message is stored, and with m_lastError set otherwise.
 */
#include "tasks/task_send_sms.h"

#include "core/messages/folder_codes.h"
#include "core/messages/gsms_outbox_master.h"
#include "core/settings/smsdefaultsettings.h"
#include "store/db/db_row.h"
#include "store/db/db_transaction.h"
#include "store/dbitemlist_smsdefaultsettings.h"
#include "store/outboxmaster_adapter.h"
#include "store/outboxrecipient_adapter.h"
#include "tasks/task_connection.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

constexpr int kUnread = 0;

} // namespace

TVTask_SendSMS::TVTask_SendSMS() = default;

TVTask_SendSMS::~TVTask_SendSMS() = default;

void TVTask_SendSMS::Execute()
{
    // Both are cleared first, so a failed run never reports the previous run's message or error.
    m_outboxID.clear();
    m_lastError = {};
    if (m_recipients.GetCount() == 0) {
        m_lastError = TVDBError::Make(TVDBErrorKind::Item, QStringLiteral("the task has no recipients"));
        m_failed = true;
        return;
    }
    TVDBConnection connection;
    // The message is always stored through the server settings; only the text query may use other
    // ones.
    if (!OpenTaskConnection(connection, m_serverConnectionSettings)) {
        m_lastError = connection.GetLastError();
        m_failed = true;
        return;
    }
    const std::optional<QString> text = GetMessageText();
    // A failed query leaves m_failed unset and stores no message.
    if (!text)
        return; // the reason is in the last error
    std::unique_ptr<TGSMSOutboxMaster> message =
        NewOutboxMessage(QStringLiteral("Interval Task - Send SMS:") + GetName(), connection.Database());
    message->SetMessage(*text);
    TVDBError error;
    // StoreMessage takes a list of recipient lists, and here it gets only this task's one.
    if (StoreMessage(connection.Database(), *message, {&m_recipients}, error))
        m_outboxID = message->GetID();
    else
        m_lastError = error;
}

std::optional<QString> TVTask_SendSMS::GetMessageText()
{
    switch (m_messageType) {
    case mtPlainText:
        return m_plainText;
    case mtSQLField:
        return QueryMessageText({m_messageSQLScript, {}});
    // Any other message type gives empty text, and Execute still stores the message.
    default:
        return QString();
    }
}

std::optional<QString> TVTask_SendSMS::QueryMessageText(const TVBoundSQL &sql)
{
    TVDBConnection connection;
    // A connection of its own that lives only for this call, apart from the one Execute stores
    // with.
    if (!OpenTaskConnection(connection, m_useDefaultDBConnection ? m_serverConnectionSettings
                                                                 : m_queryConnectionSettings)) {
        m_lastError = connection.GetLastError();
        return std::nullopt;
    }
    QSqlQuery query(connection.Database());
    query.setForwardOnly(true);
    TVDBError error;
    bool ran;
    // Text with no values runs as it is; with bound values it goes through RunSQL, which fills
    // error itself.
    if (sql.values.isEmpty()) {
        ran = query.exec(sql.text);
        if (!ran)
            error = TVDBError::From(query.lastError(), QStringLiteral("message query"));
    } else {
        ran = RunSQL(query, sql, error);
    }
    if (!ran) {
        m_lastError = error;
        return std::nullopt;
    }
    // No row gives empty text, unless next stopped on an error.
    if (!query.next()) {
        if (query.lastError().isValid()) {
            m_lastError = TVDBError::From(query.lastError(), QStringLiteral("message query"));
            return std::nullopt;
        }
        return QString();
    }
    TVDBRow row(query.record(), connection.GetDriver());
    // A missing column is an error rather than empty text, so a misnamed field shows up in the
    // last error.
    if (!row.Contains(m_messageFieldName)) {
        m_lastError = TVDBError::Make(TVDBErrorKind::Item,
                                      QStringLiteral("the message query gives no column %1").arg(m_messageFieldName));
        return std::nullopt;
    }
    return row.Text(m_messageFieldName, QString());
}

void TVTask_SendSMS::ApplyProfile(TGSMSOutboxMaster &message, const QSqlDatabase &db) const
{
    TVSMSDefaultSettings profile;
    // With the default profile chosen, the settings stay default-constructed.
    if (!m_useDefaultProfile) {
        TVSMSDefaultSettings stored;
        stored.SetID(m_profileID);
        TVDBItemList_SMSDefaultSettings profiles;
        profiles.SetConnection(db);
        // A profile that is gone leaves the built-in options: the message
        // still goes out.
        if (profiles.Load(&stored))
            profile.Assign(stored);
    }
    message.ApplyDefaultSettings(profile);
}

std::unique_ptr<TGSMSOutboxMaster> TVTask_SendSMS::NewOutboxMessage(const QString &subject,
                                                                     const QSqlDatabase &db) const
{
    auto message = std::make_unique<TGSMSOutboxMaster>();
    message->SetSMSType(fcOutbox);
    message->SetSubject(subject);
    message->SetSMSStatus(kUnread);
    ApplyProfile(*message, db);
    message->SetDeviceCode(m_deviceCode);
    return message;
}

bool TVTask_SendSMS::StoreRecipients(const QSqlDatabase &db, TVItemList_OutboxRecipient &list, TVDBError &error)
{
    // Fresh ids every time: the same task recipients are stored at every run.
    for (int i = 0; i < list.GetCount(); ++i) {
        if (TGOutboxRecipient *r = list.GetItem(i))
            r->NewID();
    }
    TVDBItemList_OutboxRecipient adapter;
    adapter.SetCheckDuplicate(false);
    adapter.SetConnection(db);
    if (adapter.InsertRecipients(list))
        return true;
    error = adapter.GetLastError();
    return false;
}

bool TVTask_SendSMS::StoreMaster(const QSqlDatabase &db, TGSMSOutboxMaster &message, TVDBError &error)
{
    TVDBItemList_SMSOutboxMaster adapter;
    adapter.SetCheckDuplicate(false);
    adapter.SetConnection(db);
    if (adapter.Insert(&message))
        return true;
    error = adapter.GetLastError();
    return false;
}

bool TVTask_SendSMS::StoreMessage(const QSqlDatabase &db, TGSMSOutboxMaster &message,
                                  const QList<TVItemList_OutboxRecipient *> &recipients, TVDBError &error)
{
    // Null lists count as empty, and with no recipient in any list nothing is written and no
    // transaction is opened.
    int count = 0;
    for (const TVItemList_OutboxRecipient *list : recipients)
        count += list ? list->GetCount() : 0;
    if (count == 0) {
        error = TVDBError::Make(TVDBErrorKind::Item, QStringLiteral("the message has no recipient"));
        return false;
    }
    TVDBTransaction transaction(db);
    if (!transaction.IsActive()) {
        error = transaction.GetError();
        return false;
    }
    for (TVItemList_OutboxRecipient *list : recipients) {
        if (!list || list->GetCount() == 0)
            continue;
        // Each list takes the message's id before its rows are inserted.
        list->SetID(message.GetID());
        if (!StoreRecipients(db, *list, error))
            return false;
    }
    // The master row goes in after all recipients, inside the same transaction, and a failure
    // returns before Commit.
    if (!StoreMaster(db, message, error))
        return false;
    if (!transaction.Commit()) {
        error = transaction.GetError();
        return false;
    }
    return true;
}
