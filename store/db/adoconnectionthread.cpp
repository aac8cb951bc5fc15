#include "store/db/adoconnectionthread.h"

#include "store/db/schema_check.h"
#include "store/db/schema_upgrade.h"
#include "store/db/write_probe.h"

TVADOConnectionThread::TVADOConnectionThread(TVConnectionMode mode, const TVProgramSettings_Vantrel20 &settings,
                                             ReportedConnectionString reported, const Options &options)
    : m_mode(mode), m_settings(settings), m_reported(std::move(reported)), m_options(options)
{
}

std::optional<TVDBConnectionSettings> TVADOConnectionThread::Choose(TVConnectionMode mode,
                                                                    const TVProgramSettingsDBSnapshot &settings,
                                                                    const std::optional<QString> &reported)
{
    if (mode == TVConnectionMode::Engine)
        return settings.serverDB;
    if (settings.windowsServiceMode && settings.clientConnectMode != 0)
        return settings.clientDB;
    // The database the engine (or the daemon) works on. An empty reported
    // string is a real answer: the engine uses the embedded default.
    if (!reported)
        return std::nullopt;
    TVDBConnectionSettings chosen = settings.serverDB;
    chosen.SetConnectionString(*reported);
    return chosen;
}

bool TVADOConnectionThread::KeepConnected()
{
    if (m_connection.IsOpen())
        return true;
    if (!m_lastAttempt.IsNever() && m_lastAttempt.ElapsedUntilNow(*m_options.clock) < m_options.retryPeriod)
        return false;
    m_lastAttempt = TVTimeStamp::Now(*m_options.clock);
    const std::optional<TVDBConnectionSettings> chosen =
        Choose(m_mode, m_settings.GetDBSnapshot(), m_reported ? m_reported() : std::nullopt);
    if (!chosen) {
        m_lastError = TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("no database reported yet"));
        return false;
    }
    m_appliedConnectionString = chosen->GetConnectionString();
    ++m_attempts;
    if (!m_connection.Open(*chosen, m_options.purpose)) {
        m_lastError = m_connection.GetLastError();
        return false;
    }
    // A database that never got the schema file would fail every query; it
    // is no connection the gateway can use, and the reason says what to load.
    const TVSchemaCheck schema = CheckGatewaySchema(m_connection.Database());
    if (!schema.IsComplete()) {
        m_lastError = TVDBError::Make(TVDBErrorKind::NoConnection,
                                      MissingSchemaReason(m_connection.Database(), schema));
        m_connection.Close();
        return false;
    }
    if (m_mode == TVConnectionMode::Engine && !Claim())
        return false;
    // A database made from an older schema file gets the gateway's newer
    // columns and indexes before anything relies on them.
    const TVSchemaUpgradeResult upgrade = UpgradeSchema(m_connection.Database());
    m_schemaNotes = upgrade.skipped;
    m_skippedSchemaSteps = upgrade.skippedSteps;
    if (!upgrade.ok) {
        m_lastError = upgrade.error;
        m_lastError.kind = TVDBErrorKind::NoConnection;
        Close();
        return false;
    }
    // The engine records every send; a database it cannot write is no
    // database to send with (see ProbeWrite). Tried again at every attempt.
    if (m_mode == TVConnectionMode::Engine) {
        const TVDBError write = ProbeWrite(m_connection.Database());
        if (write.IsError()) {
            m_lastError = write;
            Close();
            return false;
        }
    }
    m_lastError = {};
    return true;
}

bool TVADOConnectionThread::Claim()
{
    TVDBError error;
    const QString owner = m_options.claimOwner.isEmpty() ? TVDBClaim::DescribeThisProcess() : m_options.claimOwner;
    const bool held = m_claim.Take(m_connection.Database(), owner, error);
    if (m_options.claimReport)
        m_options.claimReport(held, held ? QString() : error.text);
    if (held)
        return true;
    m_lastError = error;
    m_lastError.kind = TVDBErrorKind::NoConnection;
    // Refused: what the connection made beside the database (reached by
    // another name, a hard link) goes with it.
    m_claim.Release();
    m_connection.CloseRemovingWhatItMade();
    m_lastAttempt = TVTimeStamp::Now(*m_options.clock);
    return false;
}

void TVADOConnectionThread::Close()
{
    // On the open connection, so that the claim is free at once for the
    // engine that follows (a restart with new settings).
    m_claim.Release();
    m_connection.Close();
    m_lastAttempt = TVTimeStamp::Now(*m_options.clock);
}
