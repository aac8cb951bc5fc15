#pragma once

#include "core/base.h"
#include "core/itemlist.h"

#include <QDateTime>
#include <QString>

// What a travelling object is; the receiver of a mailbox dispatches on it.
// The same number may name two classes when they travel in opposite
// directions (a received PDU and a decoded inbox message are both 0).
enum GSMObjectKind : int {
    gokNotTravelling = -1,    // outbox message objects, never posted
    gokReceivedSMS = 0,       // TVReceivedPDU_SMSInbox (device -> engine), TGSMSInbox (engine -> event tasks)
    gokSendCommand = 1,       // TVGSMCommand_SendSMSOutboxRecipient
    gokSentPart = 2,          // TVSentPart, one part of a long message the network accepted
    gokDeleteCommand = 3,     // TVGSMCommand_DeleteSmsOnMemory
    gokLogATCommand = 4,      // TVGSMServerLogATCommand, one AT trace line
    gokLogEvent = 5,          // TVGSMServerLogEvent, one log-file event
    gokReserved7 = 7,         // named by the engine's dispatcher, never produced
    gokReserved8 = 8,         // named by the engine's dispatcher, never produced
    gokMonitor = 9,           // TVCorvaneMonitor, the engine's status snapshot
    gokRemoteControl = 10,    // TVGSMCommand_GSMServiceRemoteControl, start or stop a device
    gokLogEventDB = 11,       // TVGSMServerLogEventDB, a database-change notice
};

// Base of everything that threads hand to each other through a mailbox, and
// of the message model. Carries what the receiver needs to route the object:
// its kind, the device it concerns and when it was made.
class TVGSMObject : public TVBase {
public:
    TVGSMObject();
    TVGSMObject(const TVGSMObject &) = delete;
    TVGSMObject &operator=(const TVGSMObject &) = delete;
    ~TVGSMObject() override = default;

    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }

    // ASCII device code of the concerned modem.
    virtual QString GetDeviceCode() const { return m_deviceCode; }
    virtual void SetDeviceCode(const QString &code) { m_deviceCode = code; }

    // COM port of the device, or a thread name for engine events.
    const QString &GetPortName() const { return m_portName; }
    void SetPortName(const QString &name) { m_portName = name; }

    // Local time; a null QDateTime means "never". The received message keeps
    // its stamp null, so subclasses may refuse it by overriding the setter.
    virtual void SetTimeStamp(const QDateTime &stamp) { m_timeStamp = stamp; }
    virtual QDateTime GetTimeStamp() const { return m_timeStamp; }

protected:
    // For subclasses whose SetTimeStamp ignores the value: a base constructor
    // cannot reach the override, so they drop the construction stamp here.
    void ClearTimeStamp() { m_timeStamp = QDateTime(); }

private:
    int m_kind = gokNotTravelling;
    QString m_deviceCode;
    QString m_portName;
    QDateTime m_timeStamp;
};

using TVItemList_GSMObject = TVTypedItemList<TVGSMObject>;
