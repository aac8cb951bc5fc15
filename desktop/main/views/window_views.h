#pragma once

#include "desktop/data/views/display_sms_inbox.h"
#include "desktop/data/views/display_sms_outboxqueue.h"
#include "desktop/data/views/search_sms_param.h"
#include "desktop/data/views/sms_search_view.h"
#include "store/dbitemlist_contact.h"
#include "store/dbitemlist_contactgroup.h"
#include "tasks/db/dbitemlist_compositetask.h"

#include <QObject>
#include <QSqlDatabase>

class TVDBConnection;
class TVViewCounter;

// The table views of the main window, each bound to the window's
// connection: the message folder view, the search view, the outbox queue,
// the contacts, the groups and the tasks; and the window's search
// criteria. Main thread only.
class TVWindowViews : public QObject {
    Q_OBJECT
public:
    TVWindowViews(TVDBConnection &connection, QObject *parent = nullptr);

    TVDBItemList_DisplaySMSInbox &Folders() { return m_folders; }
    TVDBItemList_SMSSearch &Search() { return m_search; }
    TVDBItemList_DisplaySMSOutboxQueue &Queue() { return m_queue; }
    TVDBItemList_Contact &Contacts() { return m_contacts; }
    TVDBItemList_ContactGroup &Groups() { return m_groups; }
    TVDBItemList_CompositeTask &Tasks() { return m_tasks; }
    TVSearchSMSParam &SearchParam() { return m_searchParam; }

    // Whether the window's connection is open.
    bool IsConnected() const;
    // The window's connection now; invalid while it is closed.
    QSqlDatabase Database() const;
    // Its database as a connection string for a thread's connection of its
    // own; empty while it is closed.
    QString ConnectionString() const;
    // The dialect probed when the connection opened.
    SQLDialect Dialect() const { return m_folders.GetSQLDialect(); }

    // Binds every view to the connection as it is now and, once per
    // connection, probes the SQL dialect on it (the views read in pages, and
    // the look-ups limit their rows, by it).
    void BindConnection();

    // The folder view on the folders of mask, read afresh; false when the
    // view stays closed (no connection, or the statement failed).
    bool LoadFolders(FolderMask mask);
    FolderMask GetFolderMask() const { return m_folderMask; }
    // The folder view's rows read again (opened when it was closed).
    void RefreshFolders();
    // The view's rows read again when it is open.
    static void Requery(TVDBItemList &view);
    // The view opened when it is closed, read again when it is open.
    static void Refresh(TVDBItemList &view);

    // The device codes of the SMSSERVICE table; empty without a connection.
    QStringList DeviceCodes();
    // Whether at least one device is configured; false when the table
    // cannot be read.
    bool HasDevices();

private:
    QList<TVDBItemList *> AllViews();

    TVDBConnection &m_connection;
    TVDBItemList_DisplaySMSInbox m_folders;
    TVDBItemList_SMSSearch m_search;
    TVDBItemList_DisplaySMSOutboxQueue m_queue;
    TVDBItemList_Contact m_contacts;
    TVDBItemList_ContactGroup m_groups;
    TVDBItemList_CompositeTask m_tasks;
    TVSearchSMSParam m_searchParam;
    // Counts the message views' rows when a grid asks for its end.
    TVViewCounter *m_counter;
    FolderMask m_folderMask = TVFolderCodes::Bit(fcInbox);
    // The connection whose dialect the views have.
    QString m_probedConnection;
};
