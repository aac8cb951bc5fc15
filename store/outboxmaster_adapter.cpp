/*
 * Maps OUTBOXMASTER rows to and from TGSMSOutboxMaster, and adds a cascading delete and a folder
 * move. ReadItem and WriteItem go through TVDBRow. CHARENCODING decides whether SMSMESSAGE travels
 * as Latin-1 bytes or as text. ReadItem reads that column before setting the message's own
 * encoding, so the text is decoded by the stored value. Delete removes dependent rows before the
 * master row inside one transaction.
 */
#include "store/outboxmaster_adapter.h"


namespace {

// The CHARENCODING value for 8-bit data; any other value stores the message as ordinary text.
constexpr int kEightBit = 1;

TGSMSOutboxMaster *AsMaster(TVBase *item)
{
    // Null when the item is not an outbox master; ReadItem and WriteItem then return false without
    // touching the row.
    return dynamic_cast<TGSMSOutboxMaster *>(item);
}

} // namespace

TVDBItemList_SMSOutboxMaster::TVDBItemList_SMSOutboxMaster()
{
    SetKeyFieldName(QStringLiteral("OUTBOXID"));
    SetTableName(QStringLiteral("OUTBOXMASTER"));
    SetTableCommandType(TVCommandType::Table);
    SetIndexFieldNames(QStringLiteral("CREATEDDATE"));
}

std::unique_ptr<TVBase> TVDBItemList_SMSOutboxMaster::NewItem() const
{
    return std::make_unique<TGSMSOutboxMaster>();
}

bool TVDBItemList_SMSOutboxMaster::ReadItem(TVDBRow &row, TVBase *item)
{
    TGSMSOutboxMaster *m = AsMaster(item);
    if (!m)
        return false;
    m->SetID(row.Text(GetKeyFieldName(), m->GetID()));
    m->SetSubject(row.Text(QStringLiteral("SUBJECT"), m->GetSubject()));
    // 8-bit data was written as Latin-1 text, one character per byte; read
    // it the same way so that bytes 128..255 come back unchanged.
    if (row.Int(QStringLiteral("CHARENCODING"), m->GetCharEncoding()) == kEightBit)
        m->SetMessage(QString::fromLatin1(row.Latin1(QStringLiteral("SMSMESSAGE"), QByteArray())));
    else
        m->SetMessage(row.Text(QStringLiteral("SMSMESSAGE"), m->GetMessage()));
    // Flags are read as integers and any positive value counts as set; the fallback is the current
    // flag as 0 or 1.
    m->SetFlashSMS(row.Int(QStringLiteral("FLASHSMS"), m->GetFlashSMS() ? 1 : 0) > 0);
    m->SetLongSMS(row.Int(QStringLiteral("LONGSMS"), m->GetLongSMS() ? 1 : 0) > 0);
    // A row another application wrote without a creation time keeps the
    // object's own time stamp.
    m->SetTimeStamp(row.DateTime(QStringLiteral("CREATEDDATE"), m->GetTimeStamp()));
    m->SetSMSType(row.Int(QStringLiteral("SMSTYPE"), m->GetSMSType()));
    m->SetCharEncoding(row.Int(QStringLiteral("CHARENCODING"), m->GetCharEncoding()));
    m->SetPriority(row.Int(QStringLiteral("PRIORITY"), m->GetPriority()));
    m->SetMaxRetry(row.Int(QStringLiteral("MAXRETRY"), m->GetMaxRetry()));
    m->SetDeviceCode(row.Text(QStringLiteral("DEVICECODE"), m->GetDeviceCode()));
    m->SetSMSStatus(row.Int(QStringLiteral("SMSSTATUS"), m->GetSMSStatus()));
    m->SetUseVariable(row.Int(QStringLiteral("USEVARIABLE"), m->GetUseVariable() ? 1 : 0) > 0);
    m->SetUseCustomSMSC(row.Int(QStringLiteral("USECUSTOMSMSC"), m->GetUseCustomSMSC() ? 1 : 0) > 0);
    m->SetSMSC(row.Text(QStringLiteral("CUSTOMSMSCNUMBER"), m->GetSMSC()));
    m->SetRequestReply(row.Flag(QStringLiteral("REQUESTREPLY"), m->GetRequestReply()));
    m->SetStatusRequest(row.Flag(QStringLiteral("STATUSREQUEST"), m->GetStatusRequest()));
    m->SetValidityPeriod(row.Int(QStringLiteral("VALIDITYPERIOD"), m->GetValidityPeriod()));
    // A NULL schedule leaves the message's schedule time as it was.
    if (!row.IsNull(QStringLiteral("SCHEDULE")))
        m->SetScheduleTime(row.DateTime(QStringLiteral("SCHEDULE"), QDateTime()));
    m->SetScheduled(row.Flag(QStringLiteral("SCHEDULEDSENT"), m->GetScheduled()));
    // The result is the row's status after all the reads, not a check of each column on its own.
    return row.Ok();
}

