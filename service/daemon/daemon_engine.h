#pragma once

#include "engine/gateway/corvanea.h"
#include "service/link/tcp_server.h"

#include <memory>

// The engine as the daemon's link server owns it. Destroying it stops the
// engine in the engine's own order (devices finish what they are sending,
// tasks, then the log writer with the final lines) and waits for it.
class TVDaemonEngine : public TVHostedEngine {
public:
    TVDaemonEngine(TVGSMObjectContainer &ownerMailbox, std::unique_ptr<TVProgramSettings_Vantrel20> settings,
                   const TVCorvaneOptions &options);
    ~TVDaemonEngine() override;

    TVCorvaneA &GetEngine() { return *m_engine; }

private:
    std::unique_ptr<TVCorvaneA> m_engine;
};
