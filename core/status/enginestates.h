#pragma once

// What the engine is doing; the service link carries the value (0 to 5).
enum EngineState : int {
    esRunning = 1,         // database connected, engine running
    esDBDisconnected = 2,  // the engine's database connection is not open
    esConnected = 5,       // connection just opened; the same pass goes on to esRunning
};

// A device as its supervisor runs it. ssPaused is never set; ssUnknown is the
// value of a status that no supervisor has taken yet.
enum ServiceStatus : int {
    ssStopped = 0,
    ssStarting = 1,
    ssStarted = 2,
    ssPaused = 3,
    ssStopping = 4,
    ssUnknown = 5,
};

// Whether a device is wanted: what a start or stop command asks of its supervisor.
enum RemoteControlCommand : int {
    rcStart = 0,
    rcStop = 1,
};
