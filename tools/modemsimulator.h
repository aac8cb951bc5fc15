#pragma once

#include "tools/simulatedmodem.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// A GSM modem on a pseudo-terminal. Start() opens the master side in raw
// mode and serves the dialogue from a thread of its own; the slave side
// (SlavePath) is what the gateway opens as its serial port. Everything the
// modem records or is told sits in one SimulatedModem behind a lock; reach it
// through WithModem().
class ModemSimulator {
public:
    ModemSimulator() = default;
    ModemSimulator(const ModemSimulator &) = delete;
    ModemSimulator &operator=(const ModemSimulator &) = delete;
    ~ModemSimulator();

    // False with a reason in error when the pseudo-terminal cannot be made.
    bool Start(QString *error = nullptr);
    void Stop();
    QString SlavePath() const { return m_slavePath; }
    bool IsRunning() const { return m_running.load(); }

    template <class F>
    auto WithModem(F &&f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(m_modem);
    }

    // Writes unsolicited bytes now (RING, +CMTI, +CDS ...).
    void PushUnsolicited(const QByteArray &bytes);
    // A message arrives: stored in the storage and announced with +CMTI.
    // Returns its index.
    int DeliverMessage(const QByteArray &storage, const QByteArray &hexPdu);
    // A status report routed straight to the host ("+CDS:", CNMI ds=1).
    void DeliverStatusReport(const QByteArray &hexPdu);
    // Drops the line: the master side closes, the host sees a hang-up and
    // the port's path is gone; the slave stays held until Stop(), so its
    // number goes to no other pseudo-terminal meanwhile.
    void HangUp();
    // Ends a host's hold of the port to itself, as the kernel does when a
    // real port's last user goes. The simulator keeps the slave open, so a
    // host killed while it held the port would leave it held for good, for
    // every later host that is not root.
    void EndExclusiveUse();

    // Replies are written in pieces of this many bytes with a pause between
    // them (0: in one piece), after an initial delay.
    void SetChunking(int bytes, std::chrono::milliseconds gap);
    void SetReplyDelay(std::chrono::milliseconds delay);
    // The answer to a submitted PDU (+CMGS) comes this long after the PDU,
    // as a real modem takes its seconds to reach the network.
    void SetSubmitDelay(std::chrono::milliseconds delay);

    // How long the host took to speak again after each answer: from the
    // moment the last byte of an answer was written to the first byte the
    // host wrote next (never less than the host's own pause, however late
    // this thread runs). Unsolicited lines are not answers. Taken once.
    std::vector<std::chrono::microseconds> TakeTurnarounds();

private:
    void Run();
    // Writes the bytes to the host; returns when their last piece started
    // on its way.
    std::chrono::steady_clock::time_point Deliver(const QByteArray &bytes);
    // Sleeps unless Stop() comes first.
    void Pause(std::chrono::milliseconds period);
    void WakeUp();
    void CloseAll();

    std::mutex m_mutex;  // guards m_modem, m_pending and the timing settings
    SimulatedModem m_modem;
    QByteArray m_pending;
    bool m_hangUpRequested = false;
    int m_chunkBytes = 0;
    std::chrono::milliseconds m_chunkGap{0};
    std::chrono::milliseconds m_replyDelay{0};
    std::chrono::milliseconds m_submitDelay{0};
    std::vector<std::chrono::microseconds> m_turnarounds;

    int m_master = -1;
    int m_slaveHold = -1;  // keeps the slave open so the master never sees EIO between host opens
    // The slaves of lines that hung up, held until Stop() so that their
    // numbers stay taken (see Run).
    std::vector<int> m_hungUpSlaves;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    QString m_slavePath;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
