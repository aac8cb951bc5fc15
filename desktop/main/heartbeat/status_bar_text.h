#pragma once

#include "desktop/main/link/link_client_state.h"

#include <QString>

#include <optional>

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

    // The panel beside it: the engine as the explorer's device node names it
    // ("Corvane [Started]", "Corvane @host:port [Connecting...]"; "Corvane"
    // alone before the first report), and in service mode where the link to
    // the daemon at linkAddress ("host:port") stands.
    static QString Engine(const QString &nodeText, std::optional<LinkClientState> link,
                          const QString &linkAddress = {});
    // "Link: 127.0.0.1:2026 refused the connection (is the daemon running?)"
    // and the like.
    static QString Link(LinkClientState state, const QString &address);

    // Why the window waits, and what to do, beside the panel that says it
    // connects. settingsFile: the window's own settings file.
    // The daemon reported its database with the password masked: the
    // window never tries that, it needs a database string of its own.
    static QString MaskedPassword(const QString &settingsFile);
    // The window's own engine cannot work on its database (problem: the
    // engine's reason, as logged); a database another engine holds is told
    // apart, with how to follow that engine instead.
    static QString EngineProblem(const QString &problem, const QString &settingsFile);
    // The window's own connection failed (error: the driver's reason).
    static QString DatabaseProblem(const QString &error);
};
