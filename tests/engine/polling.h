#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Waits until the predicate holds or the limit passes; true when it held.
// Threads under test run on their own: the test only looks, generously.
inline bool PollUntil(const std::function<bool()> &done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(60000))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
