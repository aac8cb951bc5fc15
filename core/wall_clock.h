#pragma once

#include <QDateTime>

// The local wall-clock time that stamps are made of. Every reading through
// Qt's local time makes the C library look at the zone again (a stat of
// /etc/localtime while TZ is unset), and one engine step makes a few stamps
// per device (the snapshot's copy of every device status, the due-message
// look): on an idle gateway with 64 devices, most of its system calls.
// A thread that makes many stamps in one moment pins one reading for it;
// everything stamped on that thread meanwhile carries that reading.
namespace WallClock {

// Now, or the reading pinned on this thread.
QDateTime Now();

// Real readings this thread has made so far (pinned ones count once).
int Readings();

// Pins one reading on this thread for its lifetime; pins nest, the
// outermost one reads.
class Pin {
public:
    Pin();
    ~Pin();
    Pin(const Pin &) = delete;
    Pin &operator=(const Pin &) = delete;
};

} // namespace WallClock
