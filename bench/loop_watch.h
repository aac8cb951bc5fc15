#pragma once

// How long the window's thread stays away from its event loop, for the
// benches that drive real windows.

#include <QTimer>

#include <algorithm>
#include <chrono>

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A 10 ms timer on the window's thread notes every gap between two of its
// ticks beyond the 10 ms.
class LoopWatch {
public:
    LoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start();
        m_last = Clock::now();
    }
    void Restart()
    {
        m_worst = 0;
        m_last = Clock::now();
    }
    // The longest gap since Restart, the one still open included.
    double Worst()
    {
        Tick();
        return m_worst;
    }

private:
    void Tick()
    {
        const Clock::time_point now = Clock::now();
        m_worst = std::max(m_worst, Ms(now - m_last) - 10.0);
        m_last = now;
    }

    QTimer m_timer;
    Clock::time_point m_last;
    double m_worst = 0;
};
