#pragma once

#include "core/time_stamp.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <deque>

// Slows password guessing down per client address. Every failed login is
// counted; once an address has failed FailuresBeforeDelay times within the
// window, each further attempt from it is answered only DelayPerAttempt
// after the one before (attempts over parallel connections queue up too), so
// a guesser gets about six tries a minute instead of hundreds a second. The
// delay ends once the failures in the window drop below the threshold.
// Other addresses are never slowed down. Lives on the link server's thread.
class TVLoginThrottle {
public:
    static constexpr int FailuresBeforeDelay = 5;
    static constexpr std::chrono::seconds FailureWindow{60};
    static constexpr std::chrono::seconds DelayPerAttempt{10};
    // Addresses remembered at most; the quietest are forgotten first.
    static constexpr int MaxAddresses = 4096;

    explicit TVLoginThrottle(const TVClock &clock = TVClock::System()) : m_clock(clock) {}

    // An attempt from address arrives now: how long it must wait before it
    // is judged (zero while the address is not slowed down). Reserves its
    // turn.
    std::chrono::milliseconds ReserveAttempt(const QString &address);
    // Counts a failed attempt. True when this one put the address under the
    // delay (worth a log line).
    bool RecordFailure(const QString &address);
    // A successful login clears the address's record.
    void RecordSuccess(const QString &address);

    int GetRecentFailures(const QString &address);
    bool IsDelayed(const QString &address);

private:
    struct Record {
        std::deque<TVClock::SteadyTime> failures;  // within the window, oldest first
        TVClock::SteadyTime nextTurn{};            // the earliest moment the next attempt is judged
    };

    void Prune(Record &record, TVClock::SteadyTime now) const;
    void ForgetQuietest();

    const TVClock &m_clock;
    QHash<QString, Record> m_records;
};
