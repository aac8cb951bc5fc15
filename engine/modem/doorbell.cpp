/*
 * Wraps a non-blocking eventfd counter: Ring adds one, which makes Descriptor readable to poll,
 * and Drain reads and resets the counter, telling whether any rings came.
 */
#include "engine/modem/doorbell.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

TVDoorbell::TVDoorbell() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TVDoorbell::~TVDoorbell()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void TVDoorbell::Ring() const
{
    if (m_fd < 0)
        return;
    const std::uint64_t one = 1;
    // A full counter (EAGAIN) is rung already.
    [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
}

bool TVDoorbell::Drain() const
{
    if (m_fd < 0)
        return false;
    std::uint64_t rings = 0;
    // An empty counter makes the non-blocking read fail with EAGAIN, so Drain returns false.
    return ::read(m_fd, &rings, sizeof rings) == static_cast<ssize_t>(sizeof rings) && rings > 0;
}
