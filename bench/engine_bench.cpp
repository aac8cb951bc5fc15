// The whole engine with its own periods, on a real database, driving
// simulated modems over pseudo-terminals; prints tables.
//
//   engine_bench [--parts idle,instant,slow] [--databases sqlite,postgresql]
//                [--recipients N] [--devices 1,8,64] [--window S]
//                [--slow-devices 1,8] [--slow-batches B] [--slow-per-modem N,...]
//                [--submit-delay MS,...] [--idle-devices N] [--idle-seconds S]
//
// idle:    N devices (64), nothing queued: CPU share of one core while the
//          engine idles, and resident memory; then the same for the whole
//          daemon process (quelvo25 on the same database and modems: the
//          engine with the service link and the log's standard-error copy),
//          alone and with one logged-in client that receives its status.
// instant: modems that answer at once; N recipients (10,000) queued over the
//          devices; messages per second from the first PDU until all are
//          recorded or S seconds (120) passed, the engine's CPU time
//          per message, and the time from each modem answer to the driver's
//          next command (median and worst: the worst includes a device's
//          wait for its next batch).
// slow:    modems that answer AT+CMGS after 3 s (--submit-delay; a list
//          runs each delay in turn, 0 for modems that answer at once); each
//          modem gets B (3) batches of messages, or N messages each when
//          --slow-per-modem gives a list (each shape in turn, 0 for B
//          batches); seconds per message per
//          modem, from its first PDU to its last answer, that time as a
//          multiple of the modem's delay (1.00: no time lost between two
//          messages) and the share of the ideal pace it reached (the delay
//          over that time; 1.00 is ideal); the same share counted from the
//          engine's start (the devices' start and first batch included),
//          and how long after the engine's start each modem got its first
//          PDU.
//
// The gateway's standing figures, 64 idle devices (the engine and the whole
// daemon) and 64 modems at 1 s taking 640 messages each, where the start
// counts for little, and 10 each (640 in all), where it counts for a few
// per cent:
//
//   engine_bench --parts idle,slow --databases sqlite --slow-devices 64 --submit-delay 1000 --slow-per-modem 640,10
//
// The modems run in a child process, so this process's CPU time (minus the
// bench's own main thread, which only polls) is the engine's: its threads,
// the serial I/O and the database client (the server, with PostgreSQL, is
// not counted). PostgreSQL runs when QUELVO_TEST_PG names a server. Each
// database's runs share the process, so the memory figures of the second
// include what the first left in the heap: run one at a time for those. The log file of each run is left in a temporary folder that goes
// at the end.

#include "modemfarm.h"

#include "core/link/link_messages.h"
#include "core/mailbox/gsmobjectcontainer.h"
#include "core/settings/programsettings.h"
#include "core/settings/smsservicesettings.h"
#include "engine/gateway/corvanea.h"
#include "core/status/corvanemonitor.h"
#include "store/db/db_connection.h"
#include "store/db/db_transaction.h"
#include "store/db/scratch_database.h"
#include "store/dbitemlist_smsservicesettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Arguments {
    QStringList parts{QStringLiteral("idle"), QStringLiteral("instant"), QStringLiteral("slow")};
    QStringList databases{QStringLiteral("sqlite"), QStringLiteral("postgresql")};
    int recipients = 10000;
    QList<int> devices{1, 8, 64};
    std::chrono::seconds window{120};
    QList<int> slowDevices{1, 8};
    int slowBatches = 3;
    // Messages per modem of each slow shape; 0: slowBatches batches.
    QList<int> slowPerModem{0};
    QList<int> submitDelays{3000};
    int idleDevices = 64;
    std::chrono::seconds idleSeconds{30};
};

[[noreturn]] void Usage()
{
    std::fprintf(stderr,
                 "usage: engine_bench [--parts idle,instant,slow] [--databases sqlite,postgresql]\n"
                 "                    [--recipients N] [--devices 1,8,64] [--window S]\n"
                 "                    [--slow-devices 1,8] [--slow-batches B] [--slow-per-modem N,...]\n"
                 "                    [--submit-delay MS,...] [--idle-devices N] [--idle-seconds S]\n");
    std::exit(2);
}

QList<int> IntList(const char *text)
{
    QList<int> values;
    for (const QString &word : QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts))
        values << word.toInt();
    return values;
}

