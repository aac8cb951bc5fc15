#pragma once

#include "engine/gateway/corvaneoptions.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TVCorvaneA;
class TVGSMObjectContainer;
class TVProgramSettings_Vantrel20;

// Runs the gateway engine inside the desktop program, on the window's
// mailbox. Stopping an engine waits for its devices to close and its last
// sends to be recorded, which may take seconds; so Stop only asks, and the
// engine retires on a thread of its own while the window goes on. A new
// engine starts only once the old one has gone (they would fight over the
// modems and the database): IsRetiring says when that is.
class TVEngineRunner : public QObject {
    Q_OBJECT
public:
    // Makes the settings each new engine runs on.
    using SettingsFactory = std::function<std::unique_ptr<TVProgramSettings_Vantrel20>()>;

    TVEngineRunner(TVGSMObjectContainer &mailbox, SettingsFactory settings, const TVCorvaneOptions &options,
                   QObject *parent = nullptr);
    // Stops a running engine and waits for every engine to be gone.
    ~TVEngineRunner() override;

    // Starts an engine when none runs and none is retiring; false otherwise.
    bool Start();
    bool IsRunning() const { return m_engine != nullptr; }
    // Asks the running engine to stop and lets it retire; nothing when none runs.
    void Stop();
    bool IsRetiring() const;
    // Waits until a retiring engine has gone (the window's teardown).
    void WaitRetired();

    TVCorvaneA *GetEngine() const { return m_engine.get(); }
    // How many engines this runner started.
    int GetStartCount() const { return m_starts; }

private:
    void JoinReaper();

    TVGSMObjectContainer &m_mailbox;
    const SettingsFactory m_settings;
    const TVCorvaneOptions m_options;
    std::unique_ptr<TVCorvaneA> m_engine;
    std::thread m_reaper;
    std::atomic<bool> m_retiring{false};
    int m_starts = 0;
};
