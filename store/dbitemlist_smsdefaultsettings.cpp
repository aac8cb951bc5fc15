/*
 * Maps SMSPROFILE rows to TVSMSDefaultSettings objects and back, one column per setting, keyed by
 * SMSPROFILEID. ReadItem fills each field from the row, passing the object's current value as the
 * default, and returns the row's own state. WriteItem copies every field into the row and returns
 * true for any item of the right type. GetUniqueNameSQL supplies the query used to test for a name
 * clash, and SetGridColumns describes the one-column grid of profile names.
 */
#include "store/dbitemlist_smsdefaultsettings.h"

#include "core/settings/smsdefaultsettings.h"

// The id column is the key, while the index is on the profile name, the same column the grid
// shows.
TVDBItemList_SMSDefaultSettings::TVDBItemList_SMSDefaultSettings()
{
    SetTableName(QStringLiteral("SMSPROFILE"));
    SetTableCommandType(TVCommandType::Table);
    SetKeyFieldName(QStringLiteral("SMSPROFILEID"));
    SetIndexFieldNames(QStringLiteral("SMSPROFILENAME"));
    SetCheckDuplicate(true);
    SetFilterInsertByKey(false);
}

std::unique_ptr<TVBase> TVDBItemList_SMSDefaultSettings::NewItem() const
{
    return std::make_unique<TVSMSDefaultSettings>();
}

bool TVDBItemList_SMSDefaultSettings::ReadItem(TVDBRow &row, TVBase *item)
{
    auto *p = ItemAs<TVSMSDefaultSettings>(item);
    if (!p)
        return false;
    // Every read passes the field's current value as the default, so the object supplies whatever
    // the row does not.
    p->SetID(row.Text(GetKeyFieldName(), p->GetID()));
    p->SetSMSProfileName(row.Text(QStringLiteral("SMSPROFILENAME"), p->GetSMSProfileName()));
    p->SetCustomSMSCNumber(row.Text(QStringLiteral("CUSTOMSMSCNUMBER"), p->GetCustomSMSCNumber()));
    p->SetFlashSMS(row.Flag(QStringLiteral("FLASHSMS"), p->GetFlashSMS()));
    p->SetLongSMS(row.Flag(QStringLiteral("LONGSMS"), p->GetLongSMS()));
    p->SetMaxRetry(row.Int(QStringLiteral("MAXRETRY"), p->GetMaxRetry()));
    p->SetPriority(row.Int(QStringLiteral("PRIORITY"), p->GetPriority()));
    p->SetRequestReply(row.Flag(QStringLiteral("REQUESTREPLY"), p->GetRequestReply()));
    p->SetCharEncoding(row.Int(QStringLiteral("CHARENCODING"), p->GetCharEncoding()));
    p->SetStatusRequest(row.Flag(QStringLiteral("STATUSREQUEST"), p->GetStatusRequest()));
    p->SetUseCustomSMSC(row.Flag(QStringLiteral("USECUSTOMSMSC"), p->GetUseCustomSMSC()));
    p->SetUseVariable(row.Flag(QStringLiteral("USEVARIABLE"), p->GetUseVariable()));
    p->SetValidityPeriod(row.Int(QStringLiteral("VALIDITYPERIOD"), p->GetValidityPeriod()));
    // The result is the row's state after all the reads, so a failure on any column fails the
    // whole item, not just that field.
    return row.Ok();
}

bool TVDBItemList_SMSDefaultSettings::WriteItem(TVDBRow &row, TVBase *item)
{
    auto *p = ItemAs<TVSMSDefaultSettings>(item);
    if (!p)
        return false;
    row.SetText(GetKeyFieldName(), p->GetID());
    row.SetText(QStringLiteral("SMSPROFILENAME"), p->GetSMSProfileName());
    row.SetText(QStringLiteral("CUSTOMSMSCNUMBER"), p->GetCustomSMSCNumber());
    row.SetFlag(QStringLiteral("FLASHSMS"), p->GetFlashSMS());
    row.SetFlag(QStringLiteral("LONGSMS"), p->GetLongSMS());
    row.SetInt(QStringLiteral("MAXRETRY"), p->GetMaxRetry());
    row.SetInt(QStringLiteral("PRIORITY"), p->GetPriority());
    row.SetFlag(QStringLiteral("REQUESTREPLY"), p->GetRequestReply());
    row.SetInt(QStringLiteral("CHARENCODING"), p->GetCharEncoding());
    row.SetFlag(QStringLiteral("STATUSREQUEST"), p->GetStatusRequest());
    row.SetFlag(QStringLiteral("USECUSTOMSMSC"), p->GetUseCustomSMSC());
    row.SetFlag(QStringLiteral("USEVARIABLE"), p->GetUseVariable());
    row.SetInt(QStringLiteral("VALIDITYPERIOD"), p->GetValidityPeriod());
    return true;
}

// Matches rows with the same name but a different id, so a profile saved over itself is no clash.
// For example, renaming profile A to B's name finds B's row. An item of another type yields an
// empty statement.
TVBoundSQL TVDBItemList_SMSDefaultSettings::GetUniqueNameSQL(const TVBase *item) const
{
    const auto *p = dynamic_cast<const TVSMSDefaultSettings *>(item);
    if (!p)
        return {};
    return {QStringLiteral("SELECT ") + GetKeyFieldName() + QStringLiteral(" FROM ") + GetTableName() +
                QStringLiteral(" WHERE SMSPROFILENAME=? AND SMSPROFILEID<>?"),
            {p->GetSMSProfileName(), p->GetID()}};
}

void TVDBItemList_SMSDefaultSettings::SetGridColumns(TVGridColumns &grid)
{
    // Cleared first, so calling it again does not add the column twice.
    grid.clear();
    grid.append({QStringLiteral("SMSPROFILENAME"), QStringLiteral("Profile Name"), 400});
}
