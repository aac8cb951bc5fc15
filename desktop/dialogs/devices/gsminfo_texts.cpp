/*
 * Turns one SMS service status into the texts of the device information window, without widgets.
 * From always takes the port name, and reads device identity and capability values only for a
 * started service. Capabilities go through CapabilityText, which maps 0 to 2 to translated words.
 */
#include "desktop/dialogs/devices/gsminfo_texts.h"

#include "core/status/enginestates.h"
#include "core/status/smsservicestatus.h"

#include <QCoreApplication>

namespace {

// Translates in the "TFormGSMInfo" context, so these texts share their translations with the
// window class.
QString tr(const char *text) { return QCoreApplication::translate("TFormGSMInfo", text); }

} // namespace

std::optional<QString> TVGSMInfoTexts::CapabilityText(int capability)
{
    switch (capability) {
    case 0:
        return tr("Unknown");
    case 1:
        return tr("Supported");
    case 2:
        return tr("Not supported");
    default:
        return std::nullopt;
    }
}

QStringList TVGSMInfoTexts::Labels()
{
    return {tr("COM Port :"),           tr("Device Name :"),        tr("Device Manufacturer :"),
            tr("IMEI :"),               tr("IMSI :"),               tr("SMS Service Centre :"),
            tr("Send SMS PDU Mode :"),  tr("Load SMS PDU Mode :"),  tr("SMS Delivery Report :"),
            tr("SMS Memory List :")};
}

TVGSMInfoTexts TVGSMInfoTexts::From(const TVSMSServiceStatus &status)
{
    TVGSMInfoTexts texts;
    texts.port = status.GetSettings().GetCommPortSettings().GetPortName();
    if (status.GetServiceStatus() != ssStarted) {
        // Every row, capability rows included, gets "Unknown" here, so no row is nullopt for a
        // service that is not started.
        texts.rows.fill(tr("Unknown"));
        return texts;
    }
    const TVGSMDeviceStatus &device = status.GetDeviceStatus();
    texts.rows[DeviceName] = device.GetDeviceName();
    texts.rows[Manufacturer] = device.GetDeviceManufacturer();
    texts.rows[IMEI] = device.GetIMEI();
    texts.rows[IMSI] = device.GetIMSI();
    texts.rows[ServiceCentre] = device.GetDeviceCSCA();
    // A capability outside 0..2 gives nullopt, so the window keeps whatever that row showed
    // before.
    texts.rows[SendPDUMode] = CapabilityText(device.GetDeviceCMGFPDU());
    texts.rows[LoadPDUMode] = CapabilityText(device.GetDeviceCMGLPDU());
    texts.rows[DeliveryReport] = CapabilityText(device.GetDeviceCDS());
    texts.rows[MemoryList] = device.GetSMSMemoryList();
    return texts;
}
