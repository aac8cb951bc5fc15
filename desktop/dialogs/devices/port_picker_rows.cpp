/*
 * Builds the rows of the port and modem picker and picks the device whose serial settings suit a
 * chosen port. Build appends one status per port after any rows already in the list, then merges
 * in the configured devices' codes and identities, then the found modems' identities, matching by
 * exact port name. PortSettingsSource looks at configured devices before found modems.
 */
#include "desktop/dialogs/devices/port_picker_rows.h"

#include "core/status/enginestates.h"

#include <QCoreApplication>

namespace {

// Three dots is the last step; the step after it returns to no dot.
constexpr int kMostDots = 3;

QString portOf(const TVSMSServiceStatus &status) { return status.GetSettings().GetCommPortSettings().GetPortName(); }

// The modem identity a picker row shows.
void takeIdentity(TVSMSServiceStatus &row, const TVSMSServiceStatus &from)
{
    const TVGSMDeviceStatus &source = from.GetDeviceStatus();
    TVGSMDeviceStatus &target = row.GetDeviceStatus();
    target.SetDeviceName(source.GetDeviceName());
    target.SetDeviceManufacturer(source.GetDeviceManufacturer());
    target.SetIMEI(source.GetIMEI());
    target.SetOperatorName(source.GetOperatorName());
    target.SetNetworkStatus(source.GetNetworkStatus());
}

} // namespace

QString TVPortPickerRows::SearchText()
{
    return QCoreApplication::translate("TFormComboBox", "Search Supported GSM Device Connected to PC");
}

QString TVPortPickerRows::NextSearchText(const QString &current)
{
    const QString base = SearchText();
    for (int dots = 0; dots < kMostDots; ++dots) {
        // Example: base + "." matches at dots 1 and gives base + "..". Base + "..." matches no
        // dots below 3 and falls through to plain base.
        if (current == base + QString(dots, u'.'))
            return base + QString(dots + 1, u'.');
    }
    return base;
}

void TVPortPickerRows::Build(const QStringList &ports, const TVItemList_SMSServiceStatus &configured,
                             const TVItemList_SMSServiceStatus &found, TVItemList_SMSServiceStatus &rows)
{
    // rowOf searches only the rows this call added, so rows already in the list before the call
    // are never matched.
    const int first = rows.GetCount();
    for (const QString &port : ports) {
        auto row = std::make_unique<TVSMSServiceStatus>();
        row->SetID(port);
        row->GetSettings().GetCommPortSettings().SetPortName(port);
        rows.Add(std::move(row));
    }
    const auto rowOf = [&](const QString &port) -> TVSMSServiceStatus * {
        // Returns the first row with that port, so when a port name repeats in ports, only its
        // first row gets codes and identities.
        for (int i = first; i < rows.GetCount(); ++i) {
            if (portOf(*rows.GetItem(i)) == port)
                return rows.GetItem(i);
        }
        return nullptr;
    };
    for (int i = 0; i < configured.GetCount(); ++i) {
        const TVSMSServiceStatus &device = *configured.GetItem(i);
        TVSMSServiceStatus *row = rowOf(portOf(device));
        if (!row)
            continue;
        TVSMSServiceSettings &settings = row->GetSettings();
        const QString codes = settings.GetDeviceCode();
        // Example: a row already holding "A" and a device coded "B" becomes "A,B".
        settings.SetDeviceCode(codes.isEmpty() ? device.GetSettings().GetDeviceCode()
                                               : codes + u',' + device.GetSettings().GetDeviceCode());
        takeIdentity(*row, device);
    }
    for (int i = 0; i < found.GetCount(); ++i) {
        const TVSMSServiceStatus &modem = *found.GetItem(i);
        if (TVSMSServiceStatus *row = rowOf(portOf(modem)))
            takeIdentity(*row, modem);
    }
}

const TVSMSServiceStatus *TVPortPickerRows::PortSettingsSource(const QString &port,
                                                               const TVItemList_SMSServiceStatus &configured,
                                                               const TVItemList_SMSServiceStatus &found)
{
    // Configured devices are searched first; a found modem is used only when no configured device
    // on the port is started.
    for (const TVItemList_SMSServiceStatus *list : {&configured, &found}) {
        const TVSMSServiceStatus *match = nullptr;
        for (int i = 0; i < list->GetCount(); ++i) {
            const TVSMSServiceStatus &device = *list->GetItem(i);
            // The loop does not stop at a match, so the last started device in list order wins.
            if (portOf(device) == port && device.GetServiceStatus() == ssStarted)
                match = &device;
        }
        if (match)
            return match;
    }
    return nullptr;
}
