#pragma once

#include <QString>

// The daemon's state as the settings window shows it: the numbers the
// service check box has always known, read from what systemd reports.
enum ServiceState : int {
    ServiceNotFound = -1, // not installed, or systemd cannot be asked
    ServiceStopped = 1,
    ServiceStartPending = 2,
    ServiceStopPending = 3,
    ServiceRunning = 4,
    ServiceContinuePending = 5,
    ServicePausePending = 6,
    ServicePaused = 7,
};

class TVServiceStateText {
public:
    // LoadState and ActiveState of the unit: "not-found" (or nothing read)
    // is not installed; active, reloading and refreshing run; activating
    // starts; deactivating stops; inactive, failed and anything else of a
    // loaded unit count as stopped.
    static int FromSystemd(const QString &loadState, const QString &activeState);
    // The "Key=Value" lines of "systemctl show --property=LoadState,ActiveState".
    static int FromShowOutput(const QString &output);

    // Installed in any state (1 to 7).
    static bool IsInstalled(int state) { return state >= ServiceStopped && state <= ServicePaused; }

    // 1 "Stopped", 2 "Starting", 4 "Started", 5 "Starting", 6 "Pausing",
    // 7 "Paused"; none for 3 and -1.
    static QString StateText(int state);
    // "Install Corvane as systemd service " + "(" + state text + ")" when
    // the state has a text: the caption of the service check box.
    static QString CheckBoxCaption(int state);
};
