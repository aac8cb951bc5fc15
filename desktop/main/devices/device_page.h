#pragma once

#include "desktop/main/events/event_pump.h"
#include "core/status/smsservicestatus.h"

#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QWidget;
class TGOfflineADODataSet_SMSServiceStatus;
class TVColumnSetProxy;
class TVCorvaneMonitor;
class TVDeviceInfoWindow;
class TVDialogGate;
class TVExplorerNodes;
class TVWindowContext;

// The devices page of the main window (tab TabSheetMainGSMDevices of the
// page control): the device grid with the engine's view of every
// configured modem, its commands (start, stop, add, edit, remove, device
// information, AT command window) on a tool bar and a pop-up menu, and the
// AT command window below the grid. It is the event pump's view: the pump
// hands it snapshots and AT traces.
//
// Device commands go to the engine (or the daemon) through the window's
// mailbox; device rows are added and edited by the device settings dialog
// and removed here through the window's connection.
class TVDevicePage : public QObject, public TVEventPumpView {
    Q_OBJECT
public:
    // gate: where the add, edit and information commands wait for their
    // dialogs. snapshot: the window's copy of the latest status snapshot,
    // whose device list the device settings dialog gets.
    TVDevicePage(TVWindowContext &window, TVDialogGate &gate, const TVCorvaneMonitor &snapshot,
                 TVExplorerNodes &nodes);
    ~TVDevicePage() override;

    // The page, for the explorer's page control (which takes it over).
    QWidget *GetTab() const { return m_tab; }
    // The controls that need the database were enabled or disabled together
    // (TVHeartbeat::DataControlsChanged).
    void FollowDataControls(bool enabled);

    QTableView *GetGrid() const { return m_grid; }
    TGOfflineADODataSet_SMSServiceStatus &GetDeviceDataSet() const { return *m_dataSet; }
    // The devices the last modem search found, kept between device dialogs.
    TVItemList_SMSServiceStatus &GetFoundDevices() { return m_foundDevices; }
    TVDeviceInfoWindow *GetDeviceInfoWindow() const { return m_infoWindow; }

    // The DEVICECODE of the grid's current row; empty without one.
    QString GetSelectedDeviceCode() const;
    // Posts a start (rcStart) or stop (rcStop) command for the device into
    // the window's mailbox; nothing for an empty code.
    void PostDeviceCommand(const QString &deviceCode, int command);
    void StartSelectedDevice();
    void StopSelectedDevice();
    // Shows or hides the AT command window for a device; a different device
    // (or "0") clears what it showed.
    void SetATCommandWindow(bool show, const QString &deviceCode);
    void ShowATCommandWindowForSelected(bool show);
    void AddDevice();
    void EditDevice();
    // Asks, then deletes the selected device's row.
    void RemoveDevice();
    void ShowDeviceInfo();
    // No database: the device commands wait for it.
    void DisableDeviceCommands();

    // ---- TVEventPumpView --------------------------------------------------
    bool IsATWindowShown() const override { return m_atShown; }
    QString GetWatchedDeviceCode() const override { return m_watchedDevice; }
    int ATLineCount() const override;
    void ClearAT() override;
    void AppendAT(const QString &text) override;
    void ShowDevices(const TVItemList_SMSServiceStatus &devices) override;
    void EnableDeviceEditing(bool haveDevices) override;
    QString GetDeviceInfoCode() const override;
    void ShowDeviceInfo(const TVSMSServiceStatus &status) override;
    void SetEngineLook(bool stopped) override;
    void SetEngineNodeText(const QString &text) override;

private:
    QAction *AddAction(const QString &name, const QString &text);
    void BuildPage();
    void OpenDeviceDialog(bool edit);
    // Start, Stop and Device Info follow the selected device's state.
    void UpdateSelectedCommands();
    int SelectedRow() const;

    TVWindowContext &m_window;
    const TVCorvaneMonitor &m_snapshot;
    TVExplorerNodes &m_nodes;
    TGOfflineADODataSet_SMSServiceStatus *m_dataSet = nullptr; // child
    TVColumnSetProxy *m_proxy = nullptr;                       // child
    QWidget *m_tab = nullptr;
    QTableView *m_grid = nullptr;
    QWidget *m_detailPanel = nullptr;
    QTabWidget *m_monitorPages = nullptr;
    QWidget *m_atTab = nullptr;
    QPlainTextEdit *m_atMemo = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_start = nullptr;
    QAction *m_stop = nullptr;
    QAction *m_add = nullptr;
    QAction *m_edit = nullptr;
    QAction *m_remove = nullptr;
    QAction *m_info = nullptr;
    QAction *m_showAT = nullptr;
    QAction *m_hideAT = nullptr;
    std::unique_ptr<QWidget> m_infoWidget;
    TVDeviceInfoWindow *m_infoWindow = nullptr;
    TVItemList_SMSServiceStatus m_foundDevices;
    bool m_atShown = false;
    QString m_watchedDevice;
};
