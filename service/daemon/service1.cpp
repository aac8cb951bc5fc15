/*
 * Reads the daemon's settings strictly, locks the settings file so that a second daemon on the
 * same file is refused, opens the log and builds the link server, whose factory makes the engine.
 * ServiceReload and ServiceStop do nothing until ServiceStart has succeeded (m_started). A reload
 * loads and locks the new settings before it frees anything, so a file that cannot be used leaves
 * the running engine alone. Each start raises m_generation; claim reports from the engine's thread
 * are queued to the main thread and dropped when they carry an older generation. While an engine
 * exists the log forwards its lines into the engine, and FreeLinkServer clears that forward before
 * the engine goes away.
 */
#include "service/daemon/service1.h"

#include "core/event_codes.h"
#include "core/settings/programsettings.h"
#include "core/settings/settingsfile.h"
#include "service/daemon/daemon_engine.h"
#include "service/daemon/daemon_settings.h"
#include "store/db/db_claim.h"

#include <QFileInfo>

namespace {

// Start and reload both read and lock this one path, so the lock covers the file that was read.
QString settingsFileInUse() { return TVSettingsLocation::PathForReading(TVSettingsScope::System); }

// --config sets QUELVO_CONFIG; either names the file explicitly.
bool settingsFileNamed() { return !qEnvironmentVariableIsEmpty(TVSettingsLocation::EnvironmentVariable()); }

}  // namespace

// The log is named from a default-constructed settings object, before any file is read.
TService1::TService1() : m_log(TVProgramSettings_Vantrel20().GetProductTitle())
{
    const TVProgramSettings_Vantrel20 settings;  // only the version numbers; nothing is read
    m_serviceName = settings.GetServiceName();
    m_versionText = settings.GetVersionText();
    m_displayName = QStringLiteral("Quelvo ") + m_versionText;
}

// Frees the link server (and so the engine) in the destructor body, while m_log and m_context
// still exist; members are destroyed only after this body.
TService1::~TService1() { FreeLinkServer(); }

bool TService1::LockSettingsFile(const QString &fileName, QString &errorText)
{
    // With no file there is nothing to lock: a daemon on the built-in defaults drops any lock it
    // held and runs.
    if (!QFileInfo::exists(fileName)) {
        m_settingsLock.Release();
        return true;
    }
    // On a reload of the same, unchanged file, the lock already held is kept rather than released
    // and taken again.
    if (m_settingsLock.IsHeld() && m_settingsLock.IsSameFileAs(fileName))
        return true;
    // A file saved anew (a new inode under the old name) is locked afresh.
    m_settingsLock.Release();
    QString reason;
    // Take reports one of three outcomes: the lock is taken, another process holds it, or a
    // failure whose text Take writes into reason.
    switch (m_settingsLock.Take(fileName, false, &reason)) {
    case TVFileLock::Result::Taken:
        return true;
    case TVFileLock::Result::HeldElsewhere: {
        const QList<qint64> pids = TVFileLock::HolderPids(fileName);
        // Names the first holder that HolderPids finds; with no pid found, a generic name stands
        // in.
        const QString holder = pids.isEmpty() ? QStringLiteral("another quelvo25") : TVFileLock::DescribeProcess(pids.first());
        errorText = QStringLiteral("%1 already runs with the settings file %2; one daemon per settings file: stop it "
                                   "first (or send it SIGHUP to make it read the file again)")
                        .arg(holder, fileName);
        return false;
    }
    case TVFileLock::Result::Failed:
        break;
    }
    // Only a Failed result reaches this point; Take's own reason becomes the error.
    errorText = reason;
    return false;
}

void TService1::OpenLog(const QString &fileName)
{
    QString logError;
    // A log file that cannot be opened does not stop the daemon; the note says the events go to
    // standard error only.
    if (!m_log.SetFile(fileName, logError))
        m_log.Note(QStringLiteral("quelvo25: %1; log events go to standard error only").arg(logError));
}

bool TService1::ServiceStart(QString &errorText)
{
    // named tells Load whether the file was chosen explicitly, which decides whether a missing
    // file is an error.
    TVDaemonSettings settings = TVDaemonSettings::Load(settingsFileInUse(), settingsFileNamed());
    if (!settings.IsUsable()) {
        errorText = settings.error;
        // The reason goes into the log file too when the file named one;
        // standard error gets it from the caller.
        if (settings.fileRead) {
            QString ignored;
            if (m_log.SetFile(settings.GetLogFileName(), ignored))
                m_log.Event(settings.errorCode ? settings.errorCode : kEventServiceStarting, settings.error, false);
        }
        return false;
    }
    // The lock is taken only once the settings are usable, so a daemon refused for bad settings
    // never holds the file.
    if (!LockSettingsFile(settings.fileName, errorText))
        return false;
    StartLinkServer(settings, QString());
    // Set only after a full start; reload and stop test it.
    m_started = true;
    return true;
}

