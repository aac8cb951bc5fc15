#pragma once

#include "core/mailbox/gsmobject.h"
#include "core/status/enginestates.h"
#include "core/status/smsservicestatus.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

// One status snapshot of the engine (mailbox kind 9): the engine state, the
// engine's database connection string and a copy of every device's status,
// in the engine's device order. The engine makes a new one every device step,
// so every snapshot has a new id; its time stamp is when it was made. Written
// by one thread, then only read by whoever took it from the mailbox.
class TVCorvaneMonitor : public TVGSMObject {
public:
    TVCorvaneMonitor();
    TVCorvaneMonitor(const TVCorvaneMonitor &) = delete;
    TVCorvaneMonitor &operator=(const TVCorvaneMonitor &) = delete;
    ~TVCorvaneMonitor() override;

    // EngineState.
    int GetServerState() const { return m_serverState; }
    void SetServerState(int state) { m_serverState = state; }
    const QString &GetDBConnectionString() const { return m_dbConnectionString; }
    void SetDBConnectionString(const QString &text) { m_dbConnectionString = text; }
    // What keeps the running engine from its work (a send queue it cannot
    // read), in the engine's words; empty while nothing does. The window
    // shows it beside the engine's state, and the service link carries it.
    const QString &GetProblem() const { return m_problem; }
    void SetProblem(const QString &text) { m_problem = text; }
    // Whether the snapshot says which database the engine works on. The
    // engine's own always do (an empty string names the embedded default);
    // a link block without a server part (the daemon's greeting, a login
    // answer) does not, and leaves the database the window knows as it is.
    bool NamesDatabase() const { return m_namesDatabase; }
    void SetNamesDatabase(bool names) { m_namesDatabase = names; }
    // The service program's status message built from this snapshot; empty
    // elsewhere. The service's client threads read it while its timer
    // replaces it, so it sits behind a lock of its own.
    QByteArray GetStatusText() const;
    void SetStatusText(const QByteArray &text);

    TVItemList_SMSServiceStatus &GetServiceStatusList() { return *m_statuses; }
    const TVItemList_SMSServiceStatus &GetServiceStatusList() const { return *m_statuses; }
    // Appends a copy of status; the caller keeps its object.
    void AddServiceStatus(const TVSMSServiceStatus &status);

    // Copies the id, the engine state, the connection string (and whether
    // it names one), the problem and the time stamp, and replaces the device
    // list by copies of other's devices. The status text stays.
    void Assign(const TVCorvaneMonitor &other);

private:
    int m_serverState = 0;
    QString m_dbConnectionString;
    QString m_problem;
    bool m_namesDatabase = true;
    mutable std::mutex m_statusTextLock;
    QByteArray m_statusText;
    std::unique_ptr<TVItemList_SMSServiceStatus> m_statuses;
};
