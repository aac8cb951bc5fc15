/*
 * Turns process signals into Qt signals. The signal handler writes the signal number as one byte
 * into the write end of a nonblocking socket pair. A QSocketNotifier on the read end calls
 * ReadSignal from the event loop, which emits ReloadRequested for SIGHUP and StopRequested for any
 * other byte. The write end is published through one global atomic, so only one watcher can
 * receive at a time.
 */
#include "service/daemon/signal_watcher.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::atomic<int> g_writeFd{-1};

void onStopSignal(int signalNumber)
{
    // errno is saved and restored so the interrupted code never sees an error left by the write.
    const int savedErrno = errno;
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // On a full, nonblocking socket the write fails at once and the byte is lost, instead of
        // the handler blocking.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool installHandler(int signalNumber)
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls interrupted by these signals restart instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

void restoreDefault(int signalNumber)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

TVSignalWatcher::TVSignalWatcher(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0)
        return;
    // Published before the handlers are installed, so a signal that arrives at once already finds
    // the descriptor.
    g_writeFd.store(m_fds[1]);
    // On any failure m_notifier stays null and IsWatching reports false.
    if (!installHandler(SIGTERM) || !installHandler(SIGINT) || !installHandler(SIGHUP))
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fds[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TVSignalWatcher::ReadSignal);
}

TVSignalWatcher::~TVSignalWatcher()
{
    // The default handlers return before the descriptor is withdrawn and closed, so no handler
    // writes into a closed socket.
    restoreDefault(SIGTERM);
    restoreDefault(SIGINT);
    restoreDefault(SIGHUP);
    g_writeFd.store(-1);
    m_notifier.reset();
    for (int &fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TVSignalWatcher::ReadSignal()
{
    unsigned char byte = 0;
    // Reads until the nonblocking read has nothing more, so several signals that arrive before one
    // activation are all delivered.
    while (::read(m_fds[0], &byte, 1) == 1) {
        if (byte == SIGHUP)
            emit ReloadRequested();
        else
            emit StopRequested(byte);
    }
}
