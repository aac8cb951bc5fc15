#pragma once

#include "core/base.h"
#include "core/settings/commportsettings.h"

#include <QString>

#include <memory>

// Modem options of one device: its port, and the storage lists to use
// instead of those the modem reports.
class TVGSMDeviceSettings : public TVBase {
public:
    TVGSMDeviceSettings();
    TVGSMDeviceSettings(const TVGSMDeviceSettings &) = delete;
    TVGSMDeviceSettings &operator=(const TVGSMDeviceSettings &) = delete;
    ~TVGSMDeviceSettings() override;

    virtual void Assign(const TVGSMDeviceSettings &other);

    TVCommPortSettings &GetCommPortSettings() { return *m_commPortSettings; }
    const TVCommPortSettings &GetCommPortSettings() const { return *m_commPortSettings; }

    const QString &GetDeviceCode() const { return m_deviceCode; }
    void SetDeviceCode(const QString &value) { m_deviceCode = value; }
    bool GetUsePredefSMSMemoryType() const { return m_usePredefSMSMemoryType; }
    void SetUsePredefSMSMemoryType(bool value) { m_usePredefSMSMemoryType = value; }
    // Comma-separated storage names such as "SM,ME".
    const QString &GetPredefListSMSMemoryType() const { return m_predefListSMSMemoryType; }
    void SetPredefListSMSMemoryType(const QString &value) { m_predefListSMSMemoryType = value; }
    bool GetUsePredefPhonebookMemoryType() const { return m_usePredefPhonebookMemoryType; }
    void SetUsePredefPhonebookMemoryType(bool value) { m_usePredefPhonebookMemoryType = value; }
    // Comma-separated phonebook storages. The device table reuses its column
    // for the row id, so after a load this holds that id text.
    const QString &GetPredefListPhonebookMemoryType() const { return m_predefListPhonebookMemoryType; }
    void SetPredefListPhonebookMemoryType(const QString &value) { m_predefListPhonebookMemoryType = value; }
    // Kept for the device dialog only: neither stored nor sent to the modem.
    bool GetUsePINSIMCard() const { return m_usePINSIMCard; }
    void SetUsePINSIMCard(bool value) { m_usePINSIMCard = value; }
    int GetPINSIMCard() const { return m_pinSIMCard; }
    void SetPINSIMCard(int value) { m_pinSIMCard = value; }

private:
    std::unique_ptr<TVCommPortSettings> m_commPortSettings;
    QString m_deviceCode;
    bool m_usePredefSMSMemoryType = false;
    QString m_predefListSMSMemoryType;
    bool m_usePredefPhonebookMemoryType = false;
    QString m_predefListPhonebookMemoryType;
    bool m_usePINSIMCard = false;
    int m_pinSIMCard = 0;
};
