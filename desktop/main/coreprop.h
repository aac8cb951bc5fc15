#pragma once

#include "core/base.h"

#include <QSqlDatabase>

class TVDBConnection;
class TVGSMObjectContainer;
class TVMainWindowCalls;
class TVProgramSettings_Vantrel20;

// What every dialog gets from the running program: the calls it may make on
// the main window (TVMainWindowCalls, never the window itself), its
// settings, its database connection and its mailbox. Nothing is owned; the
// main window fills it in and outlives every dialog that holds it.
//
// The connection is the main window's own, opened and used on the main thread
// (dialogs run there too). It is handed over as the connection object rather
// than a QSqlDatabase because the window reconnects it under a new name; ask
// Database() at the moment of use instead of keeping the handle.
class TVCoreProp : public TVBase {
public:
    TVCoreProp() = default;

    TVMainWindowCalls *GetMainForm() const { return m_mainForm; }
    void SetMainForm(TVMainWindowCalls *mainForm) { m_mainForm = mainForm; }
    TVProgramSettings_Vantrel20 *GetSettings() const { return m_settings; }
    void SetSettings(TVProgramSettings_Vantrel20 *settings) { m_settings = settings; }
    TVDBConnection *GetConnection() const { return m_connection; }
    void SetConnection(TVDBConnection *connection) { m_connection = connection; }
    TVGSMObjectContainer *GetContainer() const { return m_container; }
    void SetContainer(TVGSMObjectContainer *container) { m_container = container; }

    // The connection's current handle; an invalid QSqlDatabase when there is
    // no connection or it is not open.
    QSqlDatabase Database() const;

private:
    TVMainWindowCalls *m_mainForm = nullptr;
    TVProgramSettings_Vantrel20 *m_settings = nullptr;
    TVDBConnection *m_connection = nullptr;
    TVGSMObjectContainer *m_container = nullptr;
};
