#include "desktop/dialogs/common/background_call.h"

#include <atomic>

namespace {
std::atomic<int> g_running{0};
} // namespace

int TVBackgroundCalls::Running() { return g_running.load(); }

void TVBackgroundCalls::Started() { ++g_running; }

void TVBackgroundCalls::Ended() { --g_running; }
