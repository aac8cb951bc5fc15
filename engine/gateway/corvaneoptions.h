#pragma once

#include "core/time_stamp.h"
#include "store/db/adoconnectionthread.h"
#include "engine/log/logfilewriterthread.h"
#include "engine/supervision/gsmservicethread.h"
#include "engine/tasks/taskthreadshost.h"

#include <QString>

#include <chrono>

// The periods and helpers of one engine. The defaults are the gateway's;
// tests shorten the periods and step a manual clock.
struct TVCorvaneOptions {
    // One engine pass, then this pause.
    std::chrono::milliseconds passPeriod{300};
    // Exchange with the owner and device (and task) synchronisation run when
    // more than this has passed since the last time ...
    std::chrono::milliseconds syncPeriod{2000};
    // ... the device step when more than this has.
    std::chrono::milliseconds deviceStepPeriod{1000};
    // Outbox messages that no device can take (their device code names no
    // device row) are looked for this often, and each is logged once.
    std::chrono::milliseconds withoutDeviceCheckPeriod{30000};
    // The clock the engine's periods are measured on.
    const TVClock *clock = &TVClock::System();

    // The engine's database connection: retry period and clock.
    TVADOConnectionOptions connection;
    TVLogFileWriterOptions logWriter;
    // Every device supervisor (and, inside, every device thread).
    GSMServiceThreadOptions supervisor;
    // Makes the task threads; TVTaskThreads with its default periods when empty.
    TVTaskThreadsFactory taskThreads;
    // The settings file the engine's settings come from (or that was looked
    // for); the log names it when it gives no database.
    QString settingsFile;
};
