#include "desktop/main/heartbeat/heartbeat.h"

#include "desktop/main/mainwindow.h"

TVHeartbeat::TVHeartbeat(TForm1 &window, const TVClock &clock)
    : QObject(&window), m_stopwatches(clock)
{
}

void TVHeartbeat::RequestEngineRestart() { m_stopwatches.Get(RefreshStopwatch::EngineRestart).Mark(); }

void TVHeartbeat::RequestListRefresh(int kind) { m_stopwatches.Get(RefreshStopwatches::ForRefreshKind(kind)).Mark(); }
