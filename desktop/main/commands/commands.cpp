#include "desktop/main/commands/commands.h"

#include "desktop/main/dialog_registry.h"
#include "desktop/main/mainwindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

TVMainCommands::TVMainCommands(TForm1 &window)
    : QObject(&window), m_window(window), m_gate(new TVDialogGate(window.GetDialogRegistry(), this))
{
    QMenu *file = window.menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("menuFile"));

    m_appSettings = file->addAction(tr("Settings"));
    m_appSettings->setObjectName(QStringLiteral("actionAppSettings"));
    connect(m_appSettings, &QAction::triggered, this, &TVMainCommands::OpenAppSettings);
    m_gate->Require(m_appSettings, FormMode::AppSettings);

    file->addSeparator();
    QAction *exit = file->addAction(tr("Exit"));
    exit->setObjectName(QStringLiteral("actionExit"));
    connect(exit, &QAction::triggered, &window, &QWidget::close);
}

void TVMainCommands::OpenAppSettings()
{
    std::unique_ptr<TForm0> dialog = m_window.GetDialogRegistry().CreateForm(
        FormMode::AppSettings, &m_window, QStringList(), QString(), &m_window.GetCoreProp());
    if (dialog)
        ExecWhenReady(*dialog);
}

bool TVMainCommands::HasConfiguredDevices() { return false; }

bool TVMainCommands::CheckDevicesConfigured(const QString &) { return false; }
