/*
 * Builds the gateway engine on the owner's mailbox and, on destruction, terminates it, waits for
 * it, then frees it.
 */
#include "service/daemon/daemon_engine.h"

TVDaemonEngine::TVDaemonEngine(TVGSMObjectContainer &ownerMailbox,
                               std::unique_ptr<TVProgramSettings_Vantrel20> settings, const TVCorvaneOptions &options)
    : m_engine(std::make_unique<TVCorvaneA>(&ownerMailbox, std::move(settings), options))
{
}

TVDaemonEngine::~TVDaemonEngine()
{
    m_engine->Terminate();
    m_engine->WaitFor();
    m_engine.reset();
}
