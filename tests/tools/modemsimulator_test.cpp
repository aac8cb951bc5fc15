#include "tools/modemsimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The host side of the line, opened the way a serial port is.
class HostLine {
public:
    explicit HostLine(const QString &path) : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY))
    {
        if (m_fd >= 0) {
            termios tio{};
            tcgetattr(m_fd, &tio);
            cfmakeraw(&tio);
            tcsetattr(m_fd, TCSANOW, &tio);
        }
    }
    ~HostLine()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool IsOpen() const { return m_fd >= 0; }
    void Write(const QByteArray &bytes) { ASSERT_EQ(::write(m_fd, bytes.constData(), bytes.size()), bytes.size()); }

    // Reads until the text ends with the wanted tail or the deadline passes;
    // counts the reads so chunked delivery can be seen.
    QByteArray ReadUntil(const QByteArray &tail, std::chrono::milliseconds limit, int *reads = nullptr, bool *hangUp = nullptr)
    {
        QByteArray got;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!got.endsWith(tail) && std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            if (p.revents & (POLLHUP | POLLERR)) {
                if (hangUp)
                    *hangUp = true;
                break;
            }
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) {
                // A line that hung up may show as readable first: the read
                // then ends it (EIO or end of file).
                if (hangUp)
                    *hangUp = true;
                break;
            }
            got.append(buffer, n);
            if (reads)
                ++*reads;
        }
        return got;
    }

private:
    int m_fd;
};

TEST(ModemSimulator, ServesTheDialogueOverAPseudoTerminal)
{
    ModemSimulator sim;
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    HostLine line(sim.SlavePath());
    ASSERT_TRUE(line.IsOpen());
    line.Write("AT\r");
    EXPECT_EQ(line.ReadUntil("OK\r\n", 2s), "AT\r\r\nOK\r\n");

    sim.PushUnsolicited(SimulatedModem::RingLine());
    EXPECT_EQ(line.ReadUntil("RING\r\n", 2s), "\r\nRING\r\n");

    const QByteArray pdu = "0001000C91538504214365000002C834";
    line.Write("ATE0\r");
    line.ReadUntil("OK\r\n", 2s);
    line.Write("AT+CMGS=15\r");
    EXPECT_EQ(line.ReadUntil("> ", 2s), "\r\n> ");
    line.Write(pdu + "\x1A");
    EXPECT_EQ(line.ReadUntil("OK\r\n", 2s), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    const auto submitted = sim.WithModem([](SimulatedModem &m) { return m.Submissions(); });
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted[0].pdu, pdu);
}

TEST(ModemSimulator, DeliveredMessagesAreAnnouncedAndListed)
{
    ModemSimulator sim;
    ASSERT_TRUE(sim.Start());
    HostLine line(sim.SlavePath());
    const QByteArray pdu = "0004 0C91538504214365 0000 22101241000000 02C834";
    EXPECT_EQ(sim.DeliverMessage("SM", QByteArray(pdu).replace(' ', "")), 1);
    EXPECT_EQ(line.ReadUntil("\r\n+CMTI: \"SM\",1\r\n", 2s), "\r\n+CMTI: \"SM\",1\r\n");
    sim.DeliverStatusReport("0006D60B911326880736F4111011719551401110117195714000");
    EXPECT_EQ(line.ReadUntil("4000\r\n", 2s), "\r\n+CDS: 25\r\n0006D60B911326880736F4111011719551401110117195714000\r\n");
    line.Write("ATE0\r");
    line.ReadUntil("OK\r\n", 2s);
    line.Write("AT+CMGL=4\r");
    EXPECT_EQ(line.ReadUntil("OK\r\n", 2s), "\r\n+CMGL: 1,0,,21\r\n" + QByteArray(pdu).replace(' ', "") + "\r\n\r\nOK\r\n");
}

