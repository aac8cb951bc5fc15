/*
 * Each device settings object owns its own port settings, and Assign copies device options and
 * port settings between objects.
 */
#include "core/settings/gsmdevicesettings.h"

TVGSMDeviceSettings::TVGSMDeviceSettings() : m_commPortSettings(std::make_unique<TVCommPortSettings>()) {}

TVGSMDeviceSettings::~TVGSMDeviceSettings() = default;

void TVGSMDeviceSettings::Assign(const TVGSMDeviceSettings &other)
{
    // Self-assignment returns early. The port settings are copied into the object this one already
    // owns, so references returned by GetCommPortSettings stay valid.
    if (&other == this)
        return;
    m_deviceCode = other.m_deviceCode;
    m_usePredefPhonebookMemoryType = other.m_usePredefPhonebookMemoryType;
    m_predefListPhonebookMemoryType = other.m_predefListPhonebookMemoryType;
    m_usePredefSMSMemoryType = other.m_usePredefSMSMemoryType;
    m_predefListSMSMemoryType = other.m_predefListSMSMemoryType;
    m_usePINSIMCard = other.m_usePINSIMCard;
    m_pinSIMCard = other.m_pinSIMCard;
    m_commPortSettings->Assign(*other.m_commPortSettings);
}
