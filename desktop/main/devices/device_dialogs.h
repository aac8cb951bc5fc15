#pragma once

#include <QString>

class TVItemList_SMSServiceStatus;
class TVSMSServiceStatus;

// What the device page asks of the device settings dialog (FormMode
// EditDevice and AddDevice) beyond TForm0: the dialog derives from this
// too, and the page casts to it.
class TVDeviceSettingsDialog {
public:
    virtual ~TVDeviceSettingsDialog() = default;
    // The devices the engine reports, so that a port in use is not offered.
    virtual void SetConfiguredDevices(const TVItemList_SMSServiceStatus &devices) = 0;
    // The modems the last search found, kept by the page between dialogs.
    virtual void SetFoundDevices(const TVItemList_SMSServiceStatus &devices) = 0;
    // True when a modem search finished in the dialog.
    virtual bool IsSearchDone() const = 0;
    // Appends copies of what the search found.
    virtual void GetFoundDevices(TVItemList_SMSServiceStatus &devices) const = 0;
};

// What the device page and the event pump ask of the device information
// window (DesktopWindow::DeviceInfo): it follows one device live.
class TVDeviceInfoWindow {
public:
    virtual ~TVDeviceInfoWindow() = default;
    // Remembers the device, shows its code as the caption and shows the
    // window, centred over its owner, without blocking.
    virtual void ShowForDevice(const QString &deviceCode) = 0;
    // The device it follows; empty before the first ShowForDevice.
    virtual QString GetDeviceCode() const = 0;
    // The device's latest status.
    virtual void SetDeviceStatus(const TVSMSServiceStatus &status) = 0;
};
