#pragma once

#include "core/base.h"
#include "core/settings/dbconnectionsettings.h"

#include <QString>

#include <memory>

// The service link's TCP port and password and the database of one side.
// Common base of the gateway side and the desktop-client side.
class TVWindowsServiceSettings : public TVBase {
public:
    static constexpr int DefaultSMSServerPort = 2026;
    static QString DefaultConnectPassword() { return QStringLiteral("KWTLORBAX580"); }

    TVWindowsServiceSettings();
    TVWindowsServiceSettings(const TVWindowsServiceSettings &) = delete;
    TVWindowsServiceSettings &operator=(const TVWindowsServiceSettings &) = delete;
    ~TVWindowsServiceSettings() override;

    TVDBConnectionSettings &GetDBConnectionSettings() { return *m_dbConnectionSettings; }
    const TVDBConnectionSettings &GetDBConnectionSettings() const { return *m_dbConnectionSettings; }

    int GetSMSServerPort() const { return m_smsServerPort; }
    void SetSMSServerPort(int port) { m_smsServerPort = port; }
    const QString &GetConnectPassword() const { return m_connectPassword; }
    void SetConnectPassword(const QString &password) { m_connectPassword = password; }

private:
    int m_smsServerPort = DefaultSMSServerPort;
    QString m_connectPassword = DefaultConnectPassword();
    std::unique_ptr<TVDBConnectionSettings> m_dbConnectionSettings;
};

// The gateway side ("Services" group): the engine's database, the port and
// password on which the daemon accepts the desktop program, the log file.
class TVCorvaneSettings_Server : public TVWindowsServiceSettings {
public:
    static QString DefaultLogFileName() { return QStringLiteral("quelvolog.txt"); }

    // Shown and edited by the settings window; the engine logs regardless.
    bool GetEnableLog() const { return m_enableLog; }
    void SetEnableLog(bool value) { m_enableLog = value; }
    const QString &GetLogFileName() const { return m_logFileName; }
    void SetLogFileName(const QString &value) { m_logFileName = value; }

private:
    bool m_enableLog = true;
    QString m_logFileName = DefaultLogFileName();
};

// The desktop program as a client of the daemon ("Client Services" group).
class TVCorvaneSettings_Client : public TVWindowsServiceSettings {
public:
    static QString DefaultSMSServerHost() { return QStringLiteral("localhost"); }

    const QString &GetSMSServerHost() const { return m_smsServerHost; }
    void SetSMSServerHost(const QString &host) { m_smsServerHost = host; }
    // 0: in service mode use the database the daemon reports; any other
    // value: use this side's own database settings instead.
    int GetClientConnectMode() const { return m_clientConnectMode; }
    void SetClientConnectMode(int mode) { m_clientConnectMode = mode; }

private:
    QString m_smsServerHost = DefaultSMSServerHost();
    int m_clientConnectMode = 0;
};
