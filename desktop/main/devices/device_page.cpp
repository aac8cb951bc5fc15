/*
 * Builds and drives the devices page: actions, tool bar, grid, pop-up menu and a hideable AT
 * command panel, all created once in the constructor. Device rows come from a status data set fed
 * by ShowDevices; a column-set proxy sits between it and the grid, so each grid row is mapped back
 * to a source row before its values are read. Start, Stop and Device Info follow the selected
 * row's TVDeviceRowLook, while Add, Edit and Remove follow database availability and whether there
 * are devices. Start and stop go out as mailbox requests, add and edit open registered dialogs,
 * and removal deletes the settings row directly.
 */
#include "desktop/main/devices/device_page.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "desktop/data/grid/offlinedataset_status.h"
#include "desktop/main/commands/commands.h"
#include "desktop/main/devices/device_grid.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/events/explorer_nodes.h"
#include "desktop/main/explorer/explorer.h"
#include "desktop/main/mainwindow.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/views/column_fitter.h"
#include "desktop/main/window_interfaces.h"
#include "engine/status/corvanemonitor.h"
#include "engine/status/remotecontrolcommand.h"
#include "store/dbitemlist_smsservicesettings.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TVDevicePage::TVDevicePage(TForm1 &window, const TVCorvaneMonitor &snapshot, TVExplorerNodes &nodes)
    : QObject(&window), m_window(window), m_snapshot(snapshot), m_nodes(nodes)
{
    setObjectName(QStringLiteral("DevicePage"));
    // The data set and proxy are children of the page, and the proxy gets its source before
    // BuildPage, whose column lookups return -1 without one.
    m_dataSet = new TGOfflineADODataSet_SMSServiceStatus(this);
    m_proxy = new TVColumnSetProxy(DeviceGridColumns(), this);
    m_proxy->setSourceModel(m_dataSet->GetDataSet());
    BuildPage();

    const TVDialogRegistry &registry = window.GetDialogRegistry();
    if (registry.HasWindow(DesktopWindow::DeviceInfo)) {
        // The information window is created only when registered; when the created widget does not
        // implement TVDeviceInfoWindow, m_infoWindow stays null and ShowDeviceInfo does nothing.
        m_infoWidget = registry.CreateWindow(DesktopWindow::DeviceInfo, &window, &window.GetCoreProp());
        m_infoWindow = dynamic_cast<TVDeviceInfoWindow *>(m_infoWidget.get());
    }
    TVDialogGate &gate = window.GetCommands().GetGate();
    // The gate disables these actions when their dialog was not registered.
    gate.Require(m_add, FormMode::AddDevice);
    gate.Require(m_edit, FormMode::EditDevice);
    // When no information window was obtained, the gate disables Device Info if that window kind
    // is not registered.
    if (!m_infoWindow)
        gate.Require(m_info, DesktopWindow::DeviceInfo);

    // The database came back: the commands follow the devices again.
    connect(&window.GetHeartbeat(), &TVHeartbeat::DataControlsChanged, this, [this](bool enabled) {
        // Only the enabling side acts here; Edit and Remove need at least one row, and Start, Stop
        // and Info are recomputed from the selection.
        if (!enabled)
            return;
        const bool haveDevices = m_proxy->rowCount() > 0;
        m_edit->setEnabled(haveDevices);
        m_remove->setEnabled(haveDevices);
        UpdateSelectedCommands();
    });

    // The page starts with the AT panel hidden and empty, and with every device command disabled
    // until the event pump or the heartbeat enables them.
    SetATCommandWindow(false, QStringLiteral("0"));
    DisableDeviceCommands();
}

TVDevicePage::~TVDevicePage() = default;

QAction *TVDevicePage::AddAction(const QString &name, const QString &text)
{
    auto *action = new QAction(text, this);
    // The object name is "action" plus the name; BuildPage relies on that prefix.
    action->setObjectName(QStringLiteral("action") + name);
    return action;
}

