/*
 * Keeps the validity period in 1..255, so 300 stores 255 and 0 stores 1, and resets every sending
 * option to the members' initial values.
 */
#include "core/messages/gsms_outbox.h"

TGSMSOutbox::TGSMSOutbox() { SetDefaults(); }

void TGSMSOutbox::SetValidityPeriod(int code)
{
    if (code >= 256)
        m_validityPeriod = 255;
    else if (code <= 0)
        m_validityPeriod = 1;
    else
        m_validityPeriod = code;
}

void TGSMSOutbox::SetDefaults()
{
    m_deviceCode.clear();
    m_flashSMS = false;
    m_longSMS = true;
    m_requestReply = false;
    m_statusRequest = true;
    m_maxRetry = 5;
    m_message.clear();
    m_charEncoding = sceAutomatic;
    m_customSMSCNumber = QStringLiteral("0");
    m_useCustomSMSC = false;
    m_validityPeriod = 169;
}
