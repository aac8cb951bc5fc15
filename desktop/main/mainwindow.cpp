/*
 * Builds the main window. It points the core properties at the shared settings, connection and
 * mailbox, loads the user's settings, and creates the areas in a fixed order. It may swap in a
 * blocked-numbers page from the dialog registry, and it starts the heartbeat last. The other
 * methods forward to the heartbeat, explorer or commands area. Destruction hides the window and
 * shuts the heartbeat down before any member is freed.
 */
#include "desktop/main/mainwindow.h"

#include "desktop/main/blocked_numbers_area.h"
#include "desktop/main/commands/commands.h"
#include "desktop/main/devices/device_page.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/events/explorer_nodes.h"
#include "desktop/main/explorer/explorer.h"
#include "desktop/main/frame/window_frame.h"

#include <QStatusBar>

TForm1::TForm1(const TVDialogRegistry &dialogs, const TVMainWindowOptions &options, QWidget *parent)
    : QMainWindow(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Form1"));
    m_coreProp.SetMainForm(this);
    m_coreProp.SetSettings(&m_settings);
    m_coreProp.SetConnection(&m_connection);
    m_coreProp.SetContainer(&m_mailbox);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // The desktop program keeps its settings in the user's own file.
    m_settings.SetScope(TVSettingsScope::User);
    m_settings.LoadFromLocalMachine();
    resize(800, 540);

    // A null clock in the options means the system clock.
    m_heartbeat =
        std::make_unique<TVHeartbeat>(*this, options.clock ? *options.clock : TVClock::System(), options.heartbeat);
    m_explorer = std::make_unique<TVExplorer>(*this);
    m_commands = std::make_unique<TVMainCommands>(*this);
    // The order matters: the nodes wrap the explorer's tree, and the device page needs both the
    // heartbeat's snapshot and the nodes, so each is built after what it refers to.
    m_nodes = std::make_unique<TVTreeWidgetNodes>(*m_explorer->GetTree());
    m_devicePage = std::make_unique<TVDevicePage>(*this, m_heartbeat->GetSnapshot(), *m_nodes);
    m_frame = std::make_unique<TVWindowFrame>(*this, options.playSound);
    // Only when the registry has that window; otherwise the explorer keeps its own page.
    if (m_dialogs.HasWindow(DesktopWindow::BlockedNumberPage)) {
        std::unique_ptr<QWidget> blocked = m_dialogs.CreateWindow(DesktopWindow::BlockedNumberPage, this, &m_coreProp);
        // If the created widget is not a TVBlockedNumbersArea, the cast gives null; the page is
        // still replaced, but no area is registered.
        if (auto *area = dynamic_cast<TVBlockedNumbersArea *>(blocked.get()))
            m_explorer->SetBlockedNumbersArea(area);
        // release() keeps the unique_ptr from deleting the widget once it has been handed to
        // ReplacePage.
        m_explorer->ReplacePage(MainPage::SMSBlocked, blocked.release());
    }
    // The views are set and the counter connection made before Start, so the first tick already
    // finds them.
    m_heartbeat->SetViews(m_explorer.get());
    // A folder shown anew is counted anew, so its node agrees with its grid.
    connect(m_explorer.get(), &TVExplorer::FoldersLoaded, m_heartbeat.get(), &TVHeartbeat::UpdateFolderCounters);
    // Last: the first tick asks for the engine.
    m_heartbeat->Start(*m_devicePage, *m_nodes);
}

TForm1::~TForm1()
{
    // Stopping the engine waits for its modems: out of sight, not frozen.
    hide();
    // This runs in the destructor body, before the unique_ptr members are destroyed in reverse
    // order, so the heartbeat stops while the explorer and the other areas still exist.
    m_heartbeat->Shutdown();
}

void TForm1::RequestEngineRestart() { m_heartbeat->RequestEngineRestart(); }

void TForm1::RequestListRefresh(int kind) { m_heartbeat->RequestListRefresh(kind); }

void TForm1::RunSmsSearch(const TVSearchSMSParam &param, bool showRecipients)
{
    m_explorer->RunSmsSearch(param, showRecipients);
}

void TForm1::OpenDocumentWindow(FormMode mode, QWidget *owner, const QStringList &parameters, const QString &key)
{
    m_explorer->OpenDocumentWindow(mode, owner, parameters, key);
}

void TForm1::ShowView(ExplorerView view) { m_explorer->ShowView(view); }

ExplorerView TForm1::GetCurrentView() const { return m_explorer->GetCurrentView(); }

bool TForm1::CheckDevicesConfigured(const QString &caption) { return m_commands->CheckDevicesConfigured(caption); }

bool TForm1::HasConfiguredDevices() { return m_commands->HasConfiguredDevices(); }
