/*
 * Keeps, per client address, the times of recent failed logins and the next free moment for
 * judging an attempt. Every lookup prunes failures older than the window first. ReserveAttempt
 * hands out waits spaced DelayPerAttempt apart once an address is delayed, and ForgetQuietest
 * keeps the table at MaxAddresses.
 */
#include "service/link/login_throttle.h"

#include <algorithm>

void TVLoginThrottle::Prune(Record &record, TVClock::SteadyTime now) const
{
    // A failure exactly FailureWindow old is kept; only older ones are dropped.
    while (!record.failures.empty() && now - record.failures.front() > FailureWindow)
        record.failures.pop_front();
}

int TVLoginThrottle::GetRecentFailures(const QString &address)
{
    const auto it = m_records.find(address);
    if (it == m_records.end())
        return 0;
    Prune(*it, m_clock.SteadyNow());
    return int(it->failures.size());
}

bool TVLoginThrottle::IsDelayed(const QString &address) { return GetRecentFailures(address) >= FailuresBeforeDelay; }

std::chrono::milliseconds TVLoginThrottle::ReserveAttempt(const QString &address)
{
    if (!IsDelayed(address))
        return std::chrono::milliseconds(0);
    Record &record = m_records[address];
    const TVClock::SteadyTime now = m_clock.SteadyNow();
    // Turns chain from the later of now and the previous turn. Three attempts arriving together
    // after the fifth failure wait 10, 20 and 30 s.
    const TVClock::SteadyTime turn = std::max(now, record.nextTurn) + DelayPerAttempt;
    record.nextTurn = turn;
    // The wait is rounded up, so it never ends before the reserved turn.
    return std::chrono::ceil<std::chrono::milliseconds>(turn - now);
}

bool TVLoginThrottle::RecordFailure(const QString &address)
{
    if (!m_records.contains(address) && m_records.size() >= MaxAddresses)
        ForgetQuietest();
    Record &record = m_records[address];
    const TVClock::SteadyTime now = m_clock.SteadyNow();
    Prune(record, now);
    record.failures.push_back(now);
    // True each time the count climbs to exactly five; failures beyond that return false.
    return int(record.failures.size()) == FailuresBeforeDelay;
}

void TVLoginThrottle::RecordSuccess(const QString &address) { m_records.remove(address); }

void TVLoginThrottle::ForgetQuietest()
{
    const TVClock::SteadyTime now = m_clock.SteadyNow();
    for (auto it = m_records.begin(); it != m_records.end();) {
        Prune(*it, now);
        // The first pass drops records with no failures in the window and no turn still pending.
        if (it->failures.empty() && it->nextTurn <= now)
            it = m_records.erase(it);
        else
            ++it;
    }
    if (m_records.size() < MaxAddresses)
        return;
    // All busy: the one whose last failure lies furthest back goes.
    const auto lastFailure = [](const Record &record) {
        // A record without failures sorts as oldest (the zero time point).
        return record.failures.empty() ? TVClock::SteadyTime{} : record.failures.back();
    };
    auto oldest = std::min_element(m_records.begin(), m_records.end(), [&](const Record &a, const Record &b) {
        return lastFailure(a) < lastFailure(b);
    });
    m_records.erase(oldest);
}
