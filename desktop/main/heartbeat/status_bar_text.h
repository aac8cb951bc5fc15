#pragma once

#include <QString>

// Panel 0 of the status bar: "Connected to SMS Database" while the window's
// database connection is up; otherwise one step per heartbeat of a small
// animation (base, base ".", base "..", base "...", base again) of
// "Connecting to Corvane system service" while in service mode the daemon
// has not reported its database yet, else of "Connecting to SMS Database".
class TVStatusBarText {
public:
    static QString Connected();
    static QString ConnectingToService();
    static QString ConnectingToDatabase();

    // The text after current.
    static QString Next(const QString &current, bool connected, bool waitingForService);
    // The step of the animation after current for that base text.
    static QString Animate(const QString &current, const QString &base);
};
