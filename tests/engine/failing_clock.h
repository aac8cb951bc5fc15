#pragma once

#include "core/time_stamp.h"

#include <atomic>
#include <stdexcept>

// Another clock (the system's unless told), except that while failing is
// set every reading throws: work paced by a clock then breaks off at every
// pass, as work does that meets an error each time. Any thread.
class TVFailingClock : public TVClock {
public:
    explicit TVFailingClock(const TVClock &base = TVClock::System()) : m_base(base) {}

    SteadyTime SteadyNow() const override
    {
        Read();
        return m_base.SteadyNow();
    }
    QDateTime WallNow() const override
    {
        Read();
        return m_base.WallNow();
    }

    std::atomic<bool> failing{true};
    // Readings that threw.
    mutable std::atomic<int> failures{0};

private:
    const TVClock &m_base;

    void Read() const
    {
        if (!failing.load())
            return;
        ++failures;
        throw std::runtime_error("the clock cannot be read");
    }
};