Arguments ParseArguments(int argc, char **argv)
{
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const char *name = argv[i];
        if (i + 1 >= argc)
            Usage();
        const char *value = argv[++i];
        if (!std::strcmp(name, "--parts"))
            a.parts = QString::fromLatin1(value).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (!std::strcmp(name, "--databases"))
            a.databases = QString::fromLatin1(value).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (!std::strcmp(name, "--recipients"))
            a.recipients = std::atoi(value);
        else if (!std::strcmp(name, "--devices"))
            a.devices = IntList(value);
        else if (!std::strcmp(name, "--window"))
            a.window = std::chrono::seconds(std::atoi(value));
        else if (!std::strcmp(name, "--slow-devices"))
            a.slowDevices = IntList(value);
        else if (!std::strcmp(name, "--slow-batches"))
            a.slowBatches = std::atoi(value);
        else if (!std::strcmp(name, "--slow-per-modem"))
            a.slowPerModem = IntList(value);
        else if (!std::strcmp(name, "--submit-delay"))
            a.submitDelays = IntList(value);
        else if (!std::strcmp(name, "--idle-devices"))
            a.idleDevices = std::atoi(value);
        else if (!std::strcmp(name, "--idle-seconds"))
            a.idleSeconds = std::chrono::seconds(std::atoi(value));
        else
            Usage();
    }
    return a;
}

// ---------------------------------------------------------------- measuring

double Seconds(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// CPU time of every thread of this process but the calling one (the bench's
// main thread, which only polls and asks the modem child).
double EngineCpuSeconds() { return CpuSeconds(RUSAGE_SELF) - CpuSeconds(RUSAGE_THREAD); }

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM").
double MemoryMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// CPU seconds another process of this machine used so far (utime and
// stime of /proc/PID/stat); -1 when it cannot be read.
double ProcessCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name may hold blanks: count the fields after its ")".
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double LoadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

double Elapsed(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Spread {
    double median = 0, p90 = 0, p99 = 0, max = 0;
    size_t count = 0;
    size_t above = 0;  // values above the threshold given to SpreadOf
};

Spread SpreadOf(std::vector<qint64> values, double scale, double threshold = 0)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return double(values[size_t(q * double(values.size() - 1))]) * scale; };
    s.median = at(0.5);
    s.p90 = at(0.9);
    s.p99 = at(0.99);
    s.max = double(values.back()) * scale;
    s.count = values.size();
    if (threshold > 0)
        s.above = size_t(std::count_if(values.begin(), values.end(), [&](qint64 v) { return double(v) * scale > threshold; }));
    return s;
}

// ---------------------------------------------------------------- database

// A fresh gateway database: an SQLite file, or a schema of its own on the
// PostgreSQL server.
class BenchDatabase {
public:
    explicit BenchDatabase(const QString &pgServer) : m_server(pgServer) {}
    ~BenchDatabase()
    {
        m_connection.Close();
        QString error;
        if (!m_schema.isEmpty() && !TVScratchDatabase::DropPostgreSQLSchema(m_server, m_schema, error))
            std::fprintf(stderr, "dropping %s: %s\n", qPrintable(m_schema), qPrintable(error));
    }

