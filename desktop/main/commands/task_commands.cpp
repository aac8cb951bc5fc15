/*
 * Connects the SMS task page to the task editor and to task deletion. The constructor puts New,
 * New Copy, Edit and Remove on the page's tool bar, and the same commands plus Refresh in the
 * pop-up menu. It registers the opening actions with the dialog gate under their form modes and
 * connects the tool bar, the menu, a double click and the grid's signals. Copy, edit and remove
 * read the current row's TASKID through CurrentTaskValue, and UpdateTaskActions enables them only
 * while that id is non-empty. Removal asks first, runs TVRecordChanges::DeleteTask on the views'
 * database and then reloads the task list.
 */
#include "desktop/main/commands/task_commands.h"

#include "desktop/data/grid/model_fields.h"
#include "desktop/main/commands/named_action.h"
#include "desktop/main/commands/record_changes.h"
#include "desktop/main/commands/sms_command_rules.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/explorer/explorer.h"
#include "desktop/main/mainwindow.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/views/data_grid.h"
#include "desktop/main/views/main_pages.h"
#include "desktop/main/views/window_views.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QToolBar>

TVTaskCommands::TVTaskCommands(TForm1 &window, TVExplorer &explorer, TVDialogGate &gate, QObject *parent)
    : QObject(parent), m_window(window), m_explorer(explorer), m_menu(new QMenu(&window))
{
    TVGridPage &page = explorer.GetTaskPage();
    QToolBar *bar = page.GetToolBar();
    QAction *barNew = AddNamedAction(bar, QStringLiteral("actionSMSTaskNew"), tr("New"));
    QAction *barCopy = AddNamedAction(bar, QStringLiteral("actionSMSTaskCopy"), tr("New Copy"));
    QAction *barEdit = AddNamedAction(bar, QStringLiteral("actionSMSTaskEdit"), tr("Edit"));
    QAction *barRemove = AddNamedAction(bar, QStringLiteral("actionSMSTaskRemove"), tr("Remove"));
    bar->widgetForAction(barEdit)->setObjectName(QStringLiteral("ToolButtonSMSTaskEdit"));
    bar->widgetForAction(barRemove)->setObjectName(QStringLiteral("ToolButtonSMSTaskRemove"));

    m_menu->setObjectName(QStringLiteral("PopupMenuSMSTask"));
    QAction *menuNew = AddNamedAction(m_menu, QStringLiteral("actionTaskMenuNew"), tr("Add New..."));
    QAction *menuCopy = AddNamedAction(m_menu, QStringLiteral("actionTaskMenuCopy"), tr("Add New Copy..."));
    QAction *menuEdit = AddNamedAction(m_menu, QStringLiteral("actionTaskMenuEdit"), tr("Edit..."));
    QAction *menuRemove = AddNamedAction(m_menu, QStringLiteral("actionTaskMenuRemove"), tr("Remove"));
    m_menu->addSeparator();
    QAction *menuRefresh = AddNamedAction(m_menu, QStringLiteral("actionTaskMenuRefresh"), tr("Refresh"));

    // Each form mode is registered for both the tool bar action and the menu action that open it;
    // Remove and Refresh open no form and are not registered.
    for (QAction *action : {barNew, menuNew})
        gate.Require(action, FormMode::NewTask);
    for (QAction *action : {barCopy, menuCopy})
        gate.Require(action, FormMode::NewTaskCopy);
    for (QAction *action : {barEdit, menuEdit})
        gate.Require(action, FormMode::EditTask);
    // New and Refresh are left out because they do not need a current task.
    m_needTask = {barCopy, barEdit, barRemove, menuCopy, menuEdit, menuRemove};

    for (QAction *action : {barNew, menuNew})
        connect(action, &QAction::triggered, this, [this] { OpenTaskEditor(FormMode::NewTask); });
    for (QAction *action : {barCopy, menuCopy})
        connect(action, &QAction::triggered, this, [this] { OpenTaskEditor(FormMode::NewTaskCopy); });
    for (QAction *action : {barEdit, menuEdit})
        connect(action, &QAction::triggered, this, [this] { OpenTaskEditor(FormMode::EditTask); });
    for (QAction *action : {barRemove, menuRemove})
        connect(action, &QAction::triggered, this, &TVTaskCommands::RemoveSelectedTask);
    connect(menuRefresh, &QAction::triggered, this,
            [this] { m_window.RequestListRefresh(int(FormMode::EditTask)); });

    TVDataGrid &grid = *page.GetGrid();
    connect(&grid, &TVDataGrid::RowActivated, this, [this] { OpenTaskEditor(FormMode::EditTask); });
    // The menu is the context object, so this connection ends when the menu is destroyed.
    connect(&grid, &TVDataGrid::MenuRequested, m_menu, [this](const QPoint &at) { m_menu->popup(at); });
    // The enabled state is recomputed when the menu opens, when the current row moves and when the
    // model reloads. It is also computed once at the end of construction, so the actions match the
    // grid from the start.
    connect(m_menu, &QMenu::aboutToShow, this, &TVTaskCommands::UpdateTaskActions);
    connect(grid.selectionModel(), &QItemSelectionModel::currentChanged, this, &TVTaskCommands::UpdateTaskActions);
    connect(grid.model(), &QAbstractItemModel::modelReset, this, &TVTaskCommands::UpdateTaskActions);
    UpdateTaskActions();
}