bool TService1::ServiceReload(QString &errorText)
{
    // A reload before a successful start does nothing and leaves errorText untouched.
    if (!m_started)
        return false;
    TVDaemonSettings settings = TVDaemonSettings::Load(settingsFileInUse(), settingsFileNamed());
    if (settings.IsUsable() && !LockSettingsFile(settings.fileName, errorText))
        settings.error = errorText;
    if (!settings.IsUsable()) {
        errorText = settings.error;
        // An errorCode of 0 falls back to kEventTcpError.
        m_log.Event(settings.errorCode ? settings.errorCode : kEventTcpError,
                    QStringLiteral("SIGHUP: settings not reloaded, the engine runs on as it was: ") + settings.error);
        return false;
    }
    m_log.Event(kEventServiceStopping, QStringLiteral("SIGHUP received: restarting the engine with the settings of %1")
                                   .arg(settings.fileName));
    // The old link server and its engine are freed before the new one is built, so at most one
    // exists at a time.
    FreeLinkServer();
    StartLinkServer(settings, QStringLiteral(" reloaded"));
    return true;
}

void TService1::StartLinkServer(TVDaemonSettings &settings, const QString &how)
{
    // The log is opened under the new settings' file name first, so the start line and the notes
    // land in that file.
    OpenLog(settings.GetLogFileName());
    m_log.Event(kEventServiceStarting, QStringLiteral("%1, settings file %2%3, log file %4")
                                   .arg(m_displayName, settings.fileName, how, settings.GetLogFileName()));
    for (const TVDaemonSettings::Note &note : settings.notes)
        m_log.Event(note.code, note.text);

    // Captured by value in claimReport, so every report carries the number of the engine that sent
    // it.
    const int generation = ++m_generation;
    TVCorvaneOptions options;
    options.settingsFile = settings.fileName;
    options.logWriter.echo = [this](const QString &line) { m_log.EchoLine(line); };
    // The log file name is captured as a copy, because settings is only a reference whose program
    // is moved out below.
    options.logWriter.writeFailed = [this, logFile = settings.GetLogFileName()](const QString &error) {
        m_log.ReportWriteFailure(logFile, error);
    };
    options.logWriter.writeResumed = [this] { m_log.ReportWriteSuccess(); };
    options.connection.claimOwner =
        QStringLiteral("%1, settings %2").arg(TVDBClaim::DescribeThisProcess(), settings.fileName);
    options.connection.claimReport = [this, generation](bool held, const QString &refusal) {
        // On the engine's thread: the answer is the main thread's business.
        QMetaObject::invokeMethod(
            &m_context, [this, generation, held, refusal] { OnClaim(generation, held, refusal); }, Qt::QueuedConnection);
    };
    // The program settings move into a shared_ptr holding a unique_ptr, so the copyable factory
    // lambda can carry them; after this line settings.program is empty, and once the factory has
    // moved them on, the pointer left behind is empty too.
    auto engineSettings = std::make_shared<std::unique_ptr<TVProgramSettings_Vantrel20>>(std::move(settings.program));
    const TVEngineFactory engineFactory = [this, engineSettings, options](TVGSMObjectContainer &mailbox) {
        auto engine = std::make_unique<TVDaemonEngine>(mailbox, std::move(*engineSettings), options);
        // A plain pointer for the main thread's use; the link server owns the engine.
        m_engine = engine.get();
        return engine;
    };
    m_linkServer = std::make_unique<TVCorvane_TCPServer>(
        settings.link, settings.versionText, engineFactory,
        [this](int code, const QString &message) { m_log.Event(code, message); });
    // While the engine runs, the daemon's lines join its log writer, so the
    // file keeps the order in which things happened.
    m_log.SetForward([this](int code, const QString &message) { m_engine->GetEngine().PostLogEvent(code, message); });
}

void TService1::OnClaim(int generation, bool held, const QString &refusal)
{
    // Drops a report from an engine a reload has replaced, and every report after the daemon has
    // already failed.
    if (generation != m_generation || m_failed)
        return;
    if (held) {
        // Once set, this stays set for the daemon's whole life, across reloads too.
        m_claimHeld = true;
        return;
    }
    // Once this daemon has worked on the database, a refusal after a
    // reconnection is the engine's to retry; before that, another daemon
    // was there first and this one is the second.
    if (m_claimHeld)
        return;
    // Set before the handler runs, so a later refusal cannot call it again; the daemon ends with
    // exit code 1.
    m_failed = true;
    if (m_fatal)
        m_fatal(1, refusal);
}

void TService1::ServiceStop(const QString &reason)
{
    if (!m_started)
        return;
    // Cleared first, so a second call returns at once.
    m_started = false;
    m_log.Event(kEventServiceStopping, reason);
    FreeLinkServer();
    // Logged after the forward has been cleared, so this line goes through m_log's own output.
    m_log.Event(kEventServiceStopped, QString());
}

void TService1::FreeLinkServer()
{
    // The forward goes first so that no log line reaches an engine being destroyed; the reset then
    // destroys the engine, and the pointer that would dangle is cleared. With nothing started,
    // each step does nothing.
    m_log.SetForward({});
    m_linkServer.reset();
    m_engine = nullptr;
}
