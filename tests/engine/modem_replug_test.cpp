// The engine tests unplug simulated modems (a hang-up) and plug them back
// behind the port name the engine was given. Meanwhile the engine keeps
// opening that name: it must lead nowhere, never to another modem. A
// pseudo-terminal's number released at the hang-up goes to the next one
// made anywhere on the machine (another simulator of the same test, or of a
// test running beside it), and an engine that opened it would send through
// that modem and read its answers as its own.

#include "polling.h"
#include "tools/modemsimulator.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Pseudo-terminals made and held by the test, released at its end.
class OtherLines {
public:
    OtherLines() = default;
    OtherLines(const OtherLines &) = delete;
    OtherLines &operator=(const OtherLines &) = delete;
    ~OtherLines()
    {
        for (const int fd : m_masters)
            ::close(fd);
    }

    // Makes new pseudo-terminals until one numbered above the given one
    // comes: the kernel hands out the lowest free number, so every free
    // number up to it has been taken by then. Their paths in paths.
    void TakeNumbersUpTo(int number, std::vector<QString> &paths)
    {
        for (int i = 0; i <= number + 64; ++i) {
            const int master = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(master, 0);
            m_masters.push_back(master);
            ASSERT_EQ(grantpt(master), 0);
            ASSERT_EQ(unlockpt(master), 0);
            char name[128] = {};
            ASSERT_EQ(ptsname_r(master, name, sizeof name), 0);
            paths.push_back(QString::fromLocal8Bit(name));
            if (Number(paths.back()) > number)
                return;
        }
    }

    static int Number(const QString &path) { return QFileInfo(path).fileName().toInt(); }

private:
    std::vector<int> m_masters;
};

// The engine's side of the line: open while the modem hangs up, closed once
// it has seen the hang-up, as the engine does.
void HangUpWithTheHostOnTheLine(ModemSimulator &sim)
{
    const int host = ::open(sim.SlavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(host, 0);
    sim.HangUp();
    bool hungUp = false;
    PollUntil([&] {
        pollfd p{host, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char byte;
            hungUp = (p.revents & (POLLHUP | POLLERR)) || ::read(host, &byte, 1) <= 0;
        }
        return hungUp;
    });
    ::close(host);
    ASSERT_TRUE(hungUp);
    ASSERT_TRUE(PollUntil([&] { return !sim.IsRunning(); })) << "the simulator still runs";
}

TEST(ModemReplug, TheOldPortOfAModemThatHungUpNeverLeadsToAnotherModem)
{
    ModemSimulator sim;
    ASSERT_TRUE(sim.Start());
    const QString oldPath = sim.SlavePath();
    const int oldNumber = OtherLines::Number(oldPath);
    HangUpWithTheHostOnTheLine(sim);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(QFileInfo::exists(oldPath)) << "the modem is gone: so is its port";

    // Other modems come while the engine still opens the old port.
    OtherLines others;
    std::vector<QString> paths;
    others.TakeNumbersUpTo(oldNumber, paths);
    for (const QString &path : paths)
        EXPECT_NE(path, oldPath) << "another modem got the port of the one that hung up";
    EXPECT_FALSE(QFileInfo::exists(oldPath));
    const int opened = ::open(oldPath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_LT(opened, 0) << "the old port opens";
    if (opened >= 0)
        ::close(opened);

    // Plugged back on a new line; its link is pointed there after the start,
    // so the old number stays out of use beyond it as well.
    ASSERT_TRUE(sim.Start());
    EXPECT_NE(sim.SlavePath(), oldPath);
    ModemSimulator next;
    ASSERT_TRUE(next.Start());
    EXPECT_NE(next.SlavePath(), oldPath);
}

}  // namespace