TEST(ModemSimulator, SlowRepliesArriveInSmallChunks)
{
    ModemSimulator sim;
    ASSERT_TRUE(sim.Start());
    HostLine line(sim.SlavePath());
    sim.SetChunking(3, 30ms);
    sim.SetReplyDelay(50ms);
    int reads = 0;
    const auto written = std::chrono::steady_clock::now();
    line.Write("AT+CGMM\r");
    EXPECT_EQ(line.ReadUntil("OK\r\n", 5s, &reads), "AT+CGMM\r\r\nSIM900\r\n\r\nOK\r\n");
    // 24 bytes in 8 pieces: the delay and 7 gaps at the least. A reader
    // that was kept waiting may take several pieces in one read, but not
    // the whole answer at once.
    EXPECT_GE(std::chrono::steady_clock::now() - written, 50ms + 7 * 30ms);
    EXPECT_GT(reads, 1);
}

TEST(ModemSimulator, SubmitAnswerWaitsAndTurnaroundsAreRecorded)
{
    ModemSimulator sim;
    ASSERT_TRUE(sim.Start());
    HostLine line(sim.SlavePath());
    sim.SetSubmitDelay(300ms);
    line.Write("ATE0\r");
    ASSERT_TRUE(line.ReadUntil("OK\r\n", 20s).endsWith("OK\r\n"));
    std::this_thread::sleep_for(40ms);
    line.Write("AT+CMGS=15\r");
    EXPECT_EQ(line.ReadUntil("> ", 20s), "\r\n> ") << "only the submitted PDU waits";
    const auto written = std::chrono::steady_clock::now();
    line.Write("0001000C91538504214365000002C834\x1A");
    EXPECT_EQ(line.ReadUntil("OK\r\n", 20s), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - written, 300ms);

    // The host spoke after the answer to ATE0 (40 ms later) and after the
    // prompt; the last answer has no turnaround yet.
    const std::vector<std::chrono::microseconds> turnarounds = sim.TakeTurnarounds();
    ASSERT_EQ(turnarounds.size(), 2u);
    EXPECT_GE(turnarounds[0], 40ms);
    EXPECT_TRUE(sim.TakeTurnarounds().empty()) << "taken once";
}

TEST(ModemSimulator, HangUpClosesTheLine)
{
    ModemSimulator sim;
    ASSERT_TRUE(sim.Start());
    HostLine line(sim.SlavePath());
    sim.WithModem([](SimulatedModem &m) {
        m.SetCommandFault("AT+CMGS=", {SimulatedModem::FaultKind::HangUp, 0, -1});
    });
    bool hangUp = false;
    line.Write("AT+CMGS=15\r");
    line.ReadUntil("never", 2s, nullptr, &hangUp);
    EXPECT_TRUE(hangUp);
    for (int i = 0; i < 6000 && sim.IsRunning(); ++i) // up to a minute
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(sim.IsRunning());

    // The same simulator comes back on a new line.
    ASSERT_TRUE(sim.Start());
    HostLine again(sim.SlavePath());
    again.Write("AT\r");
    EXPECT_TRUE(again.ReadUntil("OK\r\n", 2s).endsWith("OK\r\n"));
}

TEST(ModemSimulator, ComesBackAfterAHangUpAskedFromOutside)
{
    ModemSimulator sim;
    ASSERT_TRUE(sim.Start());
    {
        HostLine line(sim.SlavePath());
        sim.HangUp();
        bool hangUp = false;
        line.ReadUntil("never", 5s, nullptr, &hangUp);
        EXPECT_TRUE(hangUp);
    }
    for (int i = 0; i < 6000 && sim.IsRunning(); ++i) // up to a minute
        std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(sim.IsRunning());

    ASSERT_TRUE(sim.Start());
    HostLine again(sim.SlavePath());
    again.Write("AT\r");
    EXPECT_TRUE(again.ReadUntil("OK\r\n", 2s).endsWith("OK\r\n")) << "the old hang-up does not drop the new line";
    EXPECT_TRUE(sim.IsRunning());
}

}  // namespace
