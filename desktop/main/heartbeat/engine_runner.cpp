#include "desktop/main/heartbeat/engine_runner.h"

#include "engine/gateway/corvanea.h"

TVEngineRunner::TVEngineRunner(TVGSMObjectContainer &mailbox, SettingsFactory settings,
                               const TVCorvaneOptions &options, QObject *parent)
    : QObject(parent), m_mailbox(mailbox), m_settings(std::move(settings)), m_options(options)
{
}

TVEngineRunner::~TVEngineRunner()
{
    Stop();
    WaitRetired();
}

bool TVEngineRunner::Start()
{
    if (m_engine || IsRetiring())
        return false;
    JoinReaper();
    m_engine = std::make_unique<TVCorvaneA>(&m_mailbox, m_settings ? m_settings() : nullptr, m_options);
    ++m_starts;
    return true;
}

void TVEngineRunner::Stop()
{
    if (!m_engine)
        return;
    JoinReaper();
    // Its thread stops the devices and records their last sends; the
    // destructor then stops the task threads and writes the last log lines.
    m_engine->Terminate();
    // No event of the window's thread is ever meant for it: it may go on
    // another thread.
    m_engine->moveToThread(nullptr);
    m_retiring = true;
    m_reaper = std::thread([this, engine = std::move(m_engine)]() mutable {
        engine.reset();
        m_retiring = false;
    });
}

bool TVEngineRunner::IsRetiring() const { return m_retiring.load(); }

void TVEngineRunner::WaitRetired() { JoinReaper(); }

void TVEngineRunner::JoinReaper()
{
    if (m_reaper.joinable())
        m_reaper.join();
}
