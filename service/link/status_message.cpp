#include "service/link/status_message.h"

#include "core/settings/connectionstring.h"
#include "core/util.h"
#include "core/status/corvanemonitor.h"
#include "core/link/link_text.h"

#include <QList>
#include <QPair>

namespace {

using Pairs = QList<QPair<QByteArray, QByteArray>>;

QByteArray number(int value) { return QByteArray::number(value); }

QByteArray quoted(const QString &text) { return TVLinkText::QuoteInBlock(text.toUtf8()); }

QByteArray raw(const QString &text) { return TVLinkText::Raw(text.toUtf8()); }

// A moment as the desktop's day number; never = 0.
QByteArray dayNumber(const QDateTime &moment)
{
    return TVUtil::FloatToText(moment.isValid() ? TVUtil::DateTimeToDayNumber(moment) : 0.0).toUtf8();
}

QByteArray joinPairs(const Pairs &pairs)
{
    QByteArray text;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        if (i > 0)
            text += ';';
        text += pairs[i].first + '=' + pairs[i].second;
    }
    return text;
}

}  // namespace

QByteArray TVLinkStatusMessage::ServerPart(const QString &snapshotId, int engineState, const QString &connectionString,
                                           const QString &problem)
{
    QByteArray part = QByteArrayLiteral("<SERVERSTATUS>GUID=") + raw(snapshotId) + QByteArrayLiteral(";CODE=")
        + number(engineState) + QByteArrayLiteral(";DBCONNECTIONSTRING=")
        + TVLinkText::FormEncode(TVConnectionString::Masked(connectionString).toUtf8()) + ';';
    if (!problem.isEmpty())
        part += QByteArrayLiteral("PROBLEM=") + TVLinkText::FormEncode(problem.toUtf8()) + ';';
    return part + QByteArrayLiteral("</SERVERSTATUS>");
}

QByteArray TVLinkStatusMessage::DeviceBlock(const TVSMSServiceStatus &status)
{
    const TVGSMDeviceStatus &device = status.GetDeviceStatus();
    const TVSMSServiceSettings &settings = status.GetSettings();
    const Pairs pairs = {
        {"DEVICECODE", quoted(settings.GetDeviceCode())},
        {"PORTNAME", quoted(settings.GetCommPortSettings().GetPortName())},
        {"SERVICESTATUS", number(status.GetServiceStatus())},
        {"NETWORKSTATUS", number(device.GetNetworkStatus())},
        {"OPERATORNAME", quoted(device.GetOperatorName())},
        {"SIGNALSTRENGTH", number(device.GetSignalStrength())},
        {"POWERSOURCETYPE", number(device.GetPowerSourceType())},
        {"BATTERYCHARGELEVEL", number(device.GetBatteryChargeLevel())},
        {"IMEI", raw(device.GetIMEI())},
        {"IMSI", raw(device.GetIMSI())},
        {"DEVICENAME", raw(device.GetDeviceDisplayName())},
        {"DEVICEMANUFACTURER", raw(device.GetDeviceManufacturer())},
        {"DEVICECSCA", raw(device.GetDeviceCSCA())},
        {"DEVICECMGFPDU", number(device.GetDeviceCMGFPDU())},
        {"DEVICECMGLPDU", number(device.GetDeviceCMGLPDU())},
        {"DEVICECDS", number(device.GetDeviceCDS())},
        {"DEVICECMTI", number(device.GetDeviceCMTI())},
        {"ISHANDSHAKED", number(device.GetHandshakeState())},
        {"LASTINBOXCHANGE", dayNumber(status.GetLastInboxChange())},
        {"LASTOUTBOXCHANGE", dayNumber(status.GetLastOutboxChange())},
        {"LASTPHONEBOOKCHANGE", dayNumber(status.GetLastPhonebookChange())},
        {"LASTSTATUSREPORTCHANGE", dayNumber(status.GetLastStatusReportChange())},
        {"LASTCMEERROR", number(device.GetLastCMEError())},
        {"LASTCMSERROR", number(device.GetLastCMSError())},
        {"LASTERRORCODE", number(device.GetEventCode())},
        {"DEVICEPROCESS", number(device.GetDeviceProcess())},
    };
    return QByteArrayLiteral("<DEVICE>") + joinPairs(pairs) + QByteArrayLiteral("</DEVICE>");
}

QByteArray TVLinkStatusMessage::Build(const TVCorvaneMonitor &snapshot)
{
    QByteArray text = QByteArrayLiteral("<SMSSTB>")
        + ServerPart(snapshot.GetID(), snapshot.GetServerState(), snapshot.GetDBConnectionString(),
                     snapshot.GetProblem());
    const TVItemList_SMSServiceStatus &statuses = snapshot.GetServiceStatusList();
    for (int i = 0; i < statuses.GetCount(); ++i) {
        if (const TVSMSServiceStatus *status = statuses.GetItem(i))
            text += DeviceBlock(*status);
    }
    return text + QByteArrayLiteral("</SMSSTB>");
}
