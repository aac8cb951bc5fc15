#include "desktop/main/link/link_status_parser.h"

#include "core/util.h"
#include "core/status/corvanemonitor.h"
#include "core/link/link_text.h"

#include <QDateTime>
#include <QHash>

#include <functional>

namespace {

struct Field {
    QByteArray key;
    QByteArray value;  // unquoted
    QByteArray raw;    // as received, for reports
};

QList<Field> splitFields(const QByteArray &content)
{
    QList<Field> fields;
    for (const QByteArray &field : TVLinkText::SplitFields(content)) {
        if (field.trimmed().isEmpty())
            continue;  // the server part ends with ";"
        fields.append({TVLinkText::FieldKey(field).trimmed(), TVLinkText::Unquote(TVLinkText::FieldValue(field)),
                       field});
    }
    return fields;
}

std::optional<int> toInt(const QByteArray &value)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// A day number with "." as the decimal point; 0 means never.
std::optional<QDateTime> toDateTime(const QByteArray &value)
{
    bool ok = false;
    const double days = value.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return TVUtil::DayNumberToDateTime(days);
}

QString text(const QByteArray &value) { return QString::fromUtf8(value); }

using IntSetter = std::function<void(TVSMSServiceStatus &, int)>;
using TextSetter = std::function<void(TVSMSServiceStatus &, const QString &)>;
using TimeSetter = std::function<void(TVSMSServiceStatus &, const QDateTime &)>;

const QHash<QByteArray, TextSetter> &textFields()
{
    static const QHash<QByteArray, TextSetter> fields = {
        {"DEVICECODE", [](TVSMSServiceStatus &s, const QString &v) { s.GetSettings().SetDeviceCode(v); }},
        {"PORTNAME", [](TVSMSServiceStatus &s, const QString &v) { s.GetSettings().GetCommPortSettings().SetPortName(v); }},
        {"OPERATORNAME", [](TVSMSServiceStatus &s, const QString &v) { s.GetDeviceStatus().SetOperatorName(v); }},
        {"IMEI", [](TVSMSServiceStatus &s, const QString &v) { s.GetDeviceStatus().SetIMEI(v); }},
        {"IMSI", [](TVSMSServiceStatus &s, const QString &v) { s.GetDeviceStatus().SetIMSI(v); }},
        {"DEVICENAME", [](TVSMSServiceStatus &s, const QString &v) { s.GetDeviceStatus().SetDeviceName(v); }},
        {"DEVICEMANUFACTURER",
         [](TVSMSServiceStatus &s, const QString &v) { s.GetDeviceStatus().SetDeviceManufacturer(v); }},
        {"DEVICECSCA", [](TVSMSServiceStatus &s, const QString &v) { s.GetDeviceStatus().SetDeviceCSCA(v); }},
    };
    return fields;
}

const QHash<QByteArray, IntSetter> &numberFields()
{
    static const QHash<QByteArray, IntSetter> fields = {
        {"SERVICESTATUS", [](TVSMSServiceStatus &s, int v) { s.SetServiceStatus(v); }},
        {"NETWORKSTATUS", [](TVSMSServiceStatus &s, int v) { s.GetDeviceStatus().SetNetworkStatus(v); }},
        {"SIGNALSTRENGTH", [](TVSMSServiceStatus &s, int v) { s.GetDeviceStatus().SetSignalStrength(v); }},
        {"BATTERYCHARGELEVEL", [](TVSMSServiceStatus &s, int v) { s.GetDeviceStatus().SetBatteryChargeLevel(v); }},
        {"POWERSOURCETYPE", [](TVSMSServiceStatus &s, int v) { s.GetDeviceStatus().SetPowerSourceType(v); }},
        {"DEVICEPROCESS", [](TVSMSServiceStatus &s, int v) { s.GetDeviceStatus().SetDeviceProcess(v); }},
        {"DEVICECMGFPDU", [](TVSMSServiceStatus &s, int v) { s.GetDeviceStatus().SetDeviceCMGFPDU(v); }},
        {"DEVICECMGLPDU", [](TVSMSServiceStatus &s, int v) { s.GetDeviceStatus().SetDeviceCMGLPDU(v); }},
        {"DEVICECDS", [](TVSMSServiceStatus &s, int v) { s.GetDeviceStatus().SetDeviceCDS(v); }},
        {"DEVICECMTI", [](TVSMSServiceStatus &s, int v) { s.GetDeviceStatus().SetDeviceCMTI(v); }},
        {"ISHANDSHAKED", [](TVSMSServiceStatus &s, int v) { s.GetDeviceStatus().SetHandshakeState(v); }},
        {"LASTCMEERROR", [](TVSMSServiceStatus &s, int v) { s.GetDeviceStatus().SetLastCMEError(v); }},
        {"LASTCMSERROR", [](TVSMSServiceStatus &s, int v) { s.GetDeviceStatus().SetLastCMSError(v); }},
    };
    return fields;
}

const QHash<QByteArray, TimeSetter> &timeFields()
{
    static const QHash<QByteArray, TimeSetter> fields = {
        {"LASTINBOXCHANGE", [](TVSMSServiceStatus &s, const QDateTime &v) { s.SetLastInboxChange(v); }},
        {"LASTOUTBOXCHANGE", [](TVSMSServiceStatus &s, const QDateTime &v) { s.SetLastOutboxChange(v); }},
        {"LASTPHONEBOOKCHANGE", [](TVSMSServiceStatus &s, const QDateTime &v) { s.SetLastPhonebookChange(v); }},
        {"LASTSTATUSREPORTCHANGE",
         [](TVSMSServiceStatus &s, const QDateTime &v) { s.SetLastStatusReportChange(v); }},
    };
    return fields;
}

}  // namespace

