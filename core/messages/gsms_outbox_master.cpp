/*
 * Builds a master message whose recipient and log lists share its id and whose sending options
 * come from the built-in SMS profile.
 */
#include "core/messages/gsms_outbox_master.h"

#include "core/settings/smsdefaultsettings.h"

TGSMSOutboxMaster::TGSMSOutboxMaster()
    : m_recipients(std::make_unique<TVItemList_OutboxRecipient>()), m_logs(std::make_unique<TVItemList_OutboxLog>())
{
    // The lists are created in the initializer before this call because SetDefaults clears them;
    // SetID then hands the current id to both lists.
    SetDefaults();
    SetID(GetID());
}

TGSMSOutboxMaster::~TGSMSOutboxMaster() = default;

void TGSMSOutboxMaster::SetID(const QString &id)
{
    TGSMSOutbox::SetID(id);
    m_recipients->SetID(id);
    m_logs->SetID(id);
}

void TGSMSOutboxMaster::ApplyDefaultSettings(const TVSMSDefaultSettings &profile)
{
    SetSMSC(profile.GetCustomSMSCNumber());
    SetFlashSMS(profile.GetFlashSMS());
    SetLongSMS(profile.GetLongSMS());
    SetMaxRetry(profile.GetMaxRetry());
    SetPriority(profile.GetPriority());
    SetRequestReply(profile.GetRequestReply());
    SetCharEncoding(profile.GetCharEncoding());
    SetStatusRequest(profile.GetStatusRequest());
    SetUseCustomSMSC(profile.GetUseCustomSMSC());
    SetUseVariable(profile.GetUseVariable());
    // This goes through the clamping setter, so a profile value outside 1..255 is stored bounded.
    SetValidityPeriod(profile.GetValidityPeriod());
}

void TGSMSOutboxMaster::SetDefaults()
{
    // Priority and use-variable are set here first, then replaced by the profile that
    // ApplyDefaultSettings applies below.
    m_priority = 0;
    m_schedule = QDateTime();
    m_scheduledSent = false;
    m_smsStatus = 1;
    m_subject.clear();
    m_useVariable = true;
    SetTimeStamp(QDateTime::currentDateTime());
    const TVSMSDefaultSettings builtIn;
    ApplyDefaultSettings(builtIn);
    m_recipients->Clear();
    m_logs->Clear();
}
