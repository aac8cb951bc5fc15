#pragma once

#include "core/base.h"

#include <QString>

#include <mutex>

// +CREG registration status (3GPP TS 27.007 clause 7.2, <stat>).
enum NetworkStatus : int {
    nsNotRegistered = 0,
    nsHomeNetwork = 1,
    nsSearching = 2,
    nsRegistrationDenied = 3,
    nsUnknown = 4,
    nsRoaming = 5,
};

// What the modem driver is doing; mirrored into the status for display.
enum GSMDeviceProcess : int {
    dpIdle = 0,
    dpExecutingCommand = 1,
    dpSendingSMS = 2,
    dpLoadingSMS = 3,
    dpReadingProperties = 5,
    dpOpening = 6,
    dpDeletingSMS = 7,
    dpNotOpened = 8,
};

enum GSMDeviceState : int {
    dsClosed = 0,
    dsHandshaking = 2,
    dsReady = 3,
    dsFailed = 4,
};

// Why the driver closed the port on its own.
enum GSMDeviceHaltReason : int {
    hrNone = 0,
    hrTimeout = 1,
    hrCMEError = 2,
    hrMissingCapability = 4,
    hrSIMCheck = 5,
};

// Outcome of the PDU-capability check at the end of the handshake.
enum GSMHandshakeState : int {
    hsNotChecked = 0,
    hsNoPDUSupport = 6,
    hsSendOnly = 7,
    hsReadOnly = 8,
};

// Capability answers (load-PDU, send-PDU, status reports, indications).
enum GSMCapability : int {
    capUnknown = 0,
    capSupported = 1,
    capNotSupported = 2,
};

// Live status of one modem. The driver's thread writes it while the engine
// copies it into its snapshot once a second, so every access goes through the
// record's own lock. A copy made with Assign is independent of its source.
class TVGSMDeviceStatus : public TVBase {
public:
    // "+CME ERROR"/"+CMS ERROR" code and system error values meaning "none".
    static constexpr int NoErrorCode = 0xFFFF;

    TVGSMDeviceStatus();
    TVGSMDeviceStatus(const TVGSMDeviceStatus &) = delete;
    TVGSMDeviceStatus &operator=(const TVGSMDeviceStatus &) = delete;

    // Back to the values of a freshly opened modem. The last event code, the
    // command that failed, the process and the port-open error survive: they
    // explain why the previous opening ended.
    void Reset();

    // Copies every status field of other (not the id). Safe against a writer
    // on other's thread: other is read under its own lock.
    void Assign(const TVGSMDeviceStatus &other);

    QString GetIMEI() const;
    void SetIMEI(const QString &value);
    QString GetIMSI() const;
    void SetIMSI(const QString &value);
    QString GetDeviceManufacturer() const;
    void SetDeviceManufacturer(const QString &value);
    QString GetDeviceName() const;
    void SetDeviceName(const QString &value);
    QString GetDeviceCSCA() const;
    void SetDeviceCSCA(const QString &value);
    int GetNetworkStatus() const;
    void SetNetworkStatus(int value);
    QString GetOperatorName() const;
    void SetOperatorName(const QString &value);
    int GetSignalStrength() const;
    void SetSignalStrength(int value);
    int GetBatteryChargeLevel() const;
    void SetBatteryChargeLevel(int value);
    int GetPowerSourceType() const;
    void SetPowerSourceType(int value);
    int GetDeviceCMGFPDU() const;
    void SetDeviceCMGFPDU(int value);
    int GetDeviceCMGLPDU() const;
    void SetDeviceCMGLPDU(int value);
    int GetDeviceCDS() const;
    void SetDeviceCDS(int value);
    int GetDeviceCMTI() const;
    void SetDeviceCMTI(int value);
    int GetHandshakeState() const;
    void SetHandshakeState(int value);
    int GetHaltReason() const;
    void SetHaltReason(int value);
    int GetDeviceProcess() const;
    void SetDeviceProcess(int value);
    int GetLastCMEError() const;
    void SetLastCMEError(int value);
    QString GetLastCMEErrorCommand() const;
    void SetLastCMEErrorCommand(const QString &value);
    int GetLastCMSError() const;
    void SetLastCMSError(int value);
    QString GetLastCMSErrorCommand() const;
    void SetLastCMSErrorCommand(const QString &value);
    int GetEventCode() const;
    void SetEventCode(int value);
    int GetDeviceState() const;
    void SetDeviceState(int value);
    QString GetFailedCommand() const;
    void SetFailedCommand(const QString &value);
    QString GetSMSMemoryList() const;
    void SetSMSMemoryList(const QString &value);
    QString GetPhonebookMemoryList() const;
    void SetPhonebookMemoryList(const QString &value);
    int GetWinApiError() const;
    void SetWinApiError(int value);

    // "85%", "85% (charging)", "OK" on external power, else empty.
    QString GetBatteryText() const;
    // "-71 dBm (Good)"; empty when the rssi is unknown or out of range.
    QString GetSignalText() const;
    // Manufacturer and model as one name, without saying the maker twice.
    QString GetDeviceDisplayName() const;

private:
    struct Fields {
        QString imei;
        QString imsi;
        QString manufacturer;
        QString deviceName;
        QString serviceCentre;
        int networkStatus = nsUnknown;
        QString operatorName;
        int signalStrength = 99;
        int batteryChargeLevel = -1;
        int powerSourceType = -1;
        int cmgfPdu = capUnknown;
        int cmglPdu = capUnknown;
        int cds = capUnknown;
        int cmti = capUnknown;
        int handshakeState = hsNotChecked;
        int haltReason = hrNone;
        int deviceProcess = dpIdle;
        int lastCmeError = NoErrorCode;
        QString lastCmeErrorCommand;
        int lastCmsError = NoErrorCode;
        QString lastCmsErrorCommand;
        int eventCode = 0;
        int deviceState = dsClosed;
        QString failedCommand;
        QString smsMemoryList;
        QString phonebookMemoryList;
        int winApiError = NoErrorCode;
    };

    Fields Snapshot() const;

    template <class T>
    T Read(T Fields::*field) const
    {
        std::lock_guard lock(m_lock);
        return m_fields.*field;
    }
    template <class T, class V>
    void Write(T Fields::*field, V &&value)
    {
        std::lock_guard lock(m_lock);
        m_fields.*field = std::forward<V>(value);
    }

    mutable std::mutex m_lock;
    Fields m_fields;
};
