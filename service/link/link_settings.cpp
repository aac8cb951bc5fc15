/*
 * Builds the daemon's link settings. Port, password and version text come from the program
 * settings, read under its lock. The listen address comes from the "Services" subgroup of the
 * program's settings group, and only when the file is readable.
 */
#include "service/link/link_settings.h"

#include "core/settings/programsettings.h"
#include "core/settings/settingsfile.h"

#include <QSettings>

bool TVSMSGatewayDataLinkSettings::GetListenAddress(QHostAddress &address) const
{
    const QString text = m_addressText.trimmed();
    if (text.isEmpty()) {
        // Empty or blank text means listening on every local address.
        address = QHostAddress(QHostAddress::Any);
        return true;
    }
    return address.setAddress(text);
}

QString TVSMSGatewayDataLinkSettings::DescribeListenAddress() const
{
    const QString text = m_addressText.trimmed();
    return text.isEmpty() ? QStringLiteral("all addresses") : text;
}

bool TVSMSGatewayDataLinkSettings::UsesDefaultPassword() const
{
    return m_password == TVWindowsServiceSettings::DefaultConnectPassword();
}

TVLinkSettingsLoad TVLinkSettingsLoad::From(const TVProgramSettings_Vantrel20 &program, const QString &fileName)
{
    TVLinkSettingsLoad load;
    auto lock = program.Lock();
    const TVCorvaneSettings_Server &server = program.GetServerSettings();
    load.settings.SetPort(server.GetSMSServerPort());
    load.settings.SetPassword(server.GetConnectPassword());
    load.versionText = program.GetVersionText().toUtf8();
    // An unreadable file leaves the address empty, meaning all addresses, with no warnings or
    // refusals.
    if (TVSettingsFile::CheckReadable(fileName) != TVSettingsFile::Status::Ok)
        return load;
    // Only the daemon reads this value; the program settings do not know it.
    QSettings file(fileName, QSettings::IniFormat);
    file.beginGroup(program.GetSettingsGroup() + QStringLiteral("/Services"));
    const TVSettingsScan scan = TVSettingsFile::ScanValues(fileName);
    QString address;
    // When ReadText returns false the address text stays empty, and whatever it found goes into
    // warnings and refusals.
    if (TVSettingsValueReader(file, &scan, &load.warnings, &load.refusals)
            .ReadText(TVSMSGatewayDataLinkSettings::AddressValueName(), address))
        load.settings.SetAddressText(address);
    return load;
}