    bool Create(const QTemporaryDir &dir, const QString &name)
    {
        QString error;
        if (m_server.isEmpty()) {
            const QString file = dir.filePath(name + QStringLiteral(".db"));
            if (!TVScratchDatabase::CreateSQLite(file, Schema(QStringLiteral("sqlite.sql")), error))
                return Fail(error);
            m_connectionString = QStringLiteral("Driver=QSQLITE;Database=") + file;
        } else {
            m_schema = QStringLiteral("bench_%1_%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            if (!TVScratchDatabase::CreatePostgreSQLSchema(m_server, m_schema, Schema(QStringLiteral("postgresql.sql")),
                                                           error))
                return Fail(error);
            m_connectionString = m_server + QStringLiteral(";Schema=") + m_schema;
        }
        if (!m_connection.Open(m_connectionString, QStringLiteral("bench")))
            return Fail(m_connection.GetLastError().text);
        return true;
    }

    const QString &ConnectionString() const { return m_connectionString; }

    bool AddDevices(const QStringList &ports)
    {
        TVDBItemList_SMSServiceSettings table;
        table.SetConnection(m_connection.Database());
        for (int i = 0; i < ports.size(); ++i) {
            TVSMSServiceSettings device;
            device.SetDeviceCode(DeviceCode(i));
            device.GetCommPortSettings().SetPortName(ports[i]);
            device.SetAutoConnectMode(1);
            device.SetLoadInbox(true);
            device.SetEnableSMSSend(true);
            if (!table.SaveDevice(&device))
                return Fail(table.GetLastError().text);
        }
        return true;
    }

    // Messages of up to ten recipients each, every device's share of the
    // recipients in messages of its own.
    bool Queue(int recipients, int devices)
    {
        QSqlDatabase db = m_connection.Database();
        TVDBTransaction transaction(db);
        QSqlQuery message(db);
        QSqlQuery recipient(db);
        if (!message.prepare(QStringLiteral("INSERT INTO OUTBOXMASTER(OUTBOXID,SMSMESSAGE,SMSTYPE,DEVICECODE,PRIORITY,"
                                            "SCHEDULEDSENT,CREATEDDATE,MAXRETRY,CHARENCODING,USEVARIABLE,LONGSMS,"
                                            "VALIDITYPERIOD) VALUES(?,?,1,?,0,0,?,3,0,0,1,169)")) ||
            !recipient.prepare(QStringLiteral("INSERT INTO OUTBOXRECIPIENT(OUTBOXRECIPIENTID,OUTBOXID,COPY,RECIPIENT,"
                                              "RECIPIENTTYPE) VALUES(?,?,1,?,0)")))
            return Fail(message.lastError().text() + recipient.lastError().text());
        const QDateTime created = QDateTime::currentDateTime().addDays(-1);
        constexpr int kPerMessage = 10;
        int m = 0;
        int n = 0;
        for (int d = 0; d < devices; ++d) {
            const int share = recipients / devices + (d < recipients % devices ? 1 : 0);
            for (int first = 0; first < share; first += kPerMessage, ++m) {
                const QString id = QStringLiteral("{BENCH-M%1}").arg(m);
                message.addBindValue(id);
                message.addBindValue(QStringLiteral("Engine bench message %1: your parcel is ready for collection").arg(m));
                message.addBindValue(DeviceCode(d));
                message.addBindValue(created.addSecs(m));
                if (!message.exec())
                    return Fail(message.lastError().text());
                for (int r = first; r < std::min(share, first + kPerMessage); ++r, ++n) {
                    recipient.addBindValue(QStringLiteral("{BENCH-R%1}").arg(n));
                    recipient.addBindValue(id);
                    recipient.addBindValue(QStringLiteral("+43664%1").arg(n, 7, 10, QLatin1Char('0')));
                    if (!recipient.exec())
                        return Fail(recipient.lastError().text());
                }
            }
        }
        return transaction.Commit() || Fail(transaction.GetError().text);
    }

    int LogRows()
    {
        QSqlQuery count(m_connection.Database());
        return count.exec(QStringLiteral("SELECT COUNT(*) FROM OUTBOXLOG")) && count.next() ? count.value(0).toInt()
                                                                                           : -1;
    }

    static QString DeviceCode(int i) { return QStringLiteral("GSM%1").arg(i + 1, 2, 10, QLatin1Char('0')); }

private:
    static QString Schema(const QString &file) { return QStringLiteral(QUELVO_SOURCE_DIR "/schema/") + file; }
    static bool Fail(const QString &error)
    {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return false;
    }

    QString m_server;
    QString m_schema;
    QString m_connectionString;
    TVDBConnection m_connection;
};

// ---------------------------------------------------------------- engine

// The engine with the gateway's own periods, and its owner's mailbox.
class EngineRun {
public:
    EngineRun(const QString &connectionString, const QString &logFile)
    {
        auto settings = std::make_unique<TVProgramSettings_Vantrel20>();
        settings->GetServerSettings().GetDBConnectionSettings().SetConnectionString(connectionString);
        settings->GetServerSettings().SetLogFileName(logFile);
        m_engine = std::make_unique<TVCorvaneA>(&m_owner, std::move(settings));
    }
    ~EngineRun()
    {
        m_engine->Terminate();
        m_engine->WaitFor();
        m_engine.reset();
    }

