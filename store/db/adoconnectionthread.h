#pragma once

#include "core/settings/dbconnectionsettings.h"
#include "core/settings/programsettings.h"
#include "core/time_stamp.h"
#include "store/db/db_claim.h"
#include "store/db/db_connection.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// Whose connection is kept: the desktop window's views, or the engine's.
enum class TVConnectionMode : int { Desktop = 0, Engine = 1 };

struct TVADOConnectionOptions {
    // Pause between two attempts to open a closed connection.
    std::chrono::milliseconds retryPeriod{2000};
    const TVClock *clock = &TVClock::System();
    // Names the user in the connection name.
    QString purpose = QStringLiteral("engine");
    // The engine's connection claims its database right after each open
    // (TVDBClaim: one engine per database). owner: who this engine is, for
    // whoever is refused (empty: program, pid and host); report: the outcome
    // of every claim, with the refusal's text, on the connection's thread.
    QString claimOwner;
    std::function<void(bool held, const QString &refusal)> claimReport;
};

// Keeps one database connection open for the thread that owns it: while it
// is closed, every retry period it chooses the connection string and
// time-outs for its mode and opens it again. The owning thread calls
// KeepConnected on every turn of its own loop and is the only thread that
// opens, queries or closes the connection (a QSqlDatabase belongs to the
// thread that opened it).
//
// In engine mode the keeper also holds the engine's claim on the database
// while the connection is open; a claim that is refused (another engine
// works there) counts as a failed attempt and is tried again a period later.
//
// The connection string may carry a password: GetConnectionString is for
// comparing, never for a log line or a status screen.
class TVADOConnectionThread {
public:
    using Options = TVADOConnectionOptions;
    // The connection string the engine reported in its last status snapshot,
    // for the desktop mode; nullopt while none has arrived.
    using ReportedConnectionString = std::function<std::optional<QString>()>;

    // settings: the program settings, not owned, read (under their lock) at
    // every attempt so that a reload takes effect at the next reconnection.
    TVADOConnectionThread(TVConnectionMode mode, const TVProgramSettings_Vantrel20 &settings,
                          ReportedConnectionString reported = {}, const Options &options = Options());
    TVADOConnectionThread(const TVADOConnectionThread &) = delete;
    TVADOConnectionThread &operator=(const TVADOConnectionThread &) = delete;

    // The string and time-outs for the mode, or nullopt when there is
    // nothing to connect to yet (desktop mode before the first snapshot).
    // Engine: the "Services" database. Desktop outside service mode, or in
    // service mode without ClientConnectMode: the reported string with the
    // "Services" time-outs. Desktop in service mode with ClientConnectMode:
    // the "Client Services" database.
    static std::optional<TVDBConnectionSettings> Choose(TVConnectionMode mode,
                                                        const TVProgramSettingsDBSnapshot &settings,
                                                        const std::optional<QString> &reported);

    // One turn of the keeper: when the connection is closed and the retry
    // period has passed since the last attempt (the first attempt comes at
    // once), opens it. True when the connection is open afterwards.
    bool KeepConnected();
    bool IsOpen() const { return m_connection.IsOpen(); }
    // Closes the connection; the next attempt follows after the retry period.
    void Close();

    TVDBConnection &GetConnection() { return m_connection; }
    // The string the last attempt used (empty before the first one).
    const QString &GetConnectionString() const { return m_appliedConnectionString; }
    // Why the last attempt failed; no error after a success. Kind Refused:
    // the engine's database opened but cannot be written.
    const TVDBError &GetLastError() const { return m_lastError; }
    // Counts the attempts that were made, for the owner's log.
    int GetAttemptCount() const { return m_attempts; }
    // Optional schema additions the last connect could not make (an index
    // the database refused), for the owner's log; the connection works
    // without them.
    const QStringList &GetSchemaNotes() const { return m_schemaNotes; }
    // The names of those additions, in the same order.
    const QStringList &GetSkippedSchemaSteps() const { return m_skippedSchemaSteps; }

private:
    const TVConnectionMode m_mode;
    const TVProgramSettings_Vantrel20 &m_settings;
    const ReportedConnectionString m_reported;
    bool Claim();

    const Options m_options;
    TVDBConnection m_connection;
    TVDBClaim m_claim;
    TVTimeStamp m_lastAttempt;
    QString m_appliedConnectionString;
    TVDBError m_lastError;
    int m_attempts = 0;
    QStringList m_schemaNotes;
    QStringList m_skippedSchemaSteps;
};
