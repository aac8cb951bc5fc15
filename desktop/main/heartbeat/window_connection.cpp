/*
 * Keeps the window's own database connection open. KeepConnected acts only once resumed, with no
 * probe running and no connection open; it then waits out the retry period, chooses settings from
 * the window's settings and the engine's report, caps their time-outs and opens them. For a
 * PostgreSQL server reached over TCP it first connects a QTcpSocket probe, and only once that
 * probe answers does ProbeAnswered open the connection; ProbeFailed records the failure instead.
 * Each outcome updates the attempt time, the last error and the masked, failed and
 * fresh-connection flags; TakeConnectedAnew hands out the fresh-connection flag once.
 */
#include "desktop/main/heartbeat/window_connection.h"

#include "core/settings/connectionstring.h"
#include "core/settings/programsettings.h"
#include "store/db/adoconnectionthread.h"
#include "store/db/db_connection.h"
#include "store/db/db_connection_string.h"

#include <QTcpSocket>

#include <algorithm>

namespace {

constexpr int kPostgreSQLPort = 5432;

int Capped(int seconds, std::chrono::seconds cap)
{
    const int limit = int(cap.count());
    // Zero or a negative value counts as unset and gets the cap: with a 5 s cap, 30 gives 5 and 0
    // gives 5.
    return seconds > 0 ? std::min(seconds, limit) : limit;
}

// The TCP host and port of a PostgreSQL server, when the string names one;
// nullopt for SQLite and for a local socket (no host, or a folder), which
// answer at once.
std::optional<std::pair<QString, quint16>> NetworkServer(const QString &connectionString)
{
    const TVDBConnectionStringResult parsed = ParseDBConnectionString(connectionString);
    if (!parsed.params || parsed.params->driver != TVDBDriver::PostgreSQL)
        return std::nullopt;
    const QString &host = parsed.params->host;
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // A missing or zero port falls back to PostgreSQL's default.
    const int port = parsed.params->port > 0 ? parsed.params->port : kPostgreSQLPort;
    return std::make_pair(host, quint16(port));
}

} // namespace

TVWindowConnection::TVWindowConnection(TVDBConnection &connection, const TVProgramSettings_Vantrel20 &settings,
                                       Reported reported, const Options &options, QObject *parent)
    : QObject(parent), m_connection(connection), m_settings(settings), m_reported(std::move(reported)),
      m_options(options)
{
}

TVWindowConnection::~TVWindowConnection() { DropProbe(); }

bool TVWindowConnection::IsConnected() const { return m_connection.IsOpen(); }

// Reads and clears the flag in one step, so only the first caller after an open sees true.
bool TVWindowConnection::TakeConnectedAnew() { return std::exchange(m_connectedAnew, false); }

void TVWindowConnection::Disconnect(bool atOnce)
{
    DropProbe();
    m_connection.Close();
    m_connectedAnew = false;
    m_reportMasked = false;
    m_failedAttempt = false;
    // With atOnce the last attempt is left unset, so the next KeepConnected tries without waiting
    // out the retry period.
    m_lastAttempt = atOnce ? TVTimeStamp() : TVTimeStamp::Now(*m_options.clock);
}

