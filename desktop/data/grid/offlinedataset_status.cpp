/*
 * Shows one row per device status (TVSMSServiceStatus), keyed by DEVICECODE, with nineteen fields
 * of device, port and network details. WriteRow flattens a status, its settings and its device
 * status into a row, turning codes into display text such as the handshake result. ReadRow and
 * ReadForeignRow recover only the device code, which is all KeyFilter needs. SyncWithStatusList
 * merges a fresh status list into the rows by DEVICEGUID, rewriting rows in place, removing gone
 * devices and adding new ones.
 */
#include "desktop/data/grid/offlinedataset_status.h"

#include "desktop/data/grid/model_fields.h"
#include "core/status/smsservicestatus.h"

namespace {

TVMemoryFields StatusFields()
{
    // Text fields default to 60 characters; only DEVICEPROCESSNAME asks for 1024. Integers take
    // size 0.
    const auto text = [](const char *name, int size = 60) {
        return TVMemoryField{QString::fromLatin1(name), TVFieldKind::Text, size};
    };
    const auto integer = [](const char *name) { return TVMemoryField{QString::fromLatin1(name), TVFieldKind::Integer, 0}; };
    return {text("DEVICECODE"),
            text("DEVICEGUID"),
            text("PORTNAME"),
            integer("SERVICESTATUS"),
            text("SERVICESTATUSNAME"),
            integer("BATTERYCHARGELEVEL"),
            text("BATTERYCHARGELEVELDISPLAY"),
            text("IMEI"),
            text("IMSI"),
            integer("POWERSOURCETYPE"),
            text("POWERSOURCETYPENAME"),
            integer("SIGNALSTRENGTH"),
            text("SIGNALSTRENGTHDISPLAY"),
            text("OPERATORNAME"),
            integer("DEVICEPROCESS"),
            text("DEVICEPROCESSNAME", 1024),
            text("DEVICENAME"),
            text("HANDSHAKERESULT"),
            text("CSCA")};
}

} // namespace

TGOfflineADODataSet_SMSServiceStatus::TGOfflineADODataSet_SMSServiceStatus(QObject *parent)
    : TGOfflineADODataSet(StatusFields(), QStringLiteral("DEVICECODE"), parent)
{
}

QString TGOfflineADODataSet_SMSServiceStatus::HandshakeResultText(int handshakeState)
{
    // Any value outside 1 to 9, including 0 and negatives, gives the default text.
    switch (handshakeState) {
    case 1:
        return QStringLiteral("In progress.");
    case 2:
        return QStringLiteral("Device is not responding.");
    case 3:
        return QStringLiteral("Supported device.");
    case 4:
        return QStringLiteral("SIM PIN/PUK Locked.");
    case 5:
        return QStringLiteral("CME Error.");
    case 6:
        return QStringLiteral("Device not supported send/receive SMS.");
    case 7:
        return QStringLiteral("Device only support send SMS.");
    case 8:
        return QStringLiteral("Device only support receive SMS.");
    case 9:
        return QStringLiteral("Port could not be opened.");
    default:
        return QStringLiteral("Port not opened.");
    }
}

std::unique_ptr<TVBase> TGOfflineADODataSet_SMSServiceStatus::NewItem() const
{
    return std::make_unique<TVSMSServiceStatus>();
}

bool TGOfflineADODataSet_SMSServiceStatus::ValidateItem(const TVBase &, QStringList &) const
{
    // Every status is accepted, whatever its type.
    return true;
}

TVRowFilter TGOfflineADODataSet_SMSServiceStatus::KeyFilter(const TVBase &item) const
{
    // The status's id is compared with DEVICECODE. ReadForeignRow sets both to the same code, so a
    // status read from a foreign row finds its row.
    return TVRowFilter::Equals(QStringLiteral("DEVICECODE"), item.GetID());
}

bool TGOfflineADODataSet_SMSServiceStatus::ReadRow(int row, TVBase &item) const
{
    auto *status = dynamic_cast<TVSMSServiceStatus *>(&item);
    if (!status)
        return false;
    const QVariant code = GetDataSet()->Value(row, QStringLiteral("DEVICECODE"));
    // A null code leaves the settings' device code unchanged, and no other field is read back.
    if (!IsNullValue(code))
        status->GetSettings().SetDeviceCode(code.toString());
    return true;
}

