#pragma once

// Helpers of the link client's tests: the snapshots a mailbox received, and
// readable names for states in failures and test lists.

#include "core/mailbox/gsmobjectcontainer.h"
#include "desktop/main/link/link_client_state.h"
#include "core/status/corvanemonitor.h"

#include "desktop/main/link/corvane_tcpclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>

#include <memory>
#include <ostream>
#include <vector>

inline const char *LinkStateName(LinkClientState state)
{
    switch (state) {
    case lcLoggedIn: return "lcLoggedIn";
    case lcConnecting: return "lcConnecting";
    case lcPasswordWanted: return "lcPasswordWanted";
    case lcRefused: return "lcRefused";
    case lcHostNotFound: return "lcHostNotFound";
    case lcDisconnected: return "lcDisconnected";
    case lcConnectionRefused: return "lcConnectionRefused";
    }
    return "(unknown)";
}

inline void PrintTo(LinkClientState state, std::ostream *os) { *os << LinkStateName(state); }

// Takes every result of the mailbox; each must be a snapshot.
inline std::vector<std::unique_ptr<TVCorvaneMonitor>> TakeSnapshots(TVGSMObjectContainer &mailbox)
{
    TVItemList_GSMObject results;
    mailbox.TakeAllResults(results);
    std::vector<std::unique_ptr<TVCorvaneMonitor>> snapshots;
    while (results.GetCount() > 0) {
        std::unique_ptr<TVGSMObject> owned = results.Remove(0);
        if (auto *snapshot = dynamic_cast<TVCorvaneMonitor *>(owned.get())) {
            owned.release();
            snapshots.emplace_back(snapshot);
        }
    }
    return snapshots;
}

// Runs the event loop and the client's heartbeat until check() holds;
// false when the time ran out first.
inline bool PumpUntil(TVCorvane_TCPClient &client, const std::function<bool()> &check,
                      std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!check()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        client.Tick();
    }
    return true;
}
