#pragma once

// A wake-up another thread can ring for a thread that waits in poll(): a
// descriptor that turns readable when rung and stays so until drained, so a
// ring that comes before the wait is not lost. Ringing never blocks.
class TVDoorbell {
public:
    TVDoorbell();
    ~TVDoorbell();
    TVDoorbell(const TVDoorbell &) = delete;
    TVDoorbell &operator=(const TVDoorbell &) = delete;

    // Any thread.
    void Ring() const;
    // The descriptor to poll for reading; -1 when none could be made (the
    // waiter then just waits its time out).
    int Descriptor() const { return m_fd; }
    // Takes every ring so far; true when there was any.
    bool Drain() const;

private:
    int m_fd = -1;
};