void TVDevicePage::BuildPage()
{
    m_start = AddAction(QStringLiteral("GSMServiceStart"), tr("Start"));
    m_stop = AddAction(QStringLiteral("GSMServiceStop"), tr("Stop"));
    m_add = AddAction(QStringLiteral("GSMServiceAdd"), tr("Add"));
    m_edit = AddAction(QStringLiteral("GSMServiceEdit"), tr("Edit"));
    m_remove = AddAction(QStringLiteral("GSMServiceRemove"), tr("Remove"));
    m_info = AddAction(QStringLiteral("GSMDeviceInfo"), tr("Device Info"));
    m_showAT = AddAction(QStringLiteral("ShowATCommandWindow"), tr("Show AT Command Window"));
    m_hideAT = AddAction(QStringLiteral("HideATCommandWindow"), tr("Hide AT Command Window"));
    connect(m_start, &QAction::triggered, this, &TVDevicePage::StartSelectedDevice);
    connect(m_stop, &QAction::triggered, this, &TVDevicePage::StopSelectedDevice);
    connect(m_add, &QAction::triggered, this, &TVDevicePage::AddDevice);
    connect(m_edit, &QAction::triggered, this, &TVDevicePage::EditDevice);
    connect(m_remove, &QAction::triggered, this, &TVDevicePage::RemoveDevice);
    connect(m_info, &QAction::triggered, this, qOverload<>(&TVDevicePage::ShowDeviceInfo));
    connect(m_showAT, &QAction::triggered, this, [this] { ShowATCommandWindowForSelected(true); });
    connect(m_hideAT, &QAction::triggered, this, [this] { ShowATCommandWindowForSelected(false); });

    m_tab = new QWidget;
    m_tab->setObjectName(QStringLiteral("TabSheetMainGSMDevices"));
    auto *layout = new QVBoxLayout(m_tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolBar = new QToolBar(m_tab);
    toolBar->setObjectName(QStringLiteral("ToolBarGSMService"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // mid(6) drops the six-letter "action" prefix, so actionGSMServiceStart gives a button named
    // ToolButtonGSMServiceStart.
    for (QAction *action : {m_start, m_stop, m_add, m_edit, m_remove, m_info}) {
        toolBar->addAction(action);
        // The tool buttons carry the names the data controls are known by.
        if (QWidget *button = toolBar->widgetForAction(action))
            button->setObjectName(QStringLiteral("ToolButton") + action->objectName().mid(6));
    }
    layout->addWidget(toolBar);

    auto *splitter = new QSplitter(Qt::Vertical, m_tab);
    m_grid = new QTableView(splitter);
    m_grid->setObjectName(QStringLiteral("DBGridSMSGatewayMonitor"));
    m_grid->setModel(m_proxy);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    // Column order and widths are applied after setModel, because they work on the grid's header
    // sections.
    m_proxy->ApplyTo(*m_grid);
    TVColumnFitter::Install(*m_grid, &DeviceGridColumns);
    const int codeColumn = m_proxy->ColumnOf(QStringLiteral("DEVICECODE"));
    m_grid->setItemDelegateForColumn(codeColumn, new TVDeviceCodeDelegate([this](int row) {
        // The delegate is given view rows; each is mapped through the proxy to the data set's row,
        // and the look reads the numeric SERVICESTATUS, which the grid itself does not show.
        const int source = m_proxy->mapToSource(m_proxy->index(row, 0)).row();
        const TVMemoryTable &table = *m_dataSet->GetDataSet();
        return TVDeviceRowLook::For(table.Value(source, QStringLiteral("SERVICESTATUS")).toInt(),
                                    table.Value(source, QStringLiteral("OPERATORNAME")).toString());
    }, m_grid));
    connect(m_grid, &QTableView::doubleClicked, this, &TVDevicePage::EditDevice);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TVDevicePage::UpdateSelectedCommands);
    // Selection moves and data changes both recompute Start, Stop and Info, so a status change of
    // the selected device shows in the commands.
    connect(m_proxy, &QAbstractItemModel::dataChanged, this, &TVDevicePage::UpdateSelectedCommands);

    m_popup = new QMenu(m_grid);
    m_popup->setObjectName(QStringLiteral("PopupMenuGSMService"));
    m_popup->addActions({m_start, m_stop});
    m_popup->addSeparator();
    m_popup->addActions({m_showAT, m_hideAT});
    m_popup->addSeparator();
    m_popup->addActions({m_add, m_edit, m_remove});
    m_popup->addSeparator();
    m_popup->addAction(m_info);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is in viewport coordinates, so it is mapped from the viewport to
    // place the menu.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->popup(m_grid->viewport()->mapToGlobal(at)); });

    m_detailPanel = new QWidget(splitter);
    m_detailPanel->setObjectName(QStringLiteral("PanelGSMDevicesDetail"));
    auto *detailLayout = new QVBoxLayout(m_detailPanel);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_monitorPages = new QTabWidget(m_detailPanel);
    m_monitorPages->setObjectName(QStringLiteral("PageControlSMSGatewayMonitor"));
    m_atTab = new QWidget;
    m_atTab->setObjectName(QStringLiteral("TabSheetATCommand"));
    auto *atLayout = new QVBoxLayout(m_atTab);
    atLayout->setContentsMargins(0, 0, 0, 0);
    m_atMemo = new QPlainTextEdit(m_atTab);
    m_atMemo->setObjectName(QStringLiteral("MemoATCommand"));
    m_atMemo->setReadOnly(true);
    m_atMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_atMemo->setFont(QFont(QStringLiteral("Monospace")));
    atLayout->addWidget(m_atMemo);
    // The tab starts without text; SetATCommandWindow names it after the watched device.
    m_monitorPages->addTab(m_atTab, QString());
    detailLayout->addWidget(m_monitorPages);
    splitter->addWidget(m_grid);
    splitter->addWidget(m_detailPanel);
    // The grid takes three fifths and the AT panel two fifths of the extra height.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter);

    m_window.GetExplorer().ReplacePage(MainPage::GSMDevices, m_tab);
}

int TVDevicePage::SelectedRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return -1;
    // Returns the data set's row, not the grid's, so callers read values straight from the memory
    // table.
    return m_proxy->mapToSource(current).row();
}

QString TVDevicePage::GetSelectedDeviceCode() const
{
    const int row = SelectedRow();
    if (row < 0)
        return QString();
    return m_dataSet->GetDataSet()->Value(row, QStringLiteral("DEVICECODE")).toString();
}

void TVDevicePage::PostDeviceCommand(const QString &deviceCode, int command)
{
    if (deviceCode.isEmpty())
        return;
    auto request = std::make_unique<TVGSMCommand_GSMServiceRemoteControl>();
    request->SetCommand(command);
    request->SetDeviceCode(deviceCode);
    // The mailbox takes ownership of the request; nothing is sent for an empty code, for example
    // when no row is selected.
    m_window.GetMailbox().AddRequest(std::move(request));
}

void TVDevicePage::StartSelectedDevice() { PostDeviceCommand(GetSelectedDeviceCode(), rcStart); }

void TVDevicePage::StopSelectedDevice() { PostDeviceCommand(GetSelectedDeviceCode(), rcStop); }

void TVDevicePage::SetATCommandWindow(bool show, const QString &deviceCode)
{
    // Example: showing then hiding "M1" keeps its trace; switching to "M2" or passing "0" empties
    // the panel.
    if (deviceCode != m_watchedDevice || deviceCode == QStringLiteral("0"))
        m_atMemo->clear();
    m_atShown = show;
    m_watchedDevice = deviceCode;
    const int index = m_monitorPages->indexOf(m_atTab);
    // The tab reads like "[M1] AT Command"; the Hide action and the whole detail panel follow the
    // shown state.
    m_monitorPages->setTabText(index, QStringLiteral("[") + deviceCode + QStringLiteral("] ") + tr("AT Command"));
    m_monitorPages->setTabVisible(index, show);
    if (show)
        m_monitorPages->setCurrentIndex(index);
    m_hideAT->setVisible(show);
    m_detailPanel->setVisible(show);
}

void TVDevicePage::ShowATCommandWindowForSelected(bool show)
{
    const QString code = GetSelectedDeviceCode();
    // With no selected row the panel is left as it is.
    if (!code.isEmpty())
        SetATCommandWindow(show, code);
}

void TVDevicePage::AddDevice() { OpenDeviceDialog(false); }

void TVDevicePage::EditDevice() { OpenDeviceDialog(true); }

void TVDevicePage::OpenDeviceDialog(bool edit)
{
    // Add passes "0" as its key; Edit without a selected row opens nothing.
    const QString key = edit ? GetSelectedDeviceCode() : QStringLiteral("0");
    if (key.isEmpty())
        return;
    std::unique_ptr<TForm0> dialog =
        m_window.GetDialogRegistry().CreateForm(edit ? FormMode::EditDevice : FormMode::AddDevice, &m_window,
                                                QStringList(), key, &m_window.GetCoreProp());
    // An unregistered mode yields null and a dialog that is not ready is dropped; in both cases
    // the unique_ptr destroys any dialog on return.
    if (!dialog || !dialog->IsReady())
        return;
    auto *devices = dynamic_cast<TVDeviceSettingsForm *>(dialog.get());
    if (devices) {
        // The dialog sees the devices the engine already reports and the previous search's
        // results.
        devices->SetConfiguredDevices(m_snapshot.GetServiceStatusList());
        devices->SetFoundDevices(m_foundDevices);
    }
    ExecWhenReady(*dialog);
    // Only a finished search replaces the kept list; otherwise the earlier results stay for the
    // next dialog.
    if (devices && devices->IsSearchDone()) {
        m_foundDevices.Clear();
        devices->GetFoundDevices(m_foundDevices);
    }
    // The engine finds the changed device table by itself.
}

void TVDevicePage::RemoveDevice()
{
    const QString code = GetSelectedDeviceCode();
    if (code.isEmpty())
        return;
    QString quoted = code;
    // Single quotes are doubled in the shown text, so A'B appears as A''B.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString question = tr("Are you sure you want to delete GSM Device '%1'?").arg(quoted);
    // No is the default button; any answer but Yes leaves the device in place.
    if (MessageBox::warning(&m_window, question, MessageBox::Buttons(MessageBox::Button::Yes | MessageBox::Button::No),
                            MessageBox::Button::No) != MessageBox::Button::Yes)
        return;
    TVDBItemList_SMSServiceSettings devices;
    devices.SetConnection(m_window.GetConnection().Database());
    TVSMSServiceSettings device;
    // Only the ID is set, to the device code, and it names the row to delete.
    device.SetID(code);
    // A failure leaves the device in the grid; the next snapshot shows it.
    devices.Delete(&device);
}

void TVDevicePage::ShowDeviceInfo()
{
    const QString code = GetSelectedDeviceCode();
    // Nothing happens without a selected row or without an information window.
    if (!code.isEmpty() && m_infoWindow)
        m_infoWindow->ShowForDevice(code);
}

void TVDevicePage::DisableDeviceCommands()
{
    for (QAction *action : {m_start, m_stop, m_info, m_add, m_edit, m_remove})
        action->setEnabled(false);
}

void TVDevicePage::UpdateSelectedCommands()
{
    const int row = SelectedRow();
    if (row < 0) {
        // With no current row Start, Stop and Info are off; Add, Edit and Remove are left as they
        // are.
        for (QAction *action : {m_start, m_stop, m_info})
            action->setEnabled(false);
        return;
    }
    const TVMemoryTable &table = *m_dataSet->GetDataSet();
    // Example: a stopped device enables Start only; a started one with an operator name enables
    // Stop and Info.
    const TVDeviceRowLook look =
        TVDeviceRowLook::For(table.Value(row, QStringLiteral("SERVICESTATUS")).toInt(),
                             table.Value(row, QStringLiteral("OPERATORNAME")).toString());
    m_start->setEnabled(look.startEnabled);
    m_stop->setEnabled(look.stopEnabled);
    m_info->setEnabled(look.infoEnabled);
}

int TVDevicePage::ATLineCount() const { return m_atMemo->blockCount(); }

void TVDevicePage::ClearAT() { m_atMemo->clear(); }

void TVDevicePage::AppendAT(const QString &text)
{
    QString lines = text;
    // CRLF pairs become single line feeds before insertion.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Inserting through a document cursor at the end ignores where the user put the caret; moving
    // the widget's cursor afterwards scrolls to the newest text.
    QTextCursor cursor(m_atMemo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(lines);
    m_atMemo->moveCursor(QTextCursor::End);
}

void TVDevicePage::ShowDevices(const TVItemList_SMSServiceStatus &devices)
{
    m_dataSet->SyncWithStatusList(devices);
    // When nothing is current, the first row becomes current so the commands have a device to
    // follow.
    if (!m_grid->currentIndex().isValid() && m_proxy->rowCount() > 0)
        m_grid->setCurrentIndex(m_proxy->index(0, 0));
    UpdateSelectedCommands();
}

void TVDevicePage::EnableDeviceEditing(bool haveDevices)
{
    // Add needs no existing device; Edit and Remove need at least one.
    m_add->setEnabled(true);
    m_edit->setEnabled(haveDevices);
    m_remove->setEnabled(haveDevices);
}

// Empty when no information window exists.
QString TVDevicePage::GetDeviceInfoCode() const { return m_infoWindow ? m_infoWindow->GetDeviceCode() : QString(); }

void TVDevicePage::ShowDeviceInfo(const TVSMSServiceStatus &status)
{
    if (m_infoWindow)
        m_infoWindow->SetDeviceStatus(status);
}

void TVDevicePage::SetEngineLook(bool stopped) { m_nodes.SetEngineLook(stopped); }

void TVDevicePage::SetEngineNodeText(const QString &text) { m_nodes.SetNodeText(TVExplorerNodes::kEngineNode, text); }
