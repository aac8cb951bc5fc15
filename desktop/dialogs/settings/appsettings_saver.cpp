/*
 * Carries out a save of the settings window as a chain of steps, each taking the next as a
 * callback. SaveOwnFile writes an edited copy and then adopts it into the live settings.
 * WriteDaemonFile puts the changed service values into the daemon's file. ServiceStep installs or
 * removes the system service. FinishSave asks a running service to reload before Finished reports
 * to the window. The per-save state (restart flags, daemon changes, daemon-file and just-installed
 * flags) is reset in Save and read by later steps. Service queries and commands answer through
 * callbacks, so control returns to the event loop between steps.
 */
#include "desktop/dialogs/settings/appsettings_saver.h"

#include "core/settings/programsettings.h"
#include "desktop/dialogs/settings/service_state.h"

#include <QFileInfo>

// Options not given fall back to ones derived from the live settings (controller) or the writer's
// defaults; both helpers are QObject children of the saver.
TVAppSettingsSaver::TVAppSettingsSaver(TVProgramSettings_Vantrel20 &live, const TVAppSettingsOptions &options,
                                       Window &window, QWidget *parent)
    : QObject(parent), m_live(live), m_options(options), m_window(window), m_parent(parent),
      m_controller(new TVServiceController(m_options.service.value_or(TVServiceControlOptions::For(live)), this)),
      m_writer(new TVServicesFileWriter(m_options.writer.value_or(TVServicesFileWriter::DefaultOptions()), this))
{
}

// Fresh helpers replace the old ones, so answers of the abandoned save no longer reach this saver.
// The controller keeps the options it had, and the writer rebuilds its options from m_options.
void TVAppSettingsSaver::Cancel()
{
    const TVServiceControlOptions options = m_controller->GetOptions();
    delete m_controller;
    m_controller = new TVServiceController(options, this);
    delete m_writer;
    m_writer = new TVServicesFileWriter(m_options.writer.value_or(TVServicesFileWriter::DefaultOptions()), this);
}

bool TVAppSettingsSaver::Confirm(const QString &question, MessageBox::Button defaultButton)
{
    // Anything other than an explicit Yes counts as a refusal.
    return MessageBox::question(m_parent, question, QMessageBox::Yes | QMessageBox::No, defaultButton,
                                tr("Confirmation")) == QMessageBox::Yes;
}

void TVAppSettingsSaver::ShowFailure(const QString &text) { MessageBox::error(m_parent, text); }

QString TVAppSettingsSaver::DaemonFile() const
{
    return m_options.daemonFile.value_or(TVServicesFileWriter::DaemonFile());
}

// Compared as absolute paths, so a relative and an absolute name of the same file match.
bool TVAppSettingsSaver::SharesDaemonFile(const TVProgramSettings_Vantrel20 &settings) const
{
    return QFileInfo(DaemonFile()).absoluteFilePath() ==
           QFileInfo(TVServicesFileWriter::OwnFile(settings)).absoluteFilePath();
}

bool TVAppSettingsSaver::SaveOwnFile(const TVAppSettingsValues &values)
{
    // Works on a copy, so a failed write leaves m_live untouched.
    TVProgramSettings_Vantrel20 edited;
    edited.Assign(m_live);
    values.Apply(edited);
    const QString file = TVServicesFileWriter::OwnFile(edited);
    QString error;
    // When both files are one, a full save would rewrite the service keys without the question, so
    // only the changed keys outside the Services group are written here.
    if (SharesDaemonFile(edited)) {
        // The daemon's file: the window's own values that changed go in
        // where they stand; the "Services" ones only after the question.
        QList<TVSettingsChange> own;
        // Paths are group, slash, key; the trailing slash keeps a group whose name merely starts
        // the same from matching.
        const QString services = TVProgramSettings_Vantrel20::ServicesGroupName() + u'/';
        for (const TVSettingsChange &change : ChangedValues(m_live, edited))
            if (!change.path.startsWith(services))
                own.append(change);
        // An empty list writes nothing and still counts as success, so the copy is taken over
        // below.
        if (!own.isEmpty() && !TVSettingsText::Write(file, edited.GetSettingsGroup(), own, error)) {
            ShowFailure(tr("The settings could not be saved to %1:\n%2").arg(file, error));
            return false;
        }
    } else if (!edited.SaveToRegistry(file)) {
        ShowFailure(tr("The settings could not be saved to %1:\n%2").arg(file, edited.GetLastErrorText()));
        return false;
    }
    // Reached only after a successful write.
    m_live.Assign(edited);
    return true;
}

