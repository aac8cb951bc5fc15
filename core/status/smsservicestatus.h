#pragma once

#include "core/mailbox/devicestatus.h"
#include "core/mailbox/gsmobject.h"
#include "core/settings/smsservicesettings.h"
#include "core/status/enginestates.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <mutex>

// Everything known about one configured device: its row of the device table,
// the live modem status and what its supervisor makes of it. The supervisor
// owns the live object; the device thread writes the modem status, the
// supervisor the service status, the engine the last-change times, while the
// engine and the modem search copy it. So the fields of its own sit behind
// its lock, the modem status behind that object's lock, and Assign copies
// field by field under those locks.
//
// The id and the settings are filled in before the status is handed to a
// supervisor and stay as they are while it is shared; Assign writes them
// only into copies.
class TVSMSServiceStatus : public TVGSMObject {
public:
    TVSMSServiceStatus();
    TVSMSServiceStatus(const TVSMSServiceStatus &) = delete;
    TVSMSServiceStatus &operator=(const TVSMSServiceStatus &) = delete;
    ~TVSMSServiceStatus() override;

    // The same id on this object, its modem status and its settings (and,
    // through them, the settings' own parts).
    void SetID(const QString &id) override;

    // Makes this a copy of other: id, settings, the four last-change times,
    // the modem status, the service status and the run request; not the
    // creation time. Never holds both objects' locks at once, so two
    // statuses may be assigned to each other from two threads.
    virtual void Assign(const TVSMSServiceStatus &other);

    // ServiceStatus as the supervisor last set it.
    int GetServiceStatus() const;
    void SetServiceStatus(int value);
    // RemoteControlCommand: the supervisor's run request when it last handed
    // this object out.
    int GetRunRequest() const;
    void SetRunRequest(int value);

    TVGSMDeviceStatus &GetDeviceStatus() { return *m_deviceStatus; }
    const TVGSMDeviceStatus &GetDeviceStatus() const { return *m_deviceStatus; }
    TVSMSServiceSettings &GetSettings() { return *m_settings; }
    const TVSMSServiceSettings &GetSettings() const { return *m_settings; }

    // When this object was made (not copied by Assign).
    QDateTime GetCreated() const;
    void StampCreated();
    // A null date-time means never.
    QDateTime GetLastPhonebookChange() const;
    void SetLastPhonebookChange(const QDateTime &value);
    QDateTime GetLastInboxChange() const;
    void SetLastInboxChange(const QDateTime &value);
    QDateTime GetLastOutboxChange() const;
    void SetLastOutboxChange(const QDateTime &value);
    QDateTime GetLastStatusReportChange() const;
    void SetLastStatusReportChange(const QDateTime &value);

    // GSMDeviceProcess of the modem status.
    int GetDeviceProcess() const { return m_deviceStatus->GetDeviceProcess(); }

    // Display texts of the desktop's device grid and information window.
    // Network: "(No Network)", the operator, "(Searching Network...)",
    // "(SIM rejected)", "<operator> (Roaming)", else empty.
    QString GetNetworkText() const;
    // What the device is doing when started, how it is starting, and, when
    // asked with the reason, why a stopped device stopped.
    QString GetProcessText(bool withReason) const;
    // "Stopped", "Starting", ... "Unknown"; empty outside the enumeration.
    QString GetServiceStatusText() const;

private:
    struct Fields {
        int serviceStatus = ssUnknown;
        int runRequest = rcStart;
        QDateTime created;
        QDateTime lastPhonebookChange;
        QDateTime lastInboxChange;
        QDateTime lastOutboxChange;
        QDateTime lastStatusReportChange;
    };

    Fields Snapshot() const;
    QString StoppedReasonText() const;

    template <class T>
    T Read(T Fields::*field) const
    {
        std::lock_guard lock(m_lock);
        return m_fields.*field;
    }
    template <class T>
    void Write(T Fields::*field, const T &value)
    {
        std::lock_guard lock(m_lock);
        m_fields.*field = value;
    }

    // Guards m_fields, and m_settings while Assign writes or reads it.
    mutable std::mutex m_lock;
    Fields m_fields;
    std::unique_ptr<TVGSMDeviceStatus> m_deviceStatus;
    std::unique_ptr<TVSMSServiceSettings> m_settings;
};

// Owning list of statuses: a snapshot's devices, the modem search's finds.
class TVItemList_SMSServiceStatus : public TVTypedItemList<TVSMSServiceStatus> {
public:
    // Removes and frees the item; any index outside the list does nothing.
    void Delete(int index) override;
    // Appends a copy of every status of other, in order.
    void CopyFrom(const TVItemList_SMSServiceStatus &other);
};

// Appends a new copy of status to the list; the caller keeps status.
void AddServiceStatusCopy(TVItemList_SMSServiceStatus &list, const TVSMSServiceStatus &status);
