/*
 * Builds a device's settings with its own database and modem parts, keeps the id of all three in
 * step through SetID, and copies a whole device configuration by handing each part to that part's
 * own Assign.
 */
#include "core/settings/smsservicesettings.h"

TVSMSServiceSettings::TVSMSServiceSettings()
    : m_dbConnectionSettings(std::make_unique<TVDBConnectionSettings>()),
      m_gsmDeviceSettings(std::make_unique<TVGSMDeviceSettings>())
{
}

TVSMSServiceSettings::~TVSMSServiceSettings()
{
    // The parts are freed database first, then modem, the reverse of the order the implicit member
    // destruction would use.
    m_dbConnectionSettings.reset();
    m_gsmDeviceSettings.reset();
}

void TVSMSServiceSettings::SetID(const QString &id)
{
    TVBase::SetID(id);
    m_dbConnectionSettings->SetID(id);
    m_gsmDeviceSettings->SetID(id);
}

void TVSMSServiceSettings::Assign(const TVSMSServiceSettings &other)
{
    if (&other == this)
        return;
    m_deviceCode = other.m_deviceCode;
    SetID(other.GetID());
    m_dbConnectionSettings->Assign(*other.m_dbConnectionSettings);
    m_gsmDeviceSettings->Assign(*other.m_gsmDeviceSettings);
    m_autoConnectMode = other.m_autoConnectMode;
    m_messageSignature = other.m_messageSignature;
    m_enableSMSSend = other.m_enableSMSSend;
    m_loadInbox = other.m_loadInbox;
    m_storeLoadedInboxOnDB = other.m_storeLoadedInboxOnDB;
}
