#include "tools/modemsimulator.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

ModemSimulator::~ModemSimulator() { Stop(); }

bool ModemSimulator::Start(QString *error)
{
    auto fail = [&](const char *what) {
        if (error)
            *error = QString::fromLatin1(what) + ": " + QString::fromLocal8Bit(std::strerror(errno));
        CloseAll();
        return false;
    };
    if (m_running.load())
        return true;
    // A line that hung up leaves its thread finished but not joined.
    if (m_thread.joinable())
        m_thread.join();
    // Its slave stays held (see Run) until the simulator stops: released
    // now, its number could go to the next pseudo-terminal made anywhere on
    // the machine while a host still opens the old path.
    if (m_slaveHold >= 0 && m_master < 0)
        m_hungUpSlaves.push_back(std::exchange(m_slaveHold, -1));
    CloseAll();
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail("posix_openpt");
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        return fail("grantpt/unlockpt");
    char name[128] = {};
    if (ptsname_r(m_master, name, sizeof name) != 0)
        return fail("ptsname_r");
    m_slavePath = QString::fromLocal8Bit(name);
    m_slaveHold = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slaveHold < 0)
        return fail("open slave");
    // Raw line discipline: no echo, no CR/LF translation, no signals. The
    // modem does its own echo as ATE1 asks.
    termios tio{};
    if (tcgetattr(m_slaveHold, &tio) != 0)
        return fail("tcgetattr");
    cfmakeraw(&tio);
    if (tcsetattr(m_slaveHold, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return fail("pipe");
    m_wakeRead = pipeFds[0];
    m_wakeWrite = pipeFds[1];
    fcntl(m_wakeRead, F_SETFL, O_NONBLOCK);
    {
        // A hang-up asked for on the last line, and what it never wrote,
        // belong to that line.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hangUpRequested = false;
        m_pending.clear();
    }
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void ModemSimulator::Stop()
{
    m_stop = true;
    WakeUp();
    if (m_thread.joinable())
        m_thread.join();
    CloseAll();
    for (const int fd : std::exchange(m_hungUpSlaves, {}))
        ::close(fd);
    m_running = false;
}

void ModemSimulator::CloseAll()
{
    for (int *fd : {&m_master, &m_slaveHold, &m_wakeRead, &m_wakeWrite}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void ModemSimulator::WakeUp()
{
    if (m_wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeWrite, &byte, 1);
    }
}

void ModemSimulator::PushUnsolicited(const QByteArray &bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending += bytes;
    }
    WakeUp();
}

int ModemSimulator::DeliverMessage(const QByteArray &storage, const QByteArray &hexPdu)
{
    const int index = WithModem([&](SimulatedModem &m) { return m.StoreMessage(storage, hexPdu); });
    PushUnsolicited(SimulatedModem::NewMessageIndication(storage, index));
    return index;
}

void ModemSimulator::DeliverStatusReport(const QByteArray &hexPdu)
{
    PushUnsolicited(SimulatedModem::StatusReportIndication(hexPdu));
}

void ModemSimulator::HangUp()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hangUpRequested = true;
    }
    WakeUp();
}

void ModemSimulator::EndExclusiveUse()
{
    if (m_slaveHold >= 0)
        ::ioctl(m_slaveHold, TIOCNXCL);
}

void ModemSimulator::SetChunking(int bytes, std::chrono::milliseconds gap)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_chunkBytes = bytes;
    m_chunkGap = gap;
}

void ModemSimulator::SetReplyDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replyDelay = delay;
}

void ModemSimulator::SetSubmitDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_submitDelay = delay;
}

std::vector<std::chrono::microseconds> ModemSimulator::TakeTurnarounds()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_turnarounds, {});
}

void ModemSimulator::Pause(std::chrono::milliseconds period)
{
    const auto until = std::chrono::steady_clock::now() + period;
    while (!m_stop.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(until - std::chrono::steady_clock::now(),
                                                                        std::chrono::milliseconds(20)));
}

std::chrono::steady_clock::time_point ModemSimulator::Deliver(const QByteArray &bytes)
{
    int chunk = 0;
    std::chrono::milliseconds gap{0}, delay{0};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        chunk = m_chunkBytes;
        gap = m_chunkGap;
        delay = m_replyDelay;
    }
    if (delay.count() > 0)
        Pause(delay);
    auto lastWrite = std::chrono::steady_clock::now();
    const int step = chunk > 0 ? chunk : static_cast<int>(bytes.size());
    for (qsizetype pos = 0; pos < bytes.size() && !m_stop.load(); pos += step) {
        const QByteArray piece = bytes.mid(pos, step);
        qsizetype done = 0;
        while (done < piece.size()) {
            // Read before the bytes go: the host cannot answer earlier, while
            // a clock read after the write may come late on a busy machine.
            lastWrite = std::chrono::steady_clock::now();
            const ssize_t n = ::write(m_master, piece.constData() + done, piece.size() - done);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                return lastWrite;
            }
            done += n;
        }
        if (chunk > 0 && gap.count() > 0 && pos + step < bytes.size())
            std::this_thread::sleep_for(gap);
    }
    return lastWrite;
}

void ModemSimulator::Run()
{
    using Clock = std::chrono::steady_clock;
    char buffer[512];
    // End of the last answer the host has not spoken after (none when unset).
    bool awaitingHost = false;
    Clock::time_point answered;
    while (!m_stop.load()) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        const int ready = ::poll(fds, 2, 200);
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            while (::read(m_wakeRead, buffer, sizeof buffer) > 0) {
            }
        }
        QByteArray unsolicited;
        bool hangUp = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            unsolicited.swap(m_pending);
            hangUp = m_hangUpRequested;
        }
        if (hangUp)
            break;
        if (!unsolicited.isEmpty())
            Deliver(unsolicited);
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            const Clock::time_point heard = Clock::now();
            SimulatedModem::Output out;
            std::chrono::milliseconds submitDelay{0};
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (awaitingHost) {
                    m_turnarounds.push_back(std::chrono::duration_cast<std::chrono::microseconds>(heard - answered));
                    awaitingHost = false;
                }
                const int submittedBefore = m_modem.SubmissionCount();
                out = m_modem.Feed(QByteArray(buffer, static_cast<int>(n)));
                if (m_modem.SubmissionCount() > submittedBefore)
                    submitDelay = m_submitDelay;
            }
            if (submitDelay.count() > 0)
                Pause(submitDelay);
            if (!out.bytes.isEmpty()) {
                answered = Deliver(out.bytes);
                awaitingHost = true;
            }
            if (out.hangUp)
                break;
        }
    }
    // Closing the master is what a vanished USB modem looks like to the
    // host: its next read or poll reports a hang-up, and the slave's path is
    // gone, so opening it again fails. The slave itself stays held: while it
    // is, its number is not given to another pseudo-terminal, and a host
    // opening the old path (a link not yet pointed at the new line) can
    // never reach another modem.
    if (!m_stop.load() && m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    m_running = false;
}
