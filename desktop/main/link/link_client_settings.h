#pragma once

#include "core/settings/servicesettings.h"

#include <QString>

class TVProgramSettings_Vantrel20;

// Where the link client connects and with which password: the "Client
// Services" values of the desktop program's settings, read once when the
// client is made.
struct TVLinkClientSettings {
    QString host = TVCorvaneSettings_Client::DefaultSMSServerHost();
    int port = TVWindowsServiceSettings::DefaultSMSServerPort;
    QString password = TVWindowsServiceSettings::DefaultConnectPassword();

    static TVLinkClientSettings FromProgramSettings(const TVProgramSettings_Vantrel20 &settings);
    // The desktop program's own settings file (the system file while it has
    // none); the defaults when neither can be read.
    static TVLinkClientSettings Load();
};
