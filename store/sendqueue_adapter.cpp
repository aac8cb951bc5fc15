/*
 * Implements the read-only send-queue adapter's record hooks and its queue texts. Insert, Delete,
 * Update, Load and LoadAll fail with an Unsupported error, and WriteItem returns false without
 * setting one. ReadItem maps one queue row onto a TGSMSOutboxRecipient. The Get…SQL methods fix
 * the mode and the arguments it uses, then pass them with the adapter's clock to
 * TVQueueSQL::Build.
 */
#include "store/sendqueue_adapter.h"

#include "core/wall_clock.h"
#include "store/db/db_connection.h"

TVDBItemList_SMSOutboxRecipient::TVDBItemList_SMSOutboxRecipient()
{
    // OUTBOXRECIPIENTID is the key the queue rows are read by. For group members and contacts,
    // that id is shared by several rows.
    SetKeyFieldName(QStringLiteral("OUTBOXRECIPIENTID"));
    SetTableCommandType(TVCommandType::Text);
}

bool TVDBItemList_SMSOutboxRecipient::Insert(TVBase *)
{
    // Setting the error lets a caller of the base interface tell this refusal apart from a failed
    // statement.
    SetError(TVDBErrorKind::Unsupported, QStringLiteral("the send queue is read-only"));
    return false;
}

bool TVDBItemList_SMSOutboxRecipient::Delete(TVBase *)
{
    SetError(TVDBErrorKind::Unsupported, QStringLiteral("the send queue is read-only"));
    return false;
}

bool TVDBItemList_SMSOutboxRecipient::Update(TVBase *)
{
    SetError(TVDBErrorKind::Unsupported, QStringLiteral("the send queue is read-only"));
    return false;
}

bool TVDBItemList_SMSOutboxRecipient::Load(TVBase *)
{
    // Queue rows come only from the queue texts, so the base's keyed loads have nothing to run.
    SetError(TVDBErrorKind::Unsupported, QStringLiteral("the send queue loads through LoadSendCommands"));
    return false;
}

bool TVDBItemList_SMSOutboxRecipient::LoadAll(TVItemList &)
{
    SetError(TVDBErrorKind::Unsupported, QStringLiteral("the send queue loads through LoadSendCommands"));
    return false;
}

// Returns false without recording an error, unlike the other write hooks.
bool TVDBItemList_SMSOutboxRecipient::WriteItem(TVDBRow &, TVBase *)
{
    return false;
}

std::unique_ptr<TVBase> TVDBItemList_SMSOutboxRecipient::NewItem() const
{
    return std::make_unique<TGSMSOutboxRecipient>();
}

bool TVDBItemList_SMSOutboxRecipient::ReadItem(TVDBRow &row, TVBase *item)
{
    auto *r = dynamic_cast<TGSMSOutboxRecipient *>(item);
    if (!r)
        return false;
    // Each read passes the item's current value (or a fixed value) as the second argument, and
    // each flag is stored as true when its int is above 0.
    r->SetID(row.Text(GetKeyFieldName(), r->GetID()));
    // OUTBOXID defaults to "0" instead of the item's current value.
    r->SetOutboxID(row.Text(QStringLiteral("OUTBOXID"), QStringLiteral("0")));
    // For a plain-number recipient, the queue puts the number itself in CONTACTID.
    r->SetContactID(row.Text(QStringLiteral("CONTACTID"), r->GetContactID()));
    r->SetDeviceCode(row.Text(QStringLiteral("DEVICECODE"), r->GetDeviceCode()));
    r->SetMobileNumber(row.Text(QStringLiteral("MOBILENUMBER"), r->GetMobileNumber()));
    r->SetFlashSMS(row.Int(QStringLiteral("FLASHSMS"), r->GetFlashSMS() ? 1 : 0) > 0);
    r->SetLongSMS(row.Int(QStringLiteral("LONGSMS"), r->GetLongSMS() ? 1 : 0) > 0);
    r->SetMaxRetry(row.Int(QStringLiteral("MAXRETRY"), r->GetMaxRetry()));
    r->SetRequestReply(row.Int(QStringLiteral("REQUESTREPLY"), r->GetRequestReply() ? 1 : 0) > 0);
    r->SetSMSC(row.Text(QStringLiteral("CUSTOMSMSCNUMBER"), r->GetSMSC()));
    r->SetCharEncoding(row.Int(QStringLiteral("CHARENCODING"), r->GetCharEncoding()));
    r->SetStatusRequest(row.Int(QStringLiteral("STATUSREQUEST"), r->GetStatusRequest() ? 1 : 0) > 0);
    r->SetMessage(row.Text(QStringLiteral("SMSMESSAGE"), r->GetMessage()));
    r->SetUseCustomSMSC(row.Int(QStringLiteral("USECUSTOMSMSC"), r->GetUseCustomSMSC() ? 1 : 0) > 0);
    r->SetCopy(row.Int(QStringLiteral("COPY"), r->GetCopy()));
    r->SetUseVariable(row.Int(QStringLiteral("USEVARIABLE"), r->GetUseVariable() ? 1 : 0) > 0);
    r->SetValidityPeriod(row.Int(QStringLiteral("VALIDITYPERIOD"), r->GetValidityPeriod()));
    // The destination's send log so far (0 and 0 without a log row).
    r->SetCopiesSent(row.Int(QStringLiteral("SENT"), 0));
    r->SetTriesBefore(row.Int(QStringLiteral("RETRY"), 0));
    // The result depends on row.Ok() alone; a false from any one of the reads above is not checked
    // here.
    return row.Ok();
}

