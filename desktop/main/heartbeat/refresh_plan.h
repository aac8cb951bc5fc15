#pragma once

#include "desktop/main/heartbeat/refresh_stopwatches.h"

#include <QString>

#include <optional>

struct TVProgramSettingsDBSnapshot;

// Which lists a heartbeat reloads: each is due when its stopwatch is pinned
// (a change notice, a device's change time or a dialog asked for it) or when
// more than 20 whole seconds have passed since it was last reloaded. The
// three message stopwatches (inbox, outbox, status report) reload the
// message views together.
struct TVRefreshPlan {
    static constexpr int kMaxAgeSeconds = 20;

    bool messageLists = false;
    bool contacts = false;
    bool groups = false;
    bool tasks = false;

    bool Any() const { return messageLists || contacts || groups || tasks; }

    static TVRefreshPlan Due(const RefreshStopwatches &stopwatches);
    // Starts the stopwatches of the lists that were reloaded.
    void MarkDone(RefreshStopwatches &stopwatches) const;
};

// The connection string the window's connection should use: in service
// mode with ClientConnectMode on, the "Client Services" database of the
// window's own settings; otherwise the string the engine (or the daemon)
// reported in its last status snapshot, empty while none came.
QString WantedConnectionString(const TVProgramSettingsDBSnapshot &settings, const std::optional<QString> &reported);