    // Takes the owner's results, as an owner must; how many devices the
    // latest snapshot shows started.
    int StartedDevices()
    {
        TVItemList_GSMObject results;
        m_owner.TakeAllResults(results);
        for (int i = results.GetCount() - 1; i >= 0; --i) {
            if (const auto *snapshot = dynamic_cast<const TVCorvaneMonitor *>(results.GetItem(i))) {
                const auto &statuses = snapshot->GetServiceStatusList();
                m_started = 0;
                for (int d = 0; d < statuses.GetCount(); ++d)
                    m_started += statuses.GetItem(d)->GetServiceStatus() == ssStarted ? 1 : 0;
                break;
            }
        }
        return m_started;
    }

private:
    TVGSMObjectContainer m_owner;
    std::unique_ptr<TVCorvaneA> m_engine;
    int m_started = 0;
};

// Polls every period until done() or the limit; false on the limit.
bool PollFor(const std::function<bool()> &done, std::chrono::milliseconds period, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(period);
    }
    return true;
}

// One database, one set of modems, one engine.
struct Rig {
    Rig(const QString &pgServer, const QTemporaryDir &dir, const QString &name)
        : database(pgServer), logFile(dir.filePath(name + QStringLiteral("_LOG.txt")))
    {
        ok = database.Create(dir, name);
    }

    bool Start(ModemFarm &farm, int devices, std::chrono::milliseconds submitDelay, int recipients)
    {
        const QStringList ports = farm.Start(devices, submitDelay);
        if (ports.size() != devices) {
            std::fprintf(stderr, "%d modems asked, %lld made\n", devices, static_cast<long long>(ports.size()));
            return false;
        }
        if (!database.AddDevices(ports) || (recipients > 0 && !database.Queue(recipients, devices)))
            return false;
        engine = std::make_unique<EngineRun>(database.ConnectionString(), logFile);
        return true;
    }

    BenchDatabase database;
    QString logFile;
    std::unique_ptr<EngineRun> engine;
    bool ok = false;
};

// ---------------------------------------------------------------- parts

struct IdleResult {
    int devices = 0;
    double startSeconds = 0, cpuPercent = 0, rssMiB = 0;
    // The whole daemon process on the same database and modems, alone and
    // with one logged-in client; -1 when it could not be measured.
    double daemonCpuPercent = -1, daemonWithClientCpuPercent = -1, daemonRssMiB = -1;
};

// quelvo25 on the rig's database, its log in dir: the engine with the
// daemon's link server and its log, in a process of its own.
class DaemonRun {
public:
    static constexpr const char *kPassword = "bench-password-42";

    bool Start(const QString &connectionString, const QTemporaryDir &dir)
    {
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            m_port = probe.serverPort();
        }
        m_log = dir.filePath(QStringLiteral("daemon_LOG.txt"));
        const QString config = dir.filePath(QStringLiteral("daemon.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("[%1]\nServices\\SMSServerPort=%2\nServices\\ConnectPassword=%3\n"
                                  "Services\\DBConnectionString=\"%4\"\nServices\\LogFileName=%5\n"
                                  "Services\\SMSServerAddress=127.0.0.1\n")
                       .arg(TVProgramSettings_Vantrel20().GetSettingsGroup())
                       .arg(m_port)
                       .arg(QString::fromLatin1(kPassword), connectionString, m_log)
                       .toUtf8());
        file.close();
        // Standard error is where the daemon copies every line: a file, as
        // the journal would take it.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(dir.filePath(QStringLiteral("daemon_stderr.txt")));
        m_process.start(QStringLiteral(QUELVO25_PATH), {QStringLiteral("--config"), config});
        return m_process.waitForStarted(10000);
    }
    ~DaemonRun()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    qint64 Pid() const { return m_process.processId(); }
    int Port() const { return m_port; }
    bool IsRunning() const { return m_process.state() == QProcess::Running; }
    // Devices the log file says were connected.
    int ConnectedDevices() const
    {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count(" ; KOR-401 ; ")) : 0;
    }

private:
    QProcess m_process;
    QString m_log;
    int m_port = 0;
};

