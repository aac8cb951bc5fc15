#include "tasks/task_log.h"

// Starts a log row whose task timestamp is the given clock's wall time.
TVTaskLog::TVTaskLog(const TVClock &clock) : m_taskTimestamp(clock.WallNow()) {}
