/*
 * Copies one SMS profile into another field by field, id included; since copy construction and
 * assignment are deleted, Assign is the only way to duplicate a profile.
 */
#include "core/settings/smsdefaultsettings.h"

void TVSMSDefaultSettings::Assign(const TVSMSDefaultSettings &other)
{
    if (&other == this)
        return;
    SetID(other.GetID());
    m_customSMSCNumber = other.m_customSMSCNumber;
    m_flashSMS = other.m_flashSMS;
    m_longSMS = other.m_longSMS;
    m_maxRetry = other.m_maxRetry;
    m_smsProfileName = other.m_smsProfileName;
    m_priority = other.m_priority;
    m_requestReply = other.m_requestReply;
    m_charEncoding = other.m_charEncoding;
    m_statusRequest = other.m_statusRequest;
    m_useCustomSMSC = other.m_useCustomSMSC;
    m_useVariable = other.m_useVariable;
    m_validityPeriod = other.m_validityPeriod;
}
