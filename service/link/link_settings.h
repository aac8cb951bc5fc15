#pragma once

#include "core/base.h"
#include "core/settings/settingsfile.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

// The server side of the service link: where it listens and the password a
// client logs in with. Read from the "Services" group of the settings file.
class TVSMSGatewayDataLinkSettings : public TVBase {
public:
    // Value name of the listening address in the "Services" group.
    static QString AddressValueName() { return QStringLiteral("SMSServerAddress"); }

    int GetPort() const { return m_port; }
    void SetPort(int port) { m_port = port; }
    const QString &GetPassword() const { return m_password; }
    void SetPassword(const QString &password) { m_password = password; }
    // Empty: every local address.
    const QString &GetAddressText() const { return m_addressText; }
    void SetAddressText(const QString &text) { m_addressText = text; }

    // The address to listen on; false when the text is not an IP address.
    bool GetListenAddress(QHostAddress &address) const;
    QString DescribeListenAddress() const;
    // True while no password of its own is set: anyone who knows the
    // product can then log in.
    bool UsesDefaultPassword() const;

private:
    int m_port = 0;
    QString m_password;
    QString m_addressText;
};

class TVProgramSettings_Vantrel20;

// The link settings and the version text the daemon starts with: port and
// password from the loaded program settings, the address from the same file.
struct TVLinkSettingsLoad {
    TVSMSGatewayDataLinkSettings settings;
    QByteArray versionText;   // "2.5.8"
    QStringList warnings;     // the address held in a form that was refused
    QList<TVSettingsRefusal> refusals;  // the same, with its line

    static TVLinkSettingsLoad From(const TVProgramSettings_Vantrel20 &program, const QString &fileName);
};
