#pragma once

#include "core/time_stamp.h"

#include <mutex>

// A clock that moves only when told to: for tests of anything paced by
// stopwatches. Safe to advance from one thread while another reads it.
class TVManualClock : public TVClock {
public:
    explicit TVManualClock(const QDateTime &wallStart = QDateTime(QDate(2026, 1, 15), QTime(12, 0)));

    SteadyTime SteadyNow() const override;
    QDateTime WallNow() const override;

    // Moves both clocks forward.
    void Advance(std::chrono::milliseconds step);
    // Moves only the wall clock, as a user or NTP setting the time does.
    void SetWallTime(const QDateTime &wall);

private:
    mutable std::mutex m_lock;
    SteadyTime m_steady;
    QDateTime m_wall;
};
