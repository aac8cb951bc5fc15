/*
 * Process-wide atomic counters: Started raises both the total and the running count, Ended lowers
 * only the running one.
 */
#include "desktop/dialogs/common/background_call.h"

#include <atomic>

namespace {
std::atomic<int> g_running{0};
std::atomic<int> g_started{0};
} // namespace

int TVBackgroundCalls::Running() { return g_running.load(); }

int TVBackgroundCalls::StartedSoFar() { return g_started.load(); }

void TVBackgroundCalls::Started()
{
    ++g_started;
    ++g_running;
}

void TVBackgroundCalls::Ended() { --g_running; }
