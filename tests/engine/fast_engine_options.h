#pragma once

#include "engine/gateway/corvanea.h"
#include "engine/tasks/taskthreads.h"
#include "fastsupervision.h"

#include <chrono>

// Engine options with every period shortened, so that a message goes out
// through a simulated modem in well under a second.
inline TVCorvaneA::Options FastEngineOptions()
{
    using ms = std::chrono::milliseconds;
    TVCorvaneA::Options options;
    options.passPeriod = ms(20);
    options.syncPeriod = ms(200);
    options.deviceStepPeriod = ms(100);
    options.connection.retryPeriod = ms(200);
    options.logWriter.writeAfterSeconds = 0;
    options.logWriter.checkPeriod = ms(50);
    options.supervisor = FastSupervisorOptions();
    TVTaskThreads::Options tasks;
    tasks.eventTasks.passPeriod = ms(20);
    tasks.eventTasks.reconnectPeriod = ms(200);
    options.taskThreads = TVTaskThreads::Factory(tasks);
    return options;
}