bool TVAppSettingsSaver::Save(const TVAppSettingsValues &values)
{
    // The old connection string and mode feed the restart decision, and the full copy feeds the
    // diff of service values.
    const QString oldConnectionString = m_live.GetServerSettings().GetDBConnectionSettings().GetConnectionString();
    const bool oldServiceMode = m_live.GetWindowsServiceMode();
    TVProgramSettings_Vantrel20 before;
    before.Assign(m_live);

    if (!SaveOwnFile(values))
        return false;
    // The connection string is compared as submitted, while the new mode is read from m_live after
    // the values were applied.
    m_restart = TVSettingsRestart::Decide(oldConnectionString, values.serverConnectionString, oldServiceMode,
                                          m_live.GetWindowsServiceMode());
    m_daemonChanges = TVDaemonFileChanges::Of(before, m_live);
    // Reset here so nothing from an earlier save carries over.
    m_daemonHasServices = false;
    m_justInstalled = false;
    m_window.SetBusy(true);
    // Order: daemon file, then the service step, then FinishSave. Each step calls next on every
    // one of its paths.
    WriteDaemonFile([this] { ServiceStep([this] { FinishSave(); }); });
    // True although later steps are still pending; their outcome reaches the window through
    // Finished.
    return true;
}

void TVAppSettingsSaver::WriteDaemonFile(Next next)
{
    const QString daemonFile = DaemonFile();
    QStringList withheld;
    // These are the Services passwords left out by TVDaemonFileChanges::Of, shown under the key
    // names used in the file.
    for (const QString &path : std::as_const(m_daemonChanges.withheld))
        withheld << TVDaemonFileChanges::FileKey(path);
    const QString withheldText =
        withheld.isEmpty() ? QString()
                           : tr("%1 is not written there: the built-in link password is public and an empty one "
                                "would stop the service; type a password of your own.")
                                 .arg(withheld.join(QStringLiteral(", ")));
    // With no changes there is at most a note about withheld keys, then the chain goes straight
    // on.
    if (m_daemonChanges.changes.isEmpty()) {
        if (!withheld.isEmpty())
            MessageBox::information(m_parent, tr("The SMS service reads its settings from %1.").arg(daemonFile)
                                                  + u' ' + withheldText);
        next();
        return;
    }
    QStringList keys;
    for (const TVSettingsChange &change : std::as_const(m_daemonChanges.changes))
        keys << QStringLiteral("    ") + TVDaemonFileChanges::FileKey(change.path);
    // An injected check takes precedence over the writer's own.
    const bool writable = m_options.canWriteDaemonFile ? m_options.canWriteDaemonFile(daemonFile)
                                                       : TVServicesFileWriter::CanWrite(daemonFile);
    QString question = tr("The SMS service reads its settings from %1. Write the settings you changed there too?")
                           .arg(daemonFile)
        + QStringLiteral("\n\n") + keys.join(u'\n') + QStringLiteral("\n\n")
        + tr("Nothing else in that file changes.");
    // The question is still asked when the file is not writable; a Yes then leads to the elevated
    // write below.
    if (!writable)
        question += u' ' + tr("You may not change that file: it is saved as administrator.");
    if (!withheldText.isEmpty())
        question += QStringLiteral("\n\n") + withheldText;
    // Declining leaves m_daemonHasServices false, so no reload is requested on account of the
    // file.
    if (!Confirm(question, QMessageBox::Yes)) {
        next();
        return;
    }
    if (writable) {
        QString error;
        // True only when the file now holds the changes; FinishSave turns that into a reload
        // unless the service was just installed.
        m_daemonHasServices = TVServicesFileWriter::Write(m_daemonChanges.changes, daemonFile, error);
        if (!m_daemonHasServices)
            ShowFailure(tr("The SMS service settings could not be saved to %1, which the service reads:\n%2")
                            .arg(daemonFile, error));
        next();
        return;
    }
    // The same changes go through the writer's elevated path, and next runs from its callback.
    m_window.SetBusy(true, tr("Saving the SMS service settings..."));
    m_writer->WriteAsAdministrator(m_daemonChanges.changes, daemonFile,
                                   [this, daemonFile, next](bool ok, const QString &error) {
                                       m_daemonHasServices = ok;
                                       if (!ok)
                                           ShowFailure(tr("The SMS service settings could not be saved to %1:\n%2")
                                                           .arg(daemonFile, error));
                                       next();
                                   });
}

void TVAppSettingsSaver::ServiceStep(Next next)
{
    // Acts on the window's choice only once it showed the state found on
    // the system.
    const std::optional<bool> wanted = m_window.WantedService();
    if (!wanted) {
        next();
        return;
    }
    if (*wanted)
        InstallService(next);
    else
        UninstallService(next);
}

