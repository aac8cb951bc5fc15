#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class TVCommandRunner;
class TVProgramSettings_Vantrel20;

struct TVServiceControlOptions {
    // "quelvo258.service"
    QString unitName;
    // The daemon program that installs and removes its own unit.
    QString daemonProgram;
    // Passed on as --config when not empty (a daemon file other than the
    // default one).
    QString daemonConfigFile;
    // Run the daemon's --install and --uninstall through pkexec (not root).
    bool elevate = false;
    QString systemctl = QStringLiteral("systemctl");
    QString pkexec = QStringLiteral("pkexec");

    // A state query; a start, stop or reload (systemd waits for the unit);
    // an installation (pkexec waits for the password).
    std::chrono::milliseconds queryTimeout{15000};
    std::chrono::milliseconds controlTimeout{120000};
    std::chrono::milliseconds installTimeout{300000};
    // Waiting for the unit to appear, or to stop: a query this often, at
    // most so many times.
    std::chrono::milliseconds pollInterval{250};
    int pollLimit = 80;

    // For the settings' service: the unit named after it, the daemon next to
    // this program (or in InstallDir, or on PATH), the daemon's settings file
    // when QUELVO_CONFIG names one, pkexec when not root.
    static TVServiceControlOptions For(const TVProgramSettings_Vantrel20 &settings);
    // "QUELVO258" -> "quelvo258.service", as the daemon names its unit.
    static QString UnitName(const QString &serviceName);
    // "QUELVO25.EXE" -> "quelvo25": where it is found, else the bare name.
    static QString DaemonProgram(const TVProgramSettings_Vantrel20 &settings);
};

// Installs, removes, starts, stops and reloads the daemon's systemd unit and
// asks for its state. Every operation runs its commands as child processes
// and reports through its callback on the GUI thread; nothing here waits,
// so the window stays responsive. A command that fails reports its error
// output; one that takes longer than its time-out is killed and reported.
// Destroying the controller kills what still runs and drops the callbacks.
//
// States are ServiceState numbers (service_state.h).
class TVServiceController : public QObject {
    Q_OBJECT
public:
    using StateDone = std::function<void(int state, const QString &error)>;
    using Done = std::function<void(bool ok, const QString &error)>;

    explicit TVServiceController(const TVServiceControlOptions &options, QObject *parent = nullptr);

    const TVServiceControlOptions &GetOptions() const { return m_options; }
    // Commands running now.
    int Running() const;

    // "systemctl show"; an unreachable systemd counts as not installed.
    void QueryState(StateDone done);
    void Start(Done done);
    void Stop(Done done);
    // The running daemon re-reads its settings file (SIGHUP).
    void Reload(Done done);
    // The daemon's --install, then waits until the unit is there, then
    // starts it (also when it never appeared: the start then says why).
    void Install(Done done);
    // Stops the unit, waits until it is stopped, then the daemon's
    // --uninstall.
    void Uninstall(Done done);
    // Queries until reached(state) holds or pollLimit queries were made;
    // done gets the last state.
    void WaitForState(std::function<bool(int)> reached, StateDone done);

private:
    void RunSystemctl(const QString &verb, std::chrono::milliseconds timeout, Done done);
    void RunDaemon(const QString &action, Done done);
    void Poll(std::function<bool(int)> reached, int left, StateDone done);

    TVServiceControlOptions m_options;
    TVCommandRunner *m_runner; // child
};