// The daemon's CPU share of one core over the window; with a client, the
// client logs in first and takes every status message meanwhile.
double DaemonCpuPercent(const DaemonRun &daemon, std::chrono::seconds window, bool withClient)
{
    QTcpSocket client;
    if (withClient) {
        client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(daemon.Port()));
        if (!client.waitForConnected(10000))
            return -1;
        client.write(TVLinkMessages::Login(QString::fromLatin1(DaemonRun::kPassword)));
        QByteArray received;
        const auto deadline = Clock::now() + 30s;
        while (!received.contains("<SERVERSTATUS>") && Clock::now() < deadline) {
            client.waitForReadyRead(1000);
            received += client.readAll();
        }
        if (!received.contains("<SERVERSTATUS>"))
            return -1;
    }
    const double before = ProcessCpuSeconds(daemon.Pid());
    const auto from = Clock::now();
    while (Clock::now() - from < window) {
        if (withClient) {
            client.waitForReadyRead(1000);
            client.readAll();
        } else {
            std::this_thread::sleep_for(1000ms);
        }
    }
    const double after = ProcessCpuSeconds(daemon.Pid());
    if (before < 0 || after < 0)
        return -1;
    return 100.0 * (after - before) / Elapsed(from);
}

double ProcessRssMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS"))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

std::optional<IdleResult> RunIdle(ModemFarm &farm, const QString &pg, const QTemporaryDir &dir, const Arguments &a)
{
    Rig rig(pg, dir, QStringLiteral("idle"));
    if (!rig.ok || !rig.Start(farm, a.idleDevices, 0ms, 0))
        return std::nullopt;
    IdleResult r;
    r.devices = a.idleDevices;
    const auto started = Clock::now();
    if (!PollFor([&] { return rig.engine->StartedDevices() == a.idleDevices; }, 200ms, 180s)) {
        std::fprintf(stderr, "idle: only %d of %d devices started\n", rig.engine->StartedDevices(), a.idleDevices);
        return std::nullopt;
    }
    r.startSeconds = Elapsed(started);
    // Past the start: every device has read its inbox and the first
    // property pass is over.
    std::this_thread::sleep_for(10s);
    const double cpu = EngineCpuSeconds();
    const auto from = Clock::now();
    PollFor([&] { return rig.engine->StartedDevices() < 0; }, 1000ms, a.idleSeconds);
    r.cpuPercent = 100.0 * (EngineCpuSeconds() - cpu) / Elapsed(from);
    r.rssMiB = MemoryMiB("VmRSS");

    // The same database and modems under the whole daemon: the engine here
    // lets its devices go first.
    rig.engine.reset();
    DaemonRun daemon;
    if (!daemon.Start(rig.database.ConnectionString(), dir)) {
        std::fprintf(stderr, "idle: quelvo25 did not start\n");
        return r;
    }
    if (!PollFor([&] { return daemon.ConnectedDevices() >= a.idleDevices || !daemon.IsRunning(); }, 500ms, 180s)
        || !daemon.IsRunning()) {
        std::fprintf(stderr, "idle: the daemon connected %d of %d devices\n", daemon.ConnectedDevices(),
                     a.idleDevices);
        return r;
    }
    std::this_thread::sleep_for(10s);
    r.daemonCpuPercent = DaemonCpuPercent(daemon, a.idleSeconds, false);
    r.daemonWithClientCpuPercent = DaemonCpuPercent(daemon, a.idleSeconds, true);
    r.daemonRssMiB = ProcessRssMiB(daemon.Pid());
    return r;
}

struct InstantResult {
    int devices = 0, measured = 0;
    double seconds = 0, perSecond = 0, cpuMsPerMessage = 0, rssMiB = 0;
    Spread turnaround;  // ms
};

std::optional<InstantResult> RunInstant(ModemFarm &farm, const QString &pg, const QTemporaryDir &dir,
                                        const Arguments &a, int devices)
{
    Rig rig(pg, dir, QStringLiteral("instant%1").arg(devices));
    if (!rig.ok || !rig.Start(farm, devices, 0ms, a.recipients))
        return std::nullopt;
    if (!PollFor([&] { rig.engine->StartedDevices(); return farm.Submitted() > 0; }, 10ms, 180s)) {
        std::fprintf(stderr, "instant, %d devices: nothing was sent\n", devices);
        return std::nullopt;
    }
    // From the first PDU on: the start and handshake are not part of the
    // pace, and every send recorded from here on was made from here on.
    const auto from = Clock::now();
    const double cpuFrom = EngineCpuSeconds();
    farm.TakeTurnarounds();
    int logged = 0;
    PollFor([&] { rig.engine->StartedDevices(); return (logged = rig.database.LogRows()) >= a.recipients; }, 100ms,
            a.window);
    InstantResult r;
    r.devices = devices;
    r.seconds = Elapsed(from);
    r.measured = logged;
    r.perSecond = r.measured / r.seconds;
    r.cpuMsPerMessage = r.measured > 0 ? 1000.0 * (EngineCpuSeconds() - cpuFrom) / r.measured : 0;
    r.rssMiB = MemoryMiB("VmRSS");
    // A gap beyond 100 ms is a device waiting for work (its next batch, its
    // next inbox read), not the driver's turnaround.
    r.turnaround = SpreadOf(farm.TakeTurnarounds(), 1e-3, 100);
    return r;
}