QByteArrayList TVLinkStatusParser::Parts(const QByteArray &text, const QByteArray &tag)
{
    const QByteArray open = '<' + tag + '>';
    const QByteArray close = "</" + tag + '>';
    QByteArrayList parts;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = text.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype content = start + open.size();
        const qsizetype end = text.indexOf(close, content);
        if (end < 0)
            break;
        parts.append(text.mid(content, end - content));
        from = end + close.size();
    }
    return parts;
}

std::optional<LinkClientState> TVLinkStatusParser::ParseConnectPart(const QByteArray &content)
{
    if (TVLinkText::FieldKey(content).trimmed() != "STATE")
        return std::nullopt;
    const QByteArray value = TVLinkText::Unquote(TVLinkText::FieldValue(content).trimmed()).trimmed();
    if (value == "0")
        return lcLoggedIn;
    if (value == "1")
        return lcPasswordWanted;
    if (value == "2")
        return lcRefused;
    return std::nullopt;
}

void TVLinkStatusParser::ParseServerPart(const QByteArray &content, TVCorvaneMonitor &snapshot,
                                         QByteArrayList &badFields)
{
    for (const Field &field : splitFields(content)) {
        if (field.key == "CODE") {
            // EngineState: only the values the engine has; anything else
            // leaves the snapshot's state as it was.
            const std::optional<int> code = toInt(field.value);
            if (!code)
                badFields.append(field.raw);
            else if (*code >= 0 && *code <= 5)
                snapshot.SetServerState(*code);
        } else if (field.key == "GUID") {
            snapshot.SetID(text(field.value));
        } else if (field.key == "DBCONNECTIONSTRING") {
            snapshot.SetDBConnectionString(text(TVLinkText::FormDecode(field.value)));
            snapshot.SetNamesDatabase(true);
        } else if (field.key == "PROBLEM") {
            snapshot.SetProblem(text(TVLinkText::FormDecode(field.value)));
        }
    }
}

void TVLinkStatusParser::ParseDevicePart(const QByteArray &content, TVSMSServiceStatus &status,
                                         QByteArrayList &badFields)
{
    for (const Field &field : splitFields(content)) {
        if (const auto setter = textFields().constFind(field.key); setter != textFields().constEnd()) {
            (*setter)(status, text(field.value));
        } else if (const auto number = numberFields().constFind(field.key); number != numberFields().constEnd()) {
            // A number that cannot be read is passed over: the field keeps
            // its unknown value and the device stays in the snapshot.
            if (const std::optional<int> value = toInt(field.value))
                (*number)(status, *value);
            else
                badFields.append(field.raw);
        } else if (const auto time = timeFields().constFind(field.key); time != timeFields().constEnd()) {
            if (const std::optional<QDateTime> value = toDateTime(field.value))
                (*time)(status, *value);
            else
                badFields.append(field.raw);
        } else if (field.key == "SERVERCONNECTIONSTRING") {
            status.GetSettings().GetDBConnectionSettings().SetConnectionString(
                text(TVLinkText::FormDecode(field.value)));
        }
        // LASTERRORCODE, LASTERRORMESSAGE and keys of later versions: not shown.
    }
}

TVLinkStatusBlock TVLinkStatusParser::ParseBlock(const QByteArray &content)
{
    TVLinkStatusBlock block;
    block.snapshot = std::make_unique<TVCorvaneMonitor>();
    // Only a server part names the daemon's database; the greeting and the
    // login answer come without one.
    block.snapshot->SetNamesDatabase(false);
    for (const QByteArray &part : Parts(content, "CONNECT")) {
        if (const std::optional<LinkClientState> state = ParseConnectPart(part))
            block.state = state;
    }
    for (const QByteArray &part : Parts(content, "SERVERSTATUS"))
        ParseServerPart(part, *block.snapshot, block.badFields);
    for (const QByteArray &part : Parts(content, "DEVICE")) {
        TVSMSServiceStatus status;
        ParseDevicePart(part, status, block.badFields);
        block.snapshot->AddServiceStatus(status);
    }
    return block;
}
