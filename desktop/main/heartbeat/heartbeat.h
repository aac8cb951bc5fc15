#pragma once

#include "desktop/main/heartbeat/refresh_stopwatches.h"

#include <QObject>

class TForm1;
class TVClock;

// The main window's clockwork: the periodic tick, engine start and stop
// (in-process engine or service link client), the window's database
// connection, the event pump and the status bar. Other areas ask for work
// only by marking its stopwatch; the next tick carries it out.
class TVHeartbeat : public QObject {
    Q_OBJECT
public:
    TVHeartbeat(TForm1 &window, const TVClock &clock);

    RefreshStopwatches &GetStopwatches() { return m_stopwatches; }
    const RefreshStopwatches &GetStopwatches() const { return m_stopwatches; }

    void RequestEngineRestart();
    void RequestListRefresh(int kind);

private:
    RefreshStopwatches m_stopwatches;
};
