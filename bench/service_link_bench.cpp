// The daemon under load: the real quelvo25 with a simulated modem, and
// state.range(0) clients logged in over loopback receiving the status
// message. Reports what the daemon costs meanwhile: CPU (share of one core)
// and resident memory, read from /proc, and how many status messages each
// client got during the measured window.

#include "core/settings/programsettings.h"
#include "core/link/link_messages.h"
#include "store/db/scratch_database.h"
#include "tools/modemsimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <unistd.h>

#ifndef QUELVO25_PATH
#error "QUELVO25_PATH names the quelvo25 binary"
#endif

namespace {

using namespace std::chrono_literals;

// Written into the daemon's configuration as its connect password and also sent in every client's
// login message, so both sides use one value.
const QString kPassword = QStringLiteral("bench-pass");
// Length of the measured window: the CPU share and the status counts cover this span, and the pump
// that waits it out is bounded at five seconds more.
constexpr auto kWindow = 30s;

// Creates one QCoreApplication on the first call; later calls find the instance and return. The
// argc and argv are static because the application keeps a reference to argc for its whole life,
// and the object is never deleted.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "service_link_bench";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Runs the Qt event loop in slices of up to 50 ms until done returns true, so sockets and the
// daemon process get their signals on this thread; false once limit has passed first. done is
// checked before each slice, so a condition already true returns at once.
bool pump(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// utime + stime of the process, in clock ticks.
double cpuTicks(qint64 pid)
{
    // The command name in stat sits in parentheses and may contain spaces, so splitting starts two
    // characters after the last ')'. The first word there is field 3, so index 11 is field 14 and
    // index 12 is field 15. 0 when the file cannot be opened or has too few fields.
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toDouble() + fields[12].toDouble() : 0;  // fields 14 and 15 of stat
}

// A "VmRSS:" style line of /proc/<pid>/status, in KiB.
double statusKiB(qint64 pid, const QByteArray &key)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The first line that starts with key decides: "VmRSS:   12345 kB" trims to "12345 kB", and
    // its first word gives 12345. 0 when no line matches.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

// One client connection: received holds bytes not yet closed by a status terminator, and
// statusMessages counts the complete status messages since the last reset.
struct Client {
    QTcpSocket socket;
    QByteArray received;
    int statusMessages = 0;
};

void BM_LoggedInClientsReceivingStatus(benchmark::State &state)
{
    ensureApplication();
    QTemporaryDir dir;
    QString error;
    const QString db = dir.filePath(QStringLiteral("quelvo.db"));
    // A fresh SQLite database built from the schema in the temporary directory; the daemon's
    // configuration points at this file.
    if (!TVScratchDatabase::CreateSQLite(db, QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"), error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    ModemSimulator modem;
    if (!modem.Start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    {
        // A named connection, confined to this scope so its objects are gone before removeDatabase
        // releases the name ahead of the daemon opening the same file.
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        connection.setDatabaseName(db);
        connection.open();
        QSqlQuery insert(connection);
        // One device row whose port is the simulator's pseudo-terminal slave path, so the daemon
        // drives the simulated modem.
        insert.prepare(QStringLiteral("INSERT INTO SMSSERVICE (DEVICECODE, PORTNAME, AUTOCONNECTMODE, BAUDRATE, "
                                      "LOADINBOX, ENABLESMSSEND, PREDEFLISTPHONEBOOKMEMORYTYPE) "
                                      "VALUES ('BENCH1', ?, 1, 115200, 1, 1, '{0B0B0B0B-0000-4000-8000-000000000001}')"));
        insert.addBindValue(modem.SlavePath());
        if (!insert.exec()) {
            state.SkipWithError("cannot add the device row");
            return;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));

    int port = 0;
    {
        // Listening on port 0 lets the system pick a free port; the probe closes at the end of the
        // scope, freeing the port for the daemon to bind.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    const QString config = dir.filePath(QStringLiteral("quelvo.conf"));
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    // The daemon's settings under the group the program settings name: the chosen port, the
    // password, the database and a log file in the temporary directory, and the loopback address.
    file.write(QStringLiteral("[%1]\nServices\\SMSServerPort=%2\nServices\\ConnectPassword=%3\n"
                              "Services\\DBConnectionString=\"Driver=QSQLITE;Database=%4\"\n"
                              "Services\\LogFileName=%5\nServices\\SMSServerAddress=127.0.0.1\n")
                   .arg(TVProgramSettings_Vantrel20().GetSettingsGroup())
                   .arg(port)
                   .arg(kPassword, db, dir.filePath(QStringLiteral("quelvo.log")))
                   .toUtf8());
    file.close();

    QProcess daemon;
    daemon.setStandardOutputFile(QProcess::nullDevice());
    daemon.setStandardErrorFile(dir.filePath(QStringLiteral("stderr.txt")));
    daemon.start(QStringLiteral(QUELVO25_PATH), {QStringLiteral("--config"), config});
    if (!daemon.waitForStarted()) {
        state.SkipWithError("quelvo25 did not start");
        return;
    }
    const qint64 pid = daemon.processId();

    const int count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Client>> clients;
    for (auto _ : state) {
        // Connection attempts of up to 200 ms each, repeated between event slices for up to 30 s,
        // until the daemon accepts one.
        const bool listening = pump(
            [&] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
                return probe.waitForConnected(200);
            },
            30s);
        if (!listening) {
            state.SkipWithError("the daemon does not listen");
            break;
        }
        for (int i = 0; i < count; ++i) {
            auto client = std::make_unique<Client>();
            Client *raw = client.get();
            // raw stays valid because the unique_ptr in clients keeps the Client alive until
            // clients.clear() after the loop.
            QObject::connect(&raw->socket, &QTcpSocket::readyRead, [raw] {
                raw->received += raw->socket.readAll();
                // Count whole status messages and keep only an unfinished tail.
                qsizetype end;
                while ((end = raw->received.indexOf("</SMSSTB>")) >= 0) {
                    if (raw->received.left(end).contains("<SERVERSTATUS>"))
                        ++raw->statusMessages;
                    // 9 is the length of "</SMSSTB>", so each message is dropped together with its
                    // terminator.
                    raw->received.remove(0, end + 9);
                }
            });
            // connectToHost is asynchronous; the login goes out when the connected signal arrives,
            // which the pump below delivers.
            QObject::connect(&raw->socket, &QTcpSocket::connected,
                             [raw] { raw->socket.write(TVLinkMessages::Login(kPassword)); });
            raw->socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
            clients.push_back(std::move(client));
        }
        // Every client has had its first status: the engine runs and reports.
        const bool allServed = pump(
            [&] {
                for (const auto &client : clients)
                    if (client->statusMessages == 0)
                        return false;
                return true;
            },
            60s);
        if (!allServed) {
            state.SkipWithError("not every client received a status message");
            break;
        }
        // Reset so the window counts only status messages that arrive during it.
        for (auto &client : clients)
            client->statusMessages = 0;
        const double ticksBefore = cpuTicks(pid);
        QElapsedTimer window;
        window.start();
        // The condition ends the pump at kWindow; the extra five seconds only bound it.
        pump([&] { return window.elapsed() >= std::chrono::milliseconds(kWindow).count(); }, kWindow + 5s);
        const double seconds = window.elapsed() / 1000.0;
        // The tick difference over ticks per second gives CPU seconds: 3 s of CPU in a 30 s window
        // reports daemon_cpu_percent 10, a share of one core.
        const double cpuSeconds = (cpuTicks(pid) - ticksBefore) / static_cast<double>(::sysconf(_SC_CLK_TCK));

        int connected = 0;
        int fewest = std::numeric_limits<int>::max();
        double total = 0;
        for (const auto &client : clients) {
            // The comparison adds 1 for each client still connected at the end of the window.
            connected += client->socket.state() == QAbstractSocket::ConnectedState;
            fewest = std::min(fewest, client->statusMessages);
            total += client->statusMessages;
        }
        state.counters["clients_connected"] = connected;
        state.counters["daemon_cpu_percent"] = 100.0 * cpuSeconds / seconds;
        state.counters["daemon_rss_MiB"] = statusKiB(pid, "VmRSS:") / 1024.0;
        state.counters["daemon_peak_rss_MiB"] = statusKiB(pid, "VmHWM:") / 1024.0;
        state.counters["status_per_client_min"] = fewest;
        state.counters["status_per_client_avg"] = total / count;
        state.counters["window_s"] = seconds;
    }
    // The clients close before the daemon gets its terminate signal; the wait is bounded at 20 s.
    clients.clear();
    daemon.terminate();
    daemon.waitForFinished(20000);
}

}  // namespace

// 1 and 200 clients, one iteration each, since start-up and the window take tens of seconds.
BENCHMARK(BM_LoggedInClientsReceivingStatus)->Arg(1)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
