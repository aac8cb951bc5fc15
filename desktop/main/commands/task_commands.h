#pragma once

#include "desktop/main/form0.h"

#include <QObject>

class QAction;
class QMenu;
class TForm1;
class TVDialogGate;
class TVExplorer;

// The commands on the SMS task list: new, new copy, edit (in the task
// editor, modal) and remove, on the task tool bar, the task pop-up menu and
// a double click.
class TVTaskCommands : public QObject {
    Q_OBJECT
public:
    TVTaskCommands(TForm1 &window, TVExplorer &explorer, TVDialogGate &gate, QObject *parent);

    QMenu *GetTaskMenu() const { return m_menu; }

    // Edit, new and new copy; edit and new copy work on the current task.
    void OpenTaskEditor(FormMode mode);
    // Asks, then deletes the current task with its log.
    bool RemoveSelectedTask();
    // Copy, edit and remove are there only while a task is current.
    void UpdateTaskActions();

private:
    QString CurrentTaskValue(const QString &field) const;

    TForm1 &m_window;
    TVExplorer &m_explorer;
    QMenu *m_menu;
    QList<QAction *> m_needTask;
};
