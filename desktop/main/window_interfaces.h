#pragma once

// What the main window calls on windows of the dialogs library beyond
// TForm0/QWidget. The windows derive from these as well; the main window
// creates them through the dialog registry and casts:
//   auto window = registry.CreateWindow(DesktopWindow::DeviceInfo, this, &context);
//   auto *info = dynamic_cast<TVDeviceInfoWindow *>(window.get());
// Main thread only.

#include <QString>

class TVItemList_SMSServiceStatus;
class TVProgramSettings_Vantrel20;
class TVSMSServiceStatus;

// The about window (DesktopWindow::About).
class TVAboutWindow {
public:
    virtual ~TVAboutWindow() = default;
    // Shows the product title and version of the settings, window-modal over
    // its owner; returns at once (the window closes itself on OK).
    virtual void ShowAbout(const TVProgramSettings_Vantrel20 &settings) = 0;
};

// The information window of one device (DesktopWindow::DeviceInfo). The
// event pump hands it every status snapshot whose device code equals
// GetDeviceCode().
class TVDeviceInfoWindow {
public:
    virtual ~TVDeviceInfoWindow() = default;
    // Remembers the code, captions the window with it and shows it centred
    // over its owner, without blocking.
    virtual void ShowForDevice(const QString &deviceCode) = 0;
    // The device shown; empty before the first ShowForDevice.
    virtual QString GetDeviceCode() const = 0;
    virtual void SetDeviceStatus(const TVSMSServiceStatus &status) = 0;
};

// The device settings dialog (FormMode::AddDevice, FormMode::EditDevice),
// beside TForm0: before it is shown it takes the live statuses of the
// configured devices and the cached finds of the last modem search; after it
// closed, a search that ended in it replaces that cache.
class TVDeviceSettingsForm {
public:
    virtual ~TVDeviceSettingsForm() = default;
    // Copies the statuses; the caller keeps its lists.
    virtual void SetConfiguredDevices(const TVItemList_SMSServiceStatus &devices) = 0;
    virtual void SetFoundDevices(const TVItemList_SMSServiceStatus &devices) = 0;
    // A search ended in the dialog and its finds were taken over.
    virtual bool IsSearchDone() const = 0;
    // Appends copies of the finds of the last search.
    virtual void GetFoundDevices(TVItemList_SMSServiceStatus &devices) const = 0;
};