QString TVTaskCommands::CurrentTaskValue(const QString &field) const
{
    const TVDataGrid &grid = *m_explorer.GetTaskPage().GetGrid();
    // When IsNullValue accepts the cell, the result is an empty string, which every caller here
    // treats as no current task.
    const QVariant value = grid.Value(grid.CurrentRow(), field);
    return IsNullValue(value) ? QString() : value.toString();
}

void TVTaskCommands::UpdateTaskActions()
{
    const bool hasTask = !CurrentTaskValue(QStringLiteral("TASKID")).isEmpty();
    for (QAction *action : std::as_const(m_needTask))
        action->setEnabled(hasTask);
}

void TVTaskCommands::OpenTaskEditor(FormMode mode)
{
    // Any mode other than the three task modes returns without opening anything.
    if (mode != FormMode::EditTask && mode != FormMode::NewTask && mode != FormMode::NewTaskCopy)
        return;
    // A new task starts from an empty key. Copy and edit need the current TASKID and stop when
    // there is none, for example on an empty list.
    const QString key = mode == FormMode::NewTask ? QString() : CurrentTaskValue(QStringLiteral("TASKID"));
    if (mode != FormMode::NewTask && key.isEmpty())
        return;
    std::unique_ptr<TForm0> editor =
        m_window.GetDialogRegistry().CreateForm(mode, &m_window, QStringList(), key, &m_window.GetCoreProp());
    // When CreateForm returns no form, nothing is shown.
    if (editor)
        ExecWhenReady(*editor);
}

bool TVTaskCommands::RemoveSelectedTask()
{
    const QString id = CurrentTaskValue(QStringLiteral("TASKID"));
    if (id.isEmpty())
        return false;
    // The name is read both for the question and for DeleteTask, which removes the log rows by
    // name.
    const QString name = CurrentTaskValue(QStringLiteral("TASKNAME"));
    const TVSmsCommandRules::Question question = TVSmsCommandRules::DeleteTask(name);
    if (MessageBox::warning(&m_window, question.text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes)
        return false;
    const TVChangeResult result = TVRecordChanges::DeleteTask(m_explorer.GetViews().Database(), id, name);
    // The list is reloaded whether or not the delete was kept, and before any error box, so it
    // shows the database as it now stands.
    m_window.RequestListRefresh(int(FormMode::EditTask));
    if (!result.ok) {
        MessageBox::error(&m_window, tr("The task could not be deleted.") + u'\n' + result.error.text);
        return false;
    }
    // Returns true only when the user agreed and the transaction committed.
    return true;
}
