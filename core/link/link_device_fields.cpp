/*
 * Keeps one table of device-status fields, each with a wire key, a value form, a getter and an
 * optional setter, and builds both directions of the link's device part from it. Write walks the
 * table in order, reads each value through its getter and encodes it by its form. Read finds the
 * row by key through a hash built once from the same table, parses the text by the row's form and
 * hands the result to the setter. All exposes each key, its form and whether it is sent only,
 * without the accessors.
 */
#include "core/link/link_device_fields.h"

#include "core/link/link_text.h"
#include "core/status/smsservicestatus.h"
#include "core/util.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>

namespace {

using Form = TVLinkDeviceFields::Form;
using Status = TVSMSServiceStatus;

// One row of the table: a getter that boxes a status value in a QVariant, and a setter that
// unboxes it with toString, toInt or toDateTime to match the form. Write calls every getter, so
// none may be null.
struct Entry {
    const char *key;
    Form form;
    QVariant (*get)(const Status &);
    // Null: sent only.
    void (*set)(Status &, const QVariant &);
};

// The link's device fields in the order they are sent.
const QList<Entry> &Entries()
{
    // A function-local static is built once, with thread-safe initialization, and is never changed
    // afterwards, which is what lets ByKey keep pointers into it. A row's position here fixes
    // where its field appears in Write's output.
    static const QList<Entry> entries = {
        {"DEVICECODE", Form::Quoted, [](const Status &s) -> QVariant { return s.GetSettings().GetDeviceCode(); },
         [](Status &s, const QVariant &v) { s.GetSettings().SetDeviceCode(v.toString()); }},
        {"PORTNAME", Form::Quoted,
         [](const Status &s) -> QVariant { return s.GetSettings().GetCommPortSettings().GetPortName(); },
         [](Status &s, const QVariant &v) { s.GetSettings().GetCommPortSettings().SetPortName(v.toString()); }},
        {"SERVICESTATUS", Form::Number, [](const Status &s) -> QVariant { return s.GetServiceStatus(); },
         [](Status &s, const QVariant &v) { s.SetServiceStatus(v.toInt()); }},
        {"NETWORKSTATUS", Form::Number, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetNetworkStatus(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetNetworkStatus(v.toInt()); }},
        {"OPERATORNAME", Form::Quoted, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetOperatorName(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetOperatorName(v.toString()); }},
        {"SIGNALSTRENGTH", Form::Number,
         [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetSignalStrength(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetSignalStrength(v.toInt()); }},
        {"POWERSOURCETYPE", Form::Number,
         [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetPowerSourceType(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetPowerSourceType(v.toInt()); }},
        {"BATTERYCHARGELEVEL", Form::Number,
         [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetBatteryChargeLevel(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetBatteryChargeLevel(v.toInt()); }},
        {"IMEI", Form::Raw, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetIMEI(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetIMEI(v.toString()); }},
        {"IMSI", Form::Raw, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetIMSI(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetIMSI(v.toString()); }},
        {"DEVICENAME", Form::Raw, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetDeviceName(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetDeviceName(v.toString()); }},
        {"DEVICEMANUFACTURER", Form::Raw,
         [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetDeviceManufacturer(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetDeviceManufacturer(v.toString()); }},
        {"DEVICECSCA", Form::Raw, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetDeviceCSCA(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetDeviceCSCA(v.toString()); }},
        {"DEVICECMGFPDU", Form::Number, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetDeviceCMGFPDU(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetDeviceCMGFPDU(v.toInt()); }},
        {"DEVICECMGLPDU", Form::Number, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetDeviceCMGLPDU(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetDeviceCMGLPDU(v.toInt()); }},
        {"DEVICECDS", Form::Number, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetDeviceCDS(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetDeviceCDS(v.toInt()); }},
        {"DEVICECMTI", Form::Number, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetDeviceCMTI(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetDeviceCMTI(v.toInt()); }},
        {"ISHANDSHAKED", Form::Number,
         [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetHandshakeState(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetHandshakeState(v.toInt()); }},
        {"LASTINBOXCHANGE", Form::DayNumber, [](const Status &s) -> QVariant { return s.GetLastInboxChange(); },
         [](Status &s, const QVariant &v) { s.SetLastInboxChange(v.toDateTime()); }},
        {"LASTOUTBOXCHANGE", Form::DayNumber, [](const Status &s) -> QVariant { return s.GetLastOutboxChange(); },
         [](Status &s, const QVariant &v) { s.SetLastOutboxChange(v.toDateTime()); }},
        {"LASTPHONEBOOKCHANGE", Form::DayNumber, [](const Status &s) -> QVariant { return s.GetLastPhonebookChange(); },
         [](Status &s, const QVariant &v) { s.SetLastPhonebookChange(v.toDateTime()); }},
        {"LASTSTATUSREPORTCHANGE", Form::DayNumber,
         [](const Status &s) -> QVariant { return s.GetLastStatusReportChange(); },
         [](Status &s, const QVariant &v) { s.SetLastStatusReportChange(v.toDateTime()); }},
        {"LASTCMEERROR", Form::Number, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetLastCMEError(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetLastCMEError(v.toInt()); }},
        {"LASTCMSERROR", Form::Number, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetLastCMSError(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetLastCMSError(v.toInt()); }},
        {"LASTERRORCODE", Form::Number, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetEventCode(); },
         nullptr},
        {"DEVICEPROCESS", Form::Number, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetDeviceProcess(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetDeviceProcess(v.toInt()); }},
        // Later than the fields above: a window of an older version passes
        // it over.
        {"SMSMEMORYLIST", Form::Quoted, [](const Status &s) -> QVariant { return s.GetDeviceStatus().GetSMSMemoryList(); },
         [](Status &s, const QVariant &v) { s.GetDeviceStatus().SetSMSMemoryList(v.toString()); }},
    };
    return entries;
}

// Lets Read find a row by key without scanning the list. The stored pointers stay valid because
// the table is never changed after it is built; with a duplicate key, insert would keep only the
// later row.
const QHash<QByteArray, const Entry *> &ByKey()
{
    static const QHash<QByteArray, const Entry *> byKey = [] {
        QHash<QByteArray, const Entry *> map;
        for (const Entry &entry : Entries())
            map.insert(QByteArray(entry.key), &entry);
        return map;
    }();
    return byKey;
}

// Turns one getter result into wire text by the row's form; a Number value that toInt cannot
// convert is sent as 0.
QByteArray Encode(const Entry &entry, const QVariant &value)
{
    switch (entry.form) {
    case Form::Quoted:
        return TVLinkText::QuoteInBlock(value.toString().toUtf8());
    case Form::Raw:
        return TVLinkText::Raw(value.toString().toUtf8());
    case Form::Number:
        return QByteArray::number(value.toInt());
    // An invalid date-time is sent as 0, the form's mark for never; a valid one becomes a day
    // number printed by TVUtil::FloatToText.
    case Form::DayNumber: {
        const QDateTime moment = value.toDateTime();
        return TVUtil::FloatToText(moment.isValid() ? TVUtil::DateTimeToDayNumber(moment) : 0.0).toUtf8();
    }
    }
    // Reached only for a form outside the enum, since every case returns.
    return {};
}

} // namespace

// Copies each row's key and form in table order and marks rows without a setter as sent only;
// built once, so the returned reference stays valid.
const QList<TVLinkDeviceFields::Field> &TVLinkDeviceFields::All()
{
    static const QList<Field> fields = [] {
        QList<Field> list;
        for (const Entry &entry : Entries())
            list.append({entry.key, entry.form, entry.set == nullptr});
        return list;
    }();
    return fields;
}

// Each field is the key, "=" and its encoded value, with ";" only between fields: two rows give
// DEVICECODE='GSM1';PORTNAME='COM3'. Sent-only rows are written too.
QByteArray TVLinkDeviceFields::Write(const TVSMSServiceStatus &status)
{
    QByteArray text;
    for (const Entry &entry : Entries()) {
        if (!text.isEmpty())
            text += ';';
        text += QByteArray(entry.key) + '=' + Encode(entry, entry.get(status));
    }
    return text;
}

bool TVLinkDeviceFields::Read(const QByteArray &key, const QByteArray &value, TVSMSServiceStatus &status)
{
    // An unknown key or a sent-only field is accepted and ignored, so a peer that sends fields
    // this table does not name still reads cleanly.
    const auto found = ByKey().constFind(key);
    if (found == ByKey().constEnd() || !(*found)->set)
        return true;
    const Entry &entry = **found;
    switch (entry.form) {
    case Form::Quoted:
    case Form::Raw:
        // Text forms store the value as it arrives; a value still in quotes would be stored with
        // its quotes.
        entry.set(status, QString::fromUtf8(value));
        return true;
    case Form::Number: {
        bool ok = false;
        // Blanks around the number are trimmed first, so " 42 " sets 42, while "4x" fails, leaves
        // the field as it was and returns false.
        const int number = value.trimmed().toInt(&ok);
        if (ok)
            entry.set(status, number);
        return ok;
    }
    case Form::DayNumber: {
        bool ok = false;
        const double days = value.trimmed().toDouble(&ok);
        if (ok)
            entry.set(status, TVUtil::DayNumberToDateTime(days));
        return ok;
    }
    }
    return true;
}