bool TVDBItemList_SMSOutboxMaster::WriteItem(TVDBRow &row, TVBase *item)
{
    TGSMSOutboxMaster *m = AsMaster(item);
    if (!m)
        return false;
    row.SetText(QStringLiteral("OUTBOXID"), m->GetID());
    row.SetText(QStringLiteral("SUBJECT"), m->GetSubject());
    // Mirrors ReadItem: with coding 1 each character goes out as one Latin-1 byte.
    if (m->GetCharEncoding() == kEightBit)
        row.SetLatin1(QStringLiteral("SMSMESSAGE"), m->GetMessage().toLatin1());
    else
        row.SetText(QStringLiteral("SMSMESSAGE"), m->GetMessage());
    row.SetFlag(QStringLiteral("FLASHSMS"), m->GetFlashSMS());
    row.SetFlag(QStringLiteral("LONGSMS"), m->GetLongSMS());
    // Without a time stamp the column's default (now) applies.
    if (m->GetTimeStamp().isValid())
        row.SetDateTime(QStringLiteral("CREATEDDATE"), m->GetTimeStamp());
    row.SetInt(QStringLiteral("SMSTYPE"), m->GetSMSType());
    row.SetInt(QStringLiteral("CHARENCODING"), m->GetCharEncoding());
    row.SetInt(QStringLiteral("PRIORITY"), m->GetPriority());
    row.SetInt(QStringLiteral("MAXRETRY"), m->GetMaxRetry());
    row.SetText(QStringLiteral("DEVICECODE"), m->GetDeviceCode());
    row.SetInt(QStringLiteral("SMSSTATUS"), m->GetSMSStatus());
    row.SetFlag(QStringLiteral("USEVARIABLE"), m->GetUseVariable());
    row.SetFlag(QStringLiteral("STATUSREQUEST"), m->GetStatusRequest());
    row.SetFlag(QStringLiteral("REQUESTREPLY"), m->GetRequestReply());
    row.SetInt(QStringLiteral("VALIDITYPERIOD"), m->GetValidityPeriod());
    // Unlike CREATEDDATE, SCHEDULE is written even when the time is not valid.
    row.SetDateTime(QStringLiteral("SCHEDULE"), m->GetScheduleTime());
    row.SetFlag(QStringLiteral("SCHEDULEDSENT"), m->GetScheduled());
    // Set to the time of the write rather than taken from the message, so every write refreshes
    // it.
    row.SetDateTime(QStringLiteral("LASTSENTDATE"), QDateTime::currentDateTime());
    row.SetFlag(QStringLiteral("USECUSTOMSMSC"), m->GetUseCustomSMSC());
    row.SetText(QStringLiteral("CUSTOMSMSCNUMBER"), m->GetSMSC());
    return true;
}

bool TVDBItemList_SMSOutboxMaster::Delete(TVBase *item)
{
    // Nothing is deleted when StartItemCall rejects the item.
    if (!StartItemCall(item))
        return false;
    const QString id = item->GetID();
    // Runs from the deepest dependants up: log rows and part rows found through the message's
    // recipients, then the recipients, then the master row. This way no statement leaves rows
    // pointing at a removed parent. The && chain stops at the first failing statement, and the
    // callback then returns false.
    return InTransaction([&] {
        return ExecStatement({QStringLiteral("DELETE FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID IN ( SELECT OUTBOXRECIPIENTID "
                                             "FROM OUTBOXRECIPIENT WHERE OUTBOXID=?)"),
                              {id}}) &&
               ExecStatement({QStringLiteral("DELETE FROM OUTBOXPART WHERE OUTBOXRECIPIENTID IN ( SELECT OUTBOXRECIPIENTID "
                                             "FROM OUTBOXRECIPIENT WHERE OUTBOXID=?)"),
                              {id}}) &&
               ExecStatement({QStringLiteral("DELETE FROM OUTBOXRECIPIENT WHERE OUTBOXID=?"), {id}}) &&
               ExecStatement(GetDeleteSQL(item));
    });
}

bool TVDBItemList_SMSOutboxMaster::MoveToFolder(const QString &id, int folder, int status)
{
    // Clears an earlier error so that a false result reflects only this update. SMSTYPE holds the
    // folder, so moving to folder 3 sets SMSTYPE=3 and leaves OUTBOXID unchanged.
    ClearError();
    return ExecStatement(
        {QStringLiteral("UPDATE OUTBOXMASTER SET SMSTYPE=?,SMSSTATUS=? WHERE OUTBOXID=?"), {folder, status, id}});
}