bool TGOfflineADODataSet_SMSServiceStatus::ReadForeignRow(const QAbstractItemModel &source, int row, TVBase &item) const
{
    auto *status = dynamic_cast<TVSMSServiceStatus *>(&item);
    const QVariant code = FieldValue(source, row, QStringLiteral("DEVICECODE"));
    // A wrong item type and a null code both refuse the row.
    if (!status || IsNullValue(code))
        return false;
    status->SetID(code.toString());
    status->GetSettings().SetDeviceCode(code.toString());
    return true;
}

bool TGOfflineADODataSet_SMSServiceStatus::WriteRow(TVMemoryRow &row, const TVBase &item) const
{
    const auto *status = dynamic_cast<const TVSMSServiceStatus *>(&item);
    if (!status)
        return false;
    const TVGSMDeviceStatus &device = status->GetDeviceStatus();
    const TVSMSServiceSettings &settings = status->GetSettings();
    // DEVICEGUID is the settings' id, which SyncWithStatusList matches against the ids in the
    // list.
    row.Set(QStringLiteral("DEVICECODE"), settings.GetDeviceCode());
    row.Set(QStringLiteral("DEVICEGUID"), settings.GetID());
    row.Set(QStringLiteral("PORTNAME"), settings.GetCommPortSettings().GetPortName());
    row.Set(QStringLiteral("SERVICESTATUS"), status->GetServiceStatus());
    row.Set(QStringLiteral("SERVICESTATUSNAME"), status->GetServiceStatusText());
    row.Set(QStringLiteral("BATTERYCHARGELEVEL"), device.GetBatteryChargeLevel());
    row.Set(QStringLiteral("BATTERYCHARGELEVELDISPLAY"), device.GetBatteryText());
    row.Set(QStringLiteral("IMEI"), device.GetIMEI());
    row.Set(QStringLiteral("IMSI"), device.GetIMSI());
    row.Set(QStringLiteral("POWERSOURCETYPE"), device.GetPowerSourceType());
    row.Set(QStringLiteral("POWERSOURCETYPENAME"), QStringLiteral(""));
    row.Set(QStringLiteral("SIGNALSTRENGTH"), device.GetSignalStrength());
    row.Set(QStringLiteral("SIGNALSTRENGTHDISPLAY"), device.GetSignalText());
    row.Set(QStringLiteral("OPERATORNAME"), status->GetNetworkText());
    row.Set(QStringLiteral("DEVICEPROCESS"), status->GetDeviceProcess());
    row.Set(QStringLiteral("DEVICEPROCESSNAME"), status->GetProcessText(true));
    row.Set(QStringLiteral("DEVICENAME"), device.GetDeviceDisplayName());
    // The handshake state is stored only as its text.
    row.Set(QStringLiteral("HANDSHAKERESULT"), HandshakeResultText(device.GetHandshakeState()));
    row.Set(QStringLiteral("CSCA"), device.GetDeviceCSCA());
    return true;
}

void TGOfflineADODataSet_SMSServiceStatus::SyncWithStatusList(const TVItemList_SMSServiceStatus &list)
{
    // The list is copied so that matched entries can be deleted without touching the caller's
    // list.
    TVItemList_SMSServiceStatus copies;
    copies.CopyFrom(list);
    TVMemoryTable &table = *GetDataSet();
    int row = 0;
    while (row < table.RowCount()) {
        // Example: rows with guids A, B, C and a list of B, D. Row A is removed and B moves up to
        // row 0. B's row is rewritten and B leaves the copies. C is removed. D is left over and
        // added as a new row.
        const int match = copies.IndexOfID(table.Value(row, QStringLiteral("DEVICEGUID")).toString());
        if (match < 0) {
            table.RemoveRow(row); // the next row moves up into this place
            continue;
        }
        // The existing row is read, rewritten and set back, so the device keeps its position.
        TVMemoryRow values = table.Row(row);
        WriteRow(values, *copies.GetItem(match));
        table.SetRow(row, values);
        // After each match is deleted, copies holds only devices that have no row.
        copies.Delete(match);
        ++row;
    }
    // Every status still in copies has no row yet.
    for (int i = 0; i < copies.GetCount(); ++i)
        AddUniqueItem(*copies.GetItem(i));
}
