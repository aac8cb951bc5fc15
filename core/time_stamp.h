#pragma once

#include <QDateTime>

#include <chrono>

// Where "now" comes from. Elapsed time is measured on the monotonic clock;
// the wall clock only labels stamps for display and stored data. Tests pass a
// TVManualClock (core/manual_clock.h) to step time without sleeping.
class TVClock {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;

    virtual ~TVClock() = default;
    virtual SteadyTime SteadyNow() const = 0;
    // Local wall-clock time.
    virtual QDateTime WallNow() const = 0;

    // The real clocks; shared by every thread.
    static const TVClock &System();
};

// A moment taken from a clock: its monotonic reading, for measuring, and the
// local wall-clock time, for showing. A default-constructed stamp was never
// taken and counts as long ago.
class TVTimeStamp {
public:
    TVTimeStamp() = default;
    static TVTimeStamp Now(const TVClock &clock = TVClock::System());

    bool IsNever() const { return !m_taken; }
    // Local wall-clock time when taken; null when never taken.
    const QDateTime &GetDateTime() const { return m_wall; }
    TVClock::SteadyTime GetSteadyTime() const { return m_steady; }

    // Time from this stamp to the clock's now, negative when the stamp lies
    // ahead; nanoseconds::max() for a stamp never taken (long ago).
    std::chrono::nanoseconds ElapsedUntilNow(const TVClock &clock = TVClock::System()) const;

    // Ordering by the monotonic reading; a stamp never taken is earliest.
    bool IsLaterThan(const TVTimeStamp &other) const;
    bool operator==(const TVTimeStamp &other) const;

private:
    TVTimeStamp(TVClock::SteadyTime steady, QDateTime wall);

    bool m_taken = false;
    TVClock::SteadyTime m_steady{};
    QDateTime m_wall;
};
