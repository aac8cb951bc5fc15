#pragma once

// The interfaces between the main window and the dialogs library, both ways.
// TVMainWindowCalls is what a dialog may ask of the main window. The others
// are what the main window calls on windows of the dialogs library beyond
// TForm0/QWidget: the windows derive from these as well; the main window
// creates them through the dialog registry and casts:
//   auto window = registry.CreateWindow(DesktopWindow::DeviceInfo, this, &context);
//   auto *info = dynamic_cast<TVDeviceInfoWindow *>(window.get());
// Main thread only.

#include <QString>
#include <QStringList>

class QWidget;
class TVItemList_SMSServiceStatus;
class TVProgramSettings_Vantrel20;
class TVSearchSMSParam;
class TVSMSServiceStatus;
enum class ExplorerView : int;
enum class FormMode : int;

// What the dialogs ask of the main window, handed out by
// TVCoreProp::GetMainWindow: they never see the concrete window, so a
// dialog needs no header of desktop/main beyond the interfaces.
class TVMainWindowCalls {
public:
    virtual ~TVMainWindowCalls() = default;
    // Pins the stopwatch of the list a folder kind or FormMode names; the
    // next tick reloads it.
    virtual void RequestListRefresh(int kind) = 0;
    // The next tick stops and starts the engine (and reloads the settings).
    virtual void RequestEngineRestart() = 0;
    // Opens the document window of a FormMode, or brings the open one with
    // the same kind and key forward. The dialog copies the parameter list.
    virtual void OpenDocumentWindow(FormMode mode, QWidget *owner, const QStringList &parameters,
                                    const QString &key) = 0;
    // Puts the parameters into the search page, shows it and runs the search.
    virtual void RunSmsSearch(const TVSearchSMSParam &param, bool showRecipients) = 0;
    virtual void ShowView(ExplorerView view) = 0;
    // The window itself: the owner of the windows a dialog opens from it and
    // the parent of its pages.
    virtual QWidget *GetWindowWidget() = 0;
};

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
