/*
 * Holds the main window's table views and the search criteria, and binds the views to the window's
 * connection, answering with an invalid database, an empty string or no device codes while it is
 * closed. The folder and search view models share one counter, which reads the connection string
 * only when it is asked.
 */
#include "desktop/main/views/window_views.h"

#include "desktop/data/views/view_counter.h"
#include "store/db/db_connection.h"
#include "store/dbitemlist_smsservicesettings.h"

TVWindowViews::TVWindowViews(TVDBConnection &connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_counter(new TVViewCounter([this] { return m_connection.IsOpen() ? m_connection.GetConnectionString() : QString(); },
                                  this))
{
    m_folders.GetViewModel()->SetCounter(m_counter);
    m_search.GetViewModel()->SetCounter(m_counter);
}

QList<TVDBItemList *> TVWindowViews::AllViews()
{
    return {&m_folders, &m_search, &m_queue, &m_contacts, &m_groups, &m_tasks};
}

bool TVWindowViews::IsConnected() const
{
    return m_connection.IsOpen();
}

QSqlDatabase TVWindowViews::Database() const
{
    return m_connection.IsOpen() ? m_connection.Database() : QSqlDatabase();
}

QString TVWindowViews::ConnectionString() const
{
    return m_connection.IsOpen() ? m_connection.GetConnectionString() : QString();
}

void TVWindowViews::BindConnection()
{
    const QSqlDatabase db = Database();
    for (TVDBItemList *view : AllViews())
        view->SetConnection(db);
    // A connection already probed, under the same name, keeps its dialect; a closed one is never
    // probed.
    if (!db.isValid() || db.connectionName() == m_probedConnection)
        return;
    // Probed once on the folder view and handed to every view, which is why Dialect() reads the
    // folder view's.
    m_folders.DetectSQLDialect();
    for (TVDBItemList *view : AllViews())
        view->SetSQLDialect(m_folders.GetSQLDialect());
    m_probedConnection = db.connectionName();
}

bool TVWindowViews::LoadFolders(FolderMask mask)
{
    // The mask is kept even when opening fails, so a later RefreshFolders opens the same folders.
    m_folderMask = mask;
    m_folders.CloseDataSet();
    if (!m_folders.OpenFolders(mask, Dialect()))
        return false;
    return IsConnected() && m_folders.OpenBrowse();
}

void TVWindowViews::RefreshFolders()
{
    Refresh(m_folders);
}

void TVWindowViews::Requery(TVDBItemList &view)
{
    if (view.IsBrowseOpen())
        view.Requery();
}

void TVWindowViews::Refresh(TVDBItemList &view)
{
    if (view.IsBrowseOpen())
        view.Requery();
    else
        view.OpenBrowse();
}

QStringList TVWindowViews::DeviceCodes()
{
    QStringList codes;
    if (!IsConnected())
        return codes;
    // A temporary settings list on the current connection whose keys are the device codes.
    TVDBItemList_SMSServiceSettings devices;
    devices.SetConnection(Database());
    devices.GetKeys(codes);
    return codes;
}

bool TVWindowViews::HasDevices()
{
    return !DeviceCodes().isEmpty();
}
