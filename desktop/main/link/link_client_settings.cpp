/*
 * Gives the link client its host, port and password, either from a settings object passed in or
 * from the settings file loaded at user scope.
 */
#include "desktop/main/link/link_client_settings.h"

#include "core/settings/programsettings.h"

TVLinkClientSettings TVLinkClientSettings::FromProgramSettings(const TVProgramSettings_Vantrel20 &settings)
{
    // The lock is held until the result is returned, across all three reads.
    auto lock = settings.Lock();
    const TVCorvaneSettings_Client &client = settings.GetClientSettings();
    TVLinkClientSettings result;
    result.host = client.GetSMSServerHost();
    result.port = client.GetSMSServerPort();
    result.password = client.GetConnectPassword();
    return result;
}

TVLinkClientSettings TVLinkClientSettings::Load()
{
    TVProgramSettings_Vantrel20 settings;
    // The scope is set before loading, so the user's file is what gets read.
    settings.SetScope(TVSettingsScope::User);
    settings.LoadFromLocalMachine();  // a missing file leaves the defaults
    return FromProgramSettings(settings);
}
