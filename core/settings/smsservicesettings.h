#pragma once

#include "core/base.h"
#include "core/settings/dbconnectionsettings.h"
#include "core/settings/gsmdevicesettings.h"

#include <QString>

#include <memory>

// One configured GSM device (one SMSSERVICE row): its code, start and
// send/receive switches, message signature and modem options.
class TVSMSServiceSettings : public TVBase {
public:
    TVSMSServiceSettings();
    TVSMSServiceSettings(const TVSMSServiceSettings &) = delete;
    TVSMSServiceSettings &operator=(const TVSMSServiceSettings &) = delete;
    ~TVSMSServiceSettings() override;

    // Gives the id to this object, its database settings and its modem
    // settings; the port and flow-control objects keep their own.
    void SetID(const QString &id) override;
    // A full copy, id included.
    virtual void Assign(const TVSMSServiceSettings &other);

    TVGSMDeviceSettings &GetGSMDeviceSettings() { return *m_gsmDeviceSettings; }
    const TVGSMDeviceSettings &GetGSMDeviceSettings() const { return *m_gsmDeviceSettings; }
    // Not stored in the device table; carried along for copies only.
    TVDBConnectionSettings &GetDBConnectionSettings() { return *m_dbConnectionSettings; }
    const TVDBConnectionSettings &GetDBConnectionSettings() const { return *m_dbConnectionSettings; }
    // Shortcuts to the port and its flow control inside the modem settings.
    TVCommPortSettings &GetCommPortSettings() { return m_gsmDeviceSettings->GetCommPortSettings(); }
    const TVCommPortSettings &GetCommPortSettings() const { return m_gsmDeviceSettings->GetCommPortSettings(); }

    const QString &GetDeviceCode() const { return m_deviceCode; }
    void SetDeviceCode(const QString &value) { m_deviceCode = value; }
    // Above 0: the supervisor starts the modem as soon as the engine takes
    // the device up; 0 or less: it waits for a start command.
    int GetAutoConnectMode() const { return m_autoConnectMode; }
    void SetAutoConnectMode(int value) { m_autoConnectMode = value; }
    bool GetEnableSMSSend() const { return m_enableSMSSend; }
    void SetEnableSMSSend(bool value) { m_enableSMSSend = value; }
    bool GetLoadInbox() const { return m_loadInbox; }
    void SetLoadInbox(bool value) { m_loadInbox = value; }
    // Stored and edited; the gateway itself does not act on it.
    bool GetStoreLoadedInboxOnDB() const { return m_storeLoadedInboxOnDB; }
    void SetStoreLoadedInboxOnDB(bool value) { m_storeLoadedInboxOnDB = value; }
    const QString &GetMessageSignature() const { return m_messageSignature; }
    void SetMessageSignature(const QString &value) { m_messageSignature = value; }

private:
    std::unique_ptr<TVDBConnectionSettings> m_dbConnectionSettings;
    std::unique_ptr<TVGSMDeviceSettings> m_gsmDeviceSettings;
    QString m_deviceCode;
    int m_autoConnectMode = 1;
    bool m_enableSMSSend = true;
    bool m_loadInbox = true;
    bool m_storeLoadedInboxOnDB = true;
    QString m_messageSignature;
};