QDateTime TVDBItemList_SMSOutboxRecipient::Now() const
{
    // A clock fixed through SetNow takes precedence; an invalid QDateTime means none is set.
    return m_fixedNow.isValid() ? m_fixedNow : WallClock::Now();
}

SQLDialect TVDBItemList_SMSOutboxRecipient::QueueDialect() const
{
    // An explicit dialect on the adapter takes precedence. Without one, Limit is assumed only
    // while connected, and None otherwise.
    if (GetSQLDialect() != SQLDialect::None)
        return GetSQLDialect();
    // Both databases the gateway runs on take LIMIT; letting the database
    // stop after n rows spares fetching the whole due queue.
    return IsConnected() ? SQLDialect::Limit : SQLDialect::None;
}

TVBoundSQL TVDBItemList_SMSOutboxRecipient::BuildQueueSQL(int mode, const QString &outboxId, int rowLimit,
                                                          SQLDialect dialect, const QString &deviceCode,
                                                          int folderCode) const
{
    // The clock is read on each call, while the text comes from the shared template, so only the
    // bound Now value changes between calls.
    return TVQueueSQL::Build(mode, outboxId, rowLimit, dialect, deviceCode, folderCode, Now());
}

TVBoundSQL TVDBItemList_SMSOutboxRecipient::GetMessageLogSQL(const QString &outboxId) const
{
    // Message-log texts are not limited, so a row limit of 0 and no dialect are passed.
    return BuildQueueSQL(QueueMessageLog, outboxId, 0, SQLDialect::None, QString(), 0);
}

TVBoundSQL TVDBItemList_SMSOutboxRecipient::GetDeviceQueueSQL(const QString &deviceCode, int rowLimit) const
{
    // The device queue is limited in the adapter's own dialect, as set on it.
    return BuildQueueSQL(QueueDevice, QString(), rowLimit, GetSQLDialect(), deviceCode, 0);
}

TVBoundSQL TVDBItemList_SMSOutboxRecipient::GetPendingSQL(const QString &outboxId) const
{
    // Pending texts filter on the log but are not ordered or limited, so no dialect is needed.
    return BuildQueueSQL(QueuePending, outboxId, 0, SQLDialect::None, QString(), 0);
}

TVBoundSQL TVDBItemList_SMSOutboxRecipient::GetRecipientDisplaySQL(int folderCode) const
{
    // Only the folder value is bound here, so the other arguments stay empty.
    return BuildQueueSQL(QueueFolderRecipients, QString(), 0, SQLDialect::None, QString(), folderCode);
}

TVBoundSQL TVDBItemList_SMSOutboxRecipient::GetQueueSQL(int rowLimit) const
{
    // Like the device queue, but across every device, so no device code is bound.
    return BuildQueueSQL(QueueAllDevices, QString(), rowLimit, GetSQLDialect(), QString(), 0);
}
