#pragma once

#include "desktop/main/form0.h"

#include <QObject>

class QAction;
class QMenu;
class TForm1;
class TVDataGrid;
class TVDialogGate;
class TVExplorer;

// The commands on the contact and group lists: open, create, delete, a new
// message to the selection, a new group of the selected contacts, SMS
// history, the search boxes, select all and refresh.
class TVPhonebookCommands : public QObject {
    Q_OBJECT
public:
    TVPhonebookCommands(TForm1 &window, TVExplorer &explorer, TVDialogGate &gate, QObject *parent);

    QMenu *GetContactMenu() const { return m_contactMenu; }
    QMenu *GetGroupMenu() const { return m_groupMenu; }

    // Mode OpenContact: the first selected contact; NewContact: a new one.
    void OpenContactFromGrid(FormMode mode);
    void OpenGroupFromGrid(FormMode mode);
    // Asks, then deletes the selected contacts (groups), all or none.
    bool DeleteSelectedContacts();
    bool DeleteSelectedGroups();
    // The search page with the messages to and from the selected contacts.
    void ViewContactHistory();
    void UpdateContactMenu();
    void UpdateGroupMenu();

private:
    void OpenWithSelection(FormMode mode, TVDataGrid &grid, const QString &field, int max);

    TForm1 &m_window;
    TVExplorer &m_explorer;
    QMenu *m_contactMenu;
    QMenu *m_groupMenu;
    QAction *m_contactOpen;
    QAction *m_contactCreateSms;
    QAction *m_contactNew;
    QAction *m_contactNewGroup;
    QAction *m_contactDelete;
    QAction *m_contactHistory;
    QAction *m_contactSelectAll;
    QAction *m_groupOpen;
    QAction *m_groupCreateSms;
    QAction *m_groupNew;
    QAction *m_groupDelete;
    QAction *m_groupSelectAll;
};
