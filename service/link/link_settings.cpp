#include "service/link/link_settings.h"

#include "core/settings/programsettings.h"
#include "core/settings/settingsfile.h"

#include <QSettings>

bool TVSMSGatewayDataLinkSettings::GetListenAddress(QHostAddress &address) const
{
    const QString text = m_addressText.trimmed();
    if (text.isEmpty()) {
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

TVLinkSettingsLoad TVLinkSettingsLoad::FromFile(const QString &fileName)
{
    TVLinkSettingsLoad load;
    load.fileName = fileName;
    TVProgramSettings_Vantrel20 program;
    load.fileRead = program.Load(fileName);
    load.errorText = program.GetLastErrorText();
    load.warnings = program.GetLoadWarnings();
    const TVCorvaneSettings_Server &server = program.GetServerSettings();
    load.settings.SetPort(server.GetSMSServerPort());
    load.settings.SetPassword(server.GetConnectPassword());
    load.versionText = program.GetVersionText().toUtf8();
    if (load.fileRead) {
        QSettings file(fileName, QSettings::IniFormat);
        file.beginGroup(program.GetSettingsGroup() + QStringLiteral("/Services"));
        QString address;
        const QSet<QString> cutKeys = TVSettingsFile::FindCutValues(fileName);
        if (TVSettingsValueReader(file, &cutKeys, &load.warnings).ReadText(TVSMSGatewayDataLinkSettings::AddressValueName(), address))
            load.settings.SetAddressText(address);
    }
    return load;
}