void TVAppSettingsSaver::InstallService(Next next)
{
    // The state is read and shown first; install is offered only when no service is found, and any
    // other state goes straight on.
    m_controller->QueryState([this, next](int state, const QString &) {
        m_window.ShowServiceState(state);
        m_window.ShowWantedService(true);
        if (state != ServiceNotFound) {
            next();
            return;
        }
        if (!Confirm(tr("Install and Start Quelvo PC Corvane as systemd service on 'localhost'?"))) {
            next();
            return;
        }
        m_window.SetBusy(true, tr("Installing the SMS service..."));
        m_controller->Install([this, next](bool ok, const QString &error) {
            if (!ok)
                ShowFailure(tr("The SMS service could not be installed and started:\n%1").arg(error));
            // The state is read again whether or not the install worked, so the window shows what
            // is there now.
            m_controller->QueryState([this, ok, next](int state, const QString &) {
                m_window.ShowServiceState(state);
                if (ok) {
                    // Started just now with the settings saved before.
                    m_justInstalled = true;
                    // This may switch the window to service mode and save again, before next runs.
                    SwitchToServiceMode();
                }
                next();
            });
        });
    });
}

void TVAppSettingsSaver::UninstallService(Next next)
{
    m_controller->QueryState([this, next](int state, const QString &) {
        m_window.ShowServiceState(state);
        m_window.ShowWantedService(false);
        // Nothing installed means nothing to remove.
        if (!TVServiceStateText::IsInstalled(state)) {
            next();
            return;
        }
        if (!Confirm(tr("Stop and Uninstall Quelvo PC Corvane systemd service on 'localhost'?"))) {
            // Declining removal clears any service restart decided earlier.
            m_restart.service = false;
            next();
            return;
        }
        m_window.SetBusy(true, tr("Stopping and removing the SMS service..."));
        m_controller->Uninstall([this, next](bool ok, const QString &error) {
            // Cleared whether removal worked or not.
            m_restart.service = false;
            if (!ok) {
                ShowFailure(tr("The SMS service could not be stopped and removed:\n%1").arg(error));
                // The service may have changed even though removal failed, so its state is read
                // anew.
                m_window.RefreshServiceState();
                next();
                return;
            }
            SwitchToStandAlone(next);
        });
    });
}

void TVAppSettingsSaver::SwitchToServiceMode()
{
    TVAppSettingsValues values = m_window.CurrentValues();
    // Already in service mode, or the user declines: nothing changes.
    if (values.serviceMode || !Confirm(tr("Switch GUI Mode Settings to 'Connect to Corvane systemd service' ?")))
        return;
    // The window then reaches the daemon installed here, on the port and
    // with the password the daemon listens with.
    values.serviceMode = true;
    // Example: server port 8000 with password p makes the client connect to localhost:8000 with p.
    values.clientPort = values.serverPort;
    values.clientHost = QStringLiteral("localhost");
    values.clientPassword = values.serverPassword;
    // m_justInstalled is set on this path, so FinishSave skips the reload, but this flag still
    // makes SaveFinished ask for a restart.
    m_restart.service = true;
    ShowAndSaveAgain(values);
}

void TVAppSettingsSaver::SwitchToStandAlone(Next next)
{
    // Not in service mode: nothing to switch, so the state is refreshed and the chain goes on.
    if (!m_window.CurrentValues().serviceMode) {
        m_window.RefreshServiceState();
        next();
        return;
    }
    // Waits for the service to be gone before offering Stand Alone. The callback may come with
    // another state, which is then only shown.
    m_controller->WaitForState([](int state) { return state == ServiceNotFound; },
                               [this, next](int state, const QString &) {
                                   m_window.ShowServiceState(state);
                                   if (state == ServiceNotFound &&
                                       Confirm(tr("Switch GUI Mode Settings to 'Stand Alone'?"))) {
                                       TVAppSettingsValues values = m_window.CurrentValues();
                                       values.serviceMode = false;
                                       // Leaving service mode asks for an engine restart.
                                       m_restart.engine = true;
                                       ShowAndSaveAgain(values);
                                   }
                                   next();
                               });
}

void TVAppSettingsSaver::ShowAndSaveAgain(const TVAppSettingsValues &values)
{
    // Shown first, so the window's CurrentValues match what is saved.
    m_window.ShowValues(values);
    // A failure is already shown by SaveOwnFile, and the chain goes on either way.
    SaveOwnFile(values);
}

void TVAppSettingsSaver::FinishSave()
{
    // Example: the daemon's file was written and nothing was installed, so a reload follows. After
    // a fresh install the service started with the saved values, so there is no reload.
    const bool reload = (m_restart.service || m_daemonHasServices) && !m_justInstalled;
    if (!reload) {
        Finished();
        return;
    }
    m_controller->QueryState([this](int state, const QString &) {
        // Only a running service is asked to reload.
        if (state != ServiceRunning) {
            Finished();
            return;
        }
        m_window.SetBusy(true, tr("The SMS service takes the new settings..."));
        m_controller->Reload([this](bool ok, const QString &error) {
            if (!ok)
                ShowFailure(tr("The SMS service could not take the new settings:\n%1").arg(error));
            Finished();
        });
    });
}

void TVAppSettingsSaver::Finished()
{
    m_window.SetBusy(false);
    // Either restart flag makes the window restart its engine or its link to the daemon.
    m_window.SaveFinished(m_restart.engine || m_restart.service);
}