void TVWindowConnection::KeepConnected()
{
    // A running probe counts as an attempt still under way.
    if (!m_resumed || m_probe || m_connection.IsOpen())
        return;
    // With a 2 s retry period, for example, an attempt 1.5 s ago makes this call return without
    // trying.
    if (!m_lastAttempt.IsNever() && m_lastAttempt.ElapsedUntilNow(*m_options.clock) < m_options.retryPeriod)
        return;
    const std::optional<TVDBConnectionSettings> chosen = TVADOConnectionThread::Choose(
        TVConnectionMode::Desktop, m_settings.GetDBSnapshot(), m_reported ? m_reported() : std::nullopt);
    if (!chosen) {
        // Looked at again at the next turn: the report may come any moment.
        m_lastError = TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("no database reported yet"));
        // Nothing was tried, so m_lastAttempt stays as it was and neither flag is raised.
        m_reportMasked = false;
        m_failedAttempt = false;
        return;
    }
    m_lastAttempt = TVTimeStamp::Now(*m_options.clock);
    // A masked password is never tried; the attempt is still stamped, so the next check waits out
    // the retry period.
    m_reportMasked = TVConnectionString::HasMaskedSecret(chosen->GetConnectionString());
    if (m_reportMasked) {
        m_lastError = TVDBError::Make(TVDBErrorKind::NoConnection,
                                      QStringLiteral("the database string came with its password masked"));
        m_failedAttempt = false;
        return;
    }
    // The caps are applied after Assign, so the window's short limits win over the chosen
    // settings.
    m_applied.Assign(*chosen);
    m_applied.SetConnectionTimeout(Capped(chosen->GetConnectionTimeout(), m_options.connectTimeout));
    m_applied.SetCommandTimeout(Capped(chosen->GetCommandTimeout(), m_options.commandTimeout));
    ++m_attempts;
    // Emitted before either the probe or the open, and also for attempts that go on to fail.
    emit AttemptStarted(m_applied.GetConnectionString());

    const auto server = NetworkServer(m_applied.GetConnectionString());
    // SQLite and local sockets skip the probe and are opened synchronously here.
    if (!server) {
        Open();
        return;
    }
    // Reached first without waiting; the open follows once it answered.
    auto *probe = new QTcpSocket(this);
    // Stored before connecting, so both slots and DropProbe can find the socket.
    m_probe = probe;
    connect(probe, &QTcpSocket::connected, this, &TVWindowConnection::ProbeAnswered);
    connect(probe, &QTcpSocket::errorOccurred, this, &TVWindowConnection::ProbeFailed);
    probe->connectToHost(server->first, server->second);
}

void TVWindowConnection::ProbeAnswered()
{
    // The probe only tested that the host is reachable; it is dropped before the real open.
    DropProbe();
    Open();
}

void TVWindowConnection::ProbeFailed()
{
    // The reason is read before DropProbe, which clears m_probe and schedules the socket's
    // deletion.
    const QString reason = m_probe ? m_probe->errorString() : QString();
    DropProbe();
    m_lastError = TVDBError::Make(TVDBErrorKind::NoConnection,
                                  QStringLiteral("the database server does not answer: ") + reason);
    m_failedAttempt = true;
    // Stamped so the next try waits out the retry period.
    m_lastAttempt = TVTimeStamp::Now(*m_options.clock);
}

void TVWindowConnection::DropProbe()
{
    if (!m_probe)
        return;
    QTcpSocket *probe = m_probe;
    m_probe = nullptr;
    // The signals are cut first, so abort cannot reach this object's slots. Deletion is left to
    // the event loop because this may run from inside the socket's own signal.
    probe->disconnect(this);
    probe->abort();
    probe->deleteLater();
}

void TVWindowConnection::Open()
{
    // A connection option in the string itself overrides the settings'
    // time-outs; the window keeps its short ones all the same.
    const TVDBConnectionStringResult parsed = ParseDBConnectionString(m_applied.GetConnectionString());
    bool opened = false;
    if (!parsed.params) {
        opened = m_connection.Open(m_applied, QStringLiteral("desktop"));
    } else {
        TVDBConnectionParams params = *parsed.params;
        // value_or(0) lets Capped use the cap when the string names no time-out.
        params.connectTimeoutSeconds = Capped(params.connectTimeoutSeconds.value_or(0), m_options.connectTimeout);
        params.commandTimeoutSeconds = Capped(params.commandTimeoutSeconds.value_or(0), m_options.commandTimeout);
        TVDBTimeouts timeouts;
        // These come from m_applied, which KeepConnected has already capped.
        timeouts.connect = std::chrono::seconds(m_applied.GetConnectionTimeout());
        timeouts.command = std::chrono::seconds(m_applied.GetCommandTimeout());
        opened = m_connection.Open(params, QStringLiteral("desktop"), timeouts);
    }
    // Stamped whether or not the open succeeded, so a failure waits out the retry period.
    m_lastAttempt = TVTimeStamp::Now(*m_options.clock);
    if (!opened) {
        m_lastError = m_connection.GetLastError();
        m_failedAttempt = true;
        return;
    }
    m_lastError = {};
    m_failedAttempt = false;
    m_connectedAnew = true;
    // Runs after the flags are set, so an exception here still leaves the connection counted as
    // open and fresh.
    if (m_afterConnect) {
        try {
            m_afterConnect();
        } catch (...) {
            // A failed probe leaves the dialect as it was; the views still work.
        }
    }
}
