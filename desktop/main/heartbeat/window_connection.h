#pragma once

#include "core/settings/dbconnectionsettings.h"
#include "core/time_stamp.h"
#include "store/db/db_error.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;
class TVDBConnection;
class TVProgramSettings_Vantrel20;

// Keeps the main window's own database connection, on the main thread, in
// the window's connection object: while it is closed and resumed, every
// retry period it chooses the database (the one the engine or the daemon
// reported, or in service mode with ClientConnectMode the "Client Services"
// database) and opens it; right after opening it runs the after-connect
// step (the SQL dialect probe) and raises the connected-anew flag, which the
// next heartbeat takes to reload the views.
//
// The window never waits on the network: a PostgreSQL server on a TCP host
// is first reached with a non-blocking socket, and only a server that
// answered is opened, with a short connect time-out. Statements on the
// window's connection run with a short command time-out too.
class TVWindowConnection : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds retryPeriod{2000};
        // Caps of the chosen database's own time-outs.
        std::chrono::seconds connectTimeout{2};
        std::chrono::seconds commandTimeout{5};
        const TVClock *clock = &TVClock::System();
    };
    // The connection string the engine or the daemon reported; nullopt
    // while none came since the engine started.
    using Reported = std::function<std::optional<QString>()>;

    TVWindowConnection(TVDBConnection &connection, const TVProgramSettings_Vantrel20 &settings, Reported reported,
                       const Options &options, QObject *parent = nullptr);
    ~TVWindowConnection() override;

    // Called after each successful open, before the views use it.
    void SetAfterConnect(std::function<void()> afterConnect) { m_afterConnect = std::move(afterConnect); }

    // Nothing is opened before the first resume (the first engine start).
    void Resume() { m_resumed = true; }
    bool IsResumed() const { return m_resumed; }

    // One turn: when closed and the retry period has passed since the last
    // attempt, starts the next attempt. Called by every heartbeat.
    void KeepConnected();
    bool IsConnected() const;
    // Closes the connection: the database went away, and the next attempt
    // comes after the retry period; or the engine restarted (atOnce), and
    // the next attempt comes as soon as the new engine reported.
    void Disconnect(bool atOnce = false);
    // Takes and clears the connected-anew flag.
    bool TakeConnectedAnew();

    // The string the last attempt chose (empty before the first).
    const QString &GetConnectionString() const { return m_applied.GetConnectionString(); }
    // The database the last attempt chose, with the window's time-outs.
    const TVDBConnectionSettings &GetAppliedDatabase() const { return m_applied; }
    // Why the last attempt failed; no error while connected.
    const TVDBError &GetLastError() const { return m_lastError; }
    // The database to open came with its password masked (the daemon's
    // report over the link): it is not tried, since the server would only
    // count one more failed login of this host.
    bool IsReportMasked() const { return m_reportMasked; }
    // The last attempt to open a database failed (not merely: none was
    // reported yet).
    bool HasFailedAttempt() const { return m_failedAttempt; }
    int GetAttemptCount() const { return m_attempts; }

signals:
    // An attempt chose a database and starts to open it.
    void AttemptStarted(const QString &connectionString);

private:
    void Open();
    void ProbeAnswered();
    void ProbeFailed();
    void DropProbe();

    TVDBConnection &m_connection;
    const TVProgramSettings_Vantrel20 &m_settings;
    const Reported m_reported;
    const Options m_options;
    std::function<void()> m_afterConnect;
    bool m_resumed = false;
    bool m_connectedAnew = false;
    TVTimeStamp m_lastAttempt;
    TVDBConnectionSettings m_applied;
    TVDBError m_lastError;
    int m_attempts = 0;
    bool m_reportMasked = false;
    bool m_failedAttempt = false;
    // The reachability probe of a PostgreSQL server in flight.
    QPointer<QTcpSocket> m_probe;
};