struct SlowResult {
    int devices = 0, perModem = 0;
    double delaySeconds = 0;
    double meanSeconds = 0, worstSeconds = 0;
    Spread gap;  // s between two PDUs of one modem
    Spread firstPdu;  // s from the engine's start to a modem's first PDU
    // The ideal time of a modem's messages over the time from the engine's
    // start to its last answer, the mean over the modems: the start counts.
    double fromStartShare = 0;
};

std::optional<SlowResult> RunSlow(ModemFarm &farm, const QString &pg, const QTemporaryDir &dir, const Arguments &a,
                                  int devices, std::chrono::milliseconds submitDelay, int messagesPerModem)
{
    // The engine gives a device twice the configured device count per batch.
    const int perModem = messagesPerModem > 0 ? messagesPerModem : a.slowBatches * 2 * devices;
    Rig rig(pg, dir, QStringLiteral("slow%1_%2_%3").arg(devices).arg(submitDelay.count()).arg(perModem));
    if (!rig.ok || !rig.Start(farm, devices, submitDelay, perModem * devices))
        return std::nullopt;
    // The modems' clock (the system's monotonic one, shared with the child).
    const qint64 engineStarted = modemfarm::NowMicros();
    const auto limit = std::chrono::duration_cast<std::chrono::seconds>(perModem * submitDelay * 2) + 180s;
    if (!PollFor([&] { rig.engine->StartedDevices(); return rig.database.LogRows() >= perModem * devices; }, 200ms,
                 limit)) {
        std::fprintf(stderr, "slow, %d devices: only %d of %d sent\n", devices, rig.database.LogRows(),
                     perModem * devices);
        return std::nullopt;
    }
    SlowResult r;
    r.devices = devices;
    r.perModem = perModem;
    r.delaySeconds = std::chrono::duration<double>(submitDelay).count();
    std::vector<qint64> gaps;
    std::vector<qint64> firsts;
    const double delay = std::chrono::duration<double>(submitDelay).count();
    for (const auto &times : farm.SubmissionTimes()) {
        if (times.empty())
            continue;
        // From the modem's first PDU to its last answer.
        const double busy = double(times.back() - times.front()) / 1e6 + delay;
        const double perMessage = busy / double(times.size());
        r.meanSeconds += perMessage / devices;
        r.worstSeconds = std::max(r.worstSeconds, perMessage);
        for (size_t i = 1; i < times.size(); ++i)
            gaps.push_back(times[i] - times[i - 1]);
        firsts.push_back(times.front() - engineStarted);
        const double sinceStart = double(times.back() - engineStarted) / 1e6 + delay;
        r.fromStartShare += double(times.size()) * delay / sinceStart / devices;
    }
    r.gap = SpreadOf(gaps, 1e-6);
    r.firstPdu = SpreadOf(firsts, 1e-6);
    return r;
}

// ---------------------------------------------------------------- report

void PrintHeader(const char *title) { std::printf("\n%s\n", title); }

