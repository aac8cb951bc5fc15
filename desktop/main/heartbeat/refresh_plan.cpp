/*
 * Decides from the stopwatches which lists a tick reloads, restarts the stopwatches of the lists
 * that were reloaded, and picks the connection string the window should use. Due only reads the
 * stopwatches; MarkDone, given the same plan once the reloads have run, starts only the
 * stopwatches that plan named, so lists left out keep ageing toward the limit.
 */
#include "desktop/main/heartbeat/refresh_plan.h"

#include "core/settings/programsettings.h"

namespace {

bool IsDue(const TVPinTimer &stopwatch)
{
    // A pinned stopwatch is due at once; otherwise IsTimeout decides against kMaxAgeSeconds, so
    // one started 21 s ago is due.
    return stopwatch.IsPinned() || stopwatch.IsTimeout(TVRefreshPlan::kMaxAgeSeconds);
}

} // namespace

TVRefreshPlan TVRefreshPlan::Due(const RefreshStopwatches &stopwatches)
{
    TVRefreshPlan plan;
    // Any one of the three message stopwatches makes the message views due, since one reload
    // serves all three.
    plan.messageLists = IsDue(stopwatches.Get(RefreshStopwatch::Inbox)) ||
                        IsDue(stopwatches.Get(RefreshStopwatch::Outbox)) ||
                        IsDue(stopwatches.Get(RefreshStopwatch::StatusReport));
    plan.contacts = IsDue(stopwatches.Get(RefreshStopwatch::Contacts));
    plan.groups = IsDue(stopwatches.Get(RefreshStopwatch::Groups));
    plan.tasks = IsDue(stopwatches.Get(RefreshStopwatch::Tasks));
    return plan;
}

void TVRefreshPlan::MarkDone(RefreshStopwatches &stopwatches) const
{
    // All three restart together after the shared reload, so none of them stays due and triggers a
    // second reload.
    if (messageLists) {
        stopwatches.Get(RefreshStopwatch::Inbox).Start();
        stopwatches.Get(RefreshStopwatch::Outbox).Start();
        stopwatches.Get(RefreshStopwatch::StatusReport).Start();
    }
    if (contacts)
        stopwatches.Get(RefreshStopwatch::Contacts).Start();
    if (groups)
        stopwatches.Get(RefreshStopwatch::Groups).Start();
    if (tasks)
        stopwatches.Get(RefreshStopwatch::Tasks).Start();
}

QString WantedConnectionString(const TVProgramSettingsDBSnapshot &settings, const std::optional<QString> &reported)
{
    // Both conditions are needed: service mode alone still follows the report, and
    // ClientConnectMode outside service mode is ignored.
    if (settings.windowsServiceMode && settings.clientConnectMode != 0)
        return settings.clientDB.GetConnectionString();
    // Before any report this is an empty string.
    return reported.value_or(QString());
}
