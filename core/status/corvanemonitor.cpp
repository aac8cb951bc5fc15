/*
 * Builds an engine status snapshot marked with the monitor kind, keeps its status text behind a
 * lock of its own, and copies a snapshot by replacing its device list with fresh copies of the
 * other's devices.
 */
#include "core/status/corvanemonitor.h"

TVCorvaneMonitor::TVCorvaneMonitor() : m_statuses(std::make_unique<TVItemList_SMSServiceStatus>())
{
    SetKind(gokMonitor);
}

TVCorvaneMonitor::~TVCorvaneMonitor() = default;

QByteArray TVCorvaneMonitor::GetStatusText() const
{
    std::lock_guard lock(m_statusTextLock);
    return m_statusText;
}

void TVCorvaneMonitor::SetStatusText(const QByteArray &text)
{
    std::lock_guard lock(m_statusTextLock);
    m_statusText = text;
}

void TVCorvaneMonitor::AddServiceStatus(const TVSMSServiceStatus &status)
{
    AddServiceStatusCopy(*m_statuses, status);
}

void TVCorvaneMonitor::Assign(const TVCorvaneMonitor &other)
{
    if (&other == this)
        return;
    SetID(other.GetID());
    m_serverState = other.m_serverState;
    m_dbConnectionString = other.m_dbConnectionString;
    m_problem = other.m_problem;
    m_namesDatabase = other.m_namesDatabase;
    SetTimeStamp(other.GetTimeStamp());
    // Clear comes first because CopyFrom only appends; without it the old devices would stay ahead
    // of the copied ones.
    m_statuses->Clear();
    m_statuses->CopyFrom(*other.m_statuses);
}