void RunAll(ModemFarm &farm, const QString &pg, const Arguments &a)
{
    const char *db = pg.isEmpty() ? "SQLite" : "PostgreSQL";
    QTemporaryDir dir;
    std::printf("\n=== %s (load average %.2f at start)\n", db, LoadAverage());

    if (a.parts.contains(QStringLiteral("idle"))) {
        PrintHeader("Idle: nothing queued, CPU share of one core after every device is ready: the engine's own, "
                    "and the whole daemon's (link and log included), alone and with one client");
        std::printf("%8s %12s %10s %10s | %12s %14s %12s\n", "devices", "ready (s)", "engine %", "RSS MiB",
                    "daemon %", "+1 client %", "daemon MiB");
        const auto figure = [](double value, int decimals) {
            return value < 0 ? QStringLiteral("-") : QString::number(value, 'f', decimals);
        };
        if (const auto r = RunIdle(farm, pg, dir, a))
            std::printf("%8d %12.1f %10.2f %10.1f | %12s %14s %12s\n", r->devices, r->startSeconds, r->cpuPercent,
                        r->rssMiB, qPrintable(figure(r->daemonCpuPercent, 2)),
                        qPrintable(figure(r->daemonWithClientCpuPercent, 2)), qPrintable(figure(r->daemonRssMiB, 1)));
        std::fflush(stdout);
    }

    if (a.parts.contains(QStringLiteral("instant"))) {
        PrintHeader("Instant modems: recipients queued, sends recorded per second from the first PDU on");
        std::printf("%8s %10s %9s %9s %9s %8s %12s %8s | %-37s\n", "devices", "queued", "measured", "seconds",
                    "msg/s", "x one", "CPU ms/msg", "RSS MiB", "answer->next command ms: median p90 p99 max, waits >100 ms");
        double one = 0;
        for (const int devices : a.devices) {
            const auto r = RunInstant(farm, pg, dir, a, devices);
            if (!r)
                continue;
            if (devices == 1)
                one = r->perSecond;
            std::printf("%8d %10d %9d %9.1f %9.2f %8s %12.2f %8.1f | %8.2f %6.2f %6.2f %8.1f, %zu of %zu\n",
                        r->devices, a.recipients, r->measured, r->seconds, r->perSecond,
                        one > 0 ? qPrintable(QString::number(r->perSecond / one, 'f', 1)) : "-", r->cpuMsPerMessage,
                        r->rssMiB, r->turnaround.median, r->turnaround.p90, r->turnaround.p99, r->turnaround.max,
                        r->turnaround.above, r->turnaround.count);
            std::fflush(stdout);
        }
    }

    if (a.parts.contains(QStringLiteral("slow"))) {
        PrintHeader("Slow modems: AT+CMGS answered after the submit delay; seconds per message per modem");
        std::printf("%8s %10s %10s %12s %12s %10s %10s %12s | %-31s | %s\n", "devices", "delay s", "msgs/modem",
                    "s/msg mean", "s/msg worst", "x delay", "of ideal", "from start", "s between PDUs: median p90 max",
                    "s to first PDU: median max");
        for (const int perModem : a.slowPerModem) {
            for (const int delay : a.submitDelays) {
                for (const int devices : a.slowDevices) {
                    const auto r = RunSlow(farm, pg, dir, a, devices, std::chrono::milliseconds(delay), perModem);
                    if (!r)
                        continue;
                    const bool paced = r->delaySeconds > 0 && r->meanSeconds > 0;
                    std::printf("%8d %10.1f %10d %12.3f %12.3f %10s %10s %12s | %8.3f %6.3f %15.3f | %8.2f %6.2f\n",
                                r->devices, r->delaySeconds, r->perModem, r->meanSeconds, r->worstSeconds,
                                paced ? qPrintable(QString::number(r->meanSeconds / r->delaySeconds, 'f', 3)) : "-",
                                paced ? qPrintable(QString::number(r->delaySeconds / r->meanSeconds, 'f', 3)) : "-",
                                paced ? qPrintable(QString::number(r->fromStartShare, 'f', 3)) : "-", r->gap.median,
                                r->gap.p90, r->gap.max, r->firstPdu.median, r->firstPdu.max);
                    std::fflush(stdout);
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    const Arguments arguments = ParseArguments(argc, argv);
    // Before any thread: the child is a plain copy of this one.
    ModemFarm farm;
    if (!farm.Fork()) {
        std::perror("engine_bench: modem process");
        return 1;
    }
    QCoreApplication app(argc, argv);
    std::printf("engine_bench: %u CPUs online, peak RSS so far %.1f MiB\n", std::thread::hardware_concurrency(),
                MemoryMiB("VmHWM"));
    if (arguments.databases.contains(QStringLiteral("sqlite")))
        RunAll(farm, QString(), arguments);
    const QString pg = qEnvironmentVariable("QUELVO_TEST_PG");
    if (arguments.databases.contains(QStringLiteral("postgresql"))) {
        if (pg.isEmpty())
            std::printf("\n(PostgreSQL skipped: QUELVO_TEST_PG is not set)\n");
        else
            RunAll(farm, pg, arguments);
    }
    std::printf("\npeak RSS of the bench process: %.1f MiB; load average at the end %.2f\n", MemoryMiB("VmHWM"),
                LoadAverage());
    return 0;
}
