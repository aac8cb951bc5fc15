#pragma once

#include "engine/supervision/gsmservicethread.h"

#include <chrono>

// Supervisor periods shrunk so that a simulated modem opens, handshakes,
// fails and is restarted within a second: 1 s command time-outs, a 300 ms
// grace for a closed port, a 400 ms restart pause.
inline GSMServiceThreadOptions FastSupervisorOptions()
{
    using ms = std::chrono::milliseconds;
    GSMServiceThreadOptions options;
    options.passPeriod = ms(20);
    // A ready device's supervisor then waits on its wakes alone: a failure or
    // a run request it would only notice by its periodic pass fails a test.
    options.quietPassPeriod = ms(3600 * 1000);
    options.startSpacing = ms(100);
    options.restartPause = ms(400);
    options.device.timing.timeoutScale = 0.05;
    options.device.timing.readInterval = ms(100);
    options.device.timing.propertiesInterval = ms(3600 * 1000);
    options.device.giveUpAfter = ms(300);
    options.device.loopSleep = ms(10);
    return options;
}
