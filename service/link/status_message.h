#pragma once

#include <QByteArray>
#include <QString>

class TVCorvaneMonitor;
class TVSMSServiceStatus;

// The status message a logged-in client receives:
//   <SMSSTB><SERVERSTATUS>GUID=...;CODE=1;DBCONNECTIONSTRING=...;</SERVERSTATUS>
//          <DEVICE>DEVICECODE='GSM1';PORTNAME='/dev/ttyUSB0';...;DEVICEPROCESS=0</DEVICE>...</SMSSTB>
// (without the line break). The connection string is sent with its password
// masked: the link is unencrypted and every logged-in client reads it.
// While something keeps the engine from its work, the server part ends with
// PROBLEM=<form-encoded text>; (a client of an older version ignores it).
class TVLinkStatusMessage {
public:
    static QByteArray Build(const TVCorvaneMonitor &snapshot);
    static QByteArray ServerPart(const QString &snapshotId, int engineState, const QString &connectionString,
                                 const QString &problem = QString());
    static QByteArray DeviceBlock(const TVSMSServiceStatus &status);
};
