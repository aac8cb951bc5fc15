#pragma once

// Simulated modems in a child process of their own, so that the CPU time of
// the benchmark process is the engine's and the simulators' threads do not
// compete with it inside one process. The parent asks over a socket pair,
// one line per request:
//
//   start N DELAY_MS  -> "P path..."   N fresh modems (the old ones stop)
//   times             -> "T N", then N lines "t..." : per modem, when each
//                        submitted PDU arrived (steady clock, microseconds)
//   turnarounds       -> "R us..."     answer-to-next-command gaps since
//                                      the last request, every modem
//   quit
//
// Fork() must come first in main(), before any thread exists.

#include "tools/modemsimulator.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace modemfarm {

inline qint64 NowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The child's side: the modems and a watcher that notes when each PDU came.
class Farm {
public:
    ~Farm() { Stop(); }

    QStringList Start(int count, std::chrono::milliseconds submitDelay)
    {
        Stop();
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            auto sim = std::make_unique<ModemSimulator>();
            QString error;
            if (!sim->Start(&error)) {
                std::fprintf(stderr, "modem simulator: %s\n", qPrintable(error));
                break;
            }
            sim->SetSubmitDelay(submitDelay);
            paths << sim->SlavePath();
            m_sims.push_back(std::move(sim));
        }
        m_times.assign(m_sims.size(), {});
        m_stop = false;
        m_watcher = std::thread([this] { Watch(); });
        return paths;
    }

    void Stop()
    {
        m_stop = true;
        if (m_watcher.joinable())
            m_watcher.join();
        m_sims.clear();
    }

    std::vector<std::vector<qint64>> Times()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_times;
    }

    std::vector<qint64> TakeTurnarounds()
    {
        std::vector<qint64> all;
        for (auto &sim : m_sims)
            for (const auto gap : sim->TakeTurnarounds())
                all.push_back(gap.count());
        return all;
    }

private:
    // Polls every modem's submission count each millisecond: the PDU's
    // arrival is known to a millisecond, against seconds per SMS.
    void Watch()
    {
        std::vector<int> seen(m_sims.size(), 0);
        while (!m_stop.load()) {
            for (size_t i = 0; i < m_sims.size(); ++i) {
                const int count = m_sims[i]->WithModem([](SimulatedModem &m) { return m.SubmissionCount(); });
                if (count == seen[i])
                    continue;
                const qint64 now = NowMicros();
                std::lock_guard<std::mutex> lock(m_mutex);
                for (; seen[i] < count; ++seen[i])
                    m_times[i].push_back(now);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<std::unique_ptr<ModemSimulator>> m_sims;
    std::mutex m_mutex;  // guards m_times
    std::vector<std::vector<qint64>> m_times;
    std::atomic<bool> m_stop{false};
    std::thread m_watcher;
};

inline QByteArray Join(const std::vector<qint64> &values)
{
    QByteArray line;
    for (const qint64 v : values) {
        if (!line.isEmpty())
            line += ' ';
        line += QByteArray::number(v);
    }
    return line;
}

inline std::vector<qint64> Split(const QByteArray &line)
{
    std::vector<qint64> values;
    for (const QByteArray &word : line.split(' '))
        if (!word.isEmpty())
            values.push_back(word.toLongLong());
    return values;
}

inline QByteArray ReadLine(FILE *in)
{
    QByteArray line;
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in))
        line += char(c);
    return line;
}

[[noreturn]] inline void Serve(int fd)
{
    // Ends with the parent, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    FILE *in = fdopen(fd, "r");
    FILE *out = fdopen(dup(fd), "w");
    Farm farm;
    while (true) {
        const QByteArray line = ReadLine(in);
        const QList<QByteArray> words = line.split(' ');
        if (words[0] == "start" && words.size() == 3) {
            const QStringList paths = farm.Start(words[1].toInt(), std::chrono::milliseconds(words[2].toInt()));
            std::fprintf(out, "P %s\n", qPrintable(paths.join(QLatin1Char(' '))));
        } else if (words[0] == "times") {
            const auto times = farm.Times();
            std::fprintf(out, "T %zu\n", times.size());
            for (const auto &modem : times)
                std::fprintf(out, "%s\n", Join(modem).constData());
        } else if (words[0] == "turnarounds") {
            std::fprintf(out, "R %s\n", Join(farm.TakeTurnarounds()).constData());
        } else {
            break;  // quit, or the parent is gone
        }
        std::fflush(out);
    }
    farm.Stop();
    _exit(0);
}

}  // namespace modemfarm

// The parent's side.
class ModemFarm {
public:
    ModemFarm() = default;
    ModemFarm(const ModemFarm &) = delete;
    ModemFarm &operator=(const ModemFarm &) = delete;
    ~ModemFarm()
    {
        if (!m_out)
            return;
        std::fprintf(m_out, "quit\n");
        std::fflush(m_out);
        std::fclose(m_out);
        std::fclose(m_in);
        waitpid(m_child, nullptr, 0);
    }

    // False when the child could not be made.
    bool Fork()
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            return false;
        m_child = fork();
        if (m_child < 0)
            return false;
        if (m_child == 0) {
            ::close(fds[0]);
            modemfarm::Serve(fds[1]);
        }
        ::close(fds[1]);
        m_in = fdopen(fds[0], "r");
        m_out = fdopen(dup(fds[0]), "w");
        return m_in && m_out;
    }

    // Replaces the modems; their pseudo-terminal paths.
    QStringList Start(int count, std::chrono::milliseconds submitDelay)
    {
        const QByteArray reply = Ask(QStringLiteral("start %1 %2").arg(count).arg(submitDelay.count()).toLatin1());
        return QString::fromLatin1(reply.mid(2)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

    // Per modem, the moments its PDUs arrived (steady clock, microseconds).
    std::vector<std::vector<qint64>> SubmissionTimes()
    {
        const int modems = Ask("times").mid(2).toInt();
        std::vector<std::vector<qint64>> times;
        for (int i = 0; i < modems; ++i)
            times.push_back(modemfarm::Split(modemfarm::ReadLine(m_in)));
        return times;
    }

    int Submitted()
    {
        int total = 0;
        for (const auto &modem : SubmissionTimes())
            total += int(modem.size());
        return total;
    }

    // Answer-to-next-command gaps in microseconds since the last call.
    std::vector<qint64> TakeTurnarounds() { return modemfarm::Split(Ask("turnarounds").mid(2)); }

private:
    QByteArray Ask(const QByteArray &request)
    {
        std::fprintf(m_out, "%s\n", request.constData());
        std::fflush(m_out);
        return modemfarm::ReadLine(m_in);
    }

    pid_t m_child = -1;
    FILE *m_in = nullptr;
    FILE *m_out = nullptr;
};
