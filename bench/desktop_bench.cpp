// The desktop program's window under load; prints two figures.
//
//   desktop_bench [--inbox N] [--devices N] [--recipients N] [--incoming N] [--seconds S]
//
// start:  a gateway database with N (1,000,000) received messages; from the
//         main window's construction to its first paint, and on to the
//         window's database being connected and its folders counted.
// stall:  the in-process engine sends R (400) queued messages through N (8)
//         simulated modems while I (200) messages arrive on them; a 10 ms
//         timer on the window's thread measures how late it fires: the
//         longest stall of the window's thread, and the 99th percentile,
//         over S (20) seconds or until everything is sent and stored.
//
// SQLite in a temporary folder; the window is offscreen unless a display
// is named. Settings go to a file of their own (QUELVO_CONFIG).

#include "tests/core/pdu_samples.h"

#include "core/settings/programsettings.h"
#include "core/settings/smsservicesettings.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/events/explorer_nodes.h"
#include "desktop/main/explorer/explorer.h"
#include "desktop/main/heartbeat/heartbeat.h"
#include "desktop/main/mainwindow.h"
#include "store/db/db_connection.h"
#include "store/db/db_transaction.h"
#include "store/db/scratch_database.h"
#include "store/dbitemlist_smsservicesettings.h"
#include "tools/modemsimulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Arguments {
    int inbox = 1000000;
    int devices = 8;
    int recipients = 400;
    int incoming = 200;
    int seconds = 20;
};

[[noreturn]] void Fail(const QString &what)
{
    std::fprintf(stderr, "desktop_bench: %s\n", qPrintable(what));
    std::exit(1);
}

Arguments Parse(int argc, char **argv)
{
    Arguments a;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--inbox"))
            a.inbox = value;
        else if (!std::strcmp(argv[i], "--devices"))
            a.devices = value;
        else if (!std::strcmp(argv[i], "--recipients"))
            a.recipients = value;
        else if (!std::strcmp(argv[i], "--incoming"))
            a.incoming = value;
        else if (!std::strcmp(argv[i], "--seconds"))
            a.seconds = value;
        else
            Fail(QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(argv[i])));
    }
    return a;
}

void Exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        Fail(sql.left(120) + QStringLiteral(": ") + q.lastError().text());
}

int Count(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

// A fresh database and a settings file whose engine uses it.
class Gateway {
public:
    explicit Gateway(const QString &name)
    {
        m_file = m_dir.filePath(name + QStringLiteral(".db"));
        QString error;
        if (!TVScratchDatabase::CreateSQLite(m_file, QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"), error))
            Fail(error);
        if (!m_connection.Open(QStringLiteral("Driver=QSQLITE;Database=") + m_file, QStringLiteral("bench")))
            Fail(m_connection.GetLastError().text);
        qputenv("QUELVO_CONFIG", m_dir.filePath(name + QStringLiteral(".conf")).toLocal8Bit());
        qputenv("TMPDIR", m_dir.path().toLocal8Bit());
        TVProgramSettings_Vantrel20 settings;
        settings.GetServerSettings().GetDBConnectionSettings().SetConnectionString(QStringLiteral("Driver=QSQLITE;Database=") +
                                                                                   m_file);
        settings.GetServerSettings().SetLogFileName(m_dir.filePath(name + QStringLiteral("_LOG.txt")));
        settings.SetEnableVisualNotification(false);
        settings.SaveToRegistry(qEnvironmentVariable("QUELVO_CONFIG"));
    }

    QSqlDatabase Db() const { return m_connection.Database(); }

    void FillInbox(int rows)
    {
        // Most read, the newest hundred unread, as a working gateway keeps them.
        Exec(Db(), QStringLiteral(
                       "INSERT INTO INBOX(INBOXID,SMSTYPE,SMSSTATUS,ANUMBER,SMSMESSAGE,SMSCTIMESTAMP,DEVICECODE,PDU) "
                       "SELECT '{IN-' || i || '}', CASE WHEN i % 50 = 0 THEN 7 ELSE 0 END, "
                       "CASE WHEN i >= %1 THEN 0 ELSE 1 END, '+4366412' || (i % 100000), "
                       "'Message number ' || i || ' with a text of ordinary length for a received SMS', "
                       "strftime('%Y-%m-%d %H:%M:%f','2025-01-01 00:00:00','+' || (i * 30) || ' seconds'), "
                       "'GSM01', 'PDU' || i "
                       "FROM (WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i<%2) SELECT i FROM c)")
                       .arg(rows - 100)
                       .arg(rows - 1));
        Exec(Db(), QStringLiteral("ANALYZE"));
    }

    void AddDevices(const QStringList &ports)
    {
        TVDBItemList_SMSServiceSettings table;
        table.SetConnection(Db());
        for (int i = 0; i < ports.size(); ++i) {
            TVSMSServiceSettings device;
            device.SetDeviceCode(DeviceCode(i));
            device.GetCommPortSettings().SetPortName(ports[i]);
            device.SetAutoConnectMode(1);
            device.SetLoadInbox(true);
            device.SetEnableSMSSend(true);
            if (!table.SaveDevice(&device))
                Fail(table.GetLastError().text);
        }
    }

    void Queue(int recipients, int devices)
    {
        TVDBTransaction transaction(Db());
        for (int n = 0; n < recipients; ++n) {
            const QString id = QStringLiteral("{BENCH-M%1}").arg(n);
            QSqlQuery m(Db());
            m.prepare(QStringLiteral("INSERT INTO OUTBOXMASTER(OUTBOXID,SMSMESSAGE,DEVICECODE,CHARENCODING) VALUES(?,?,?,0)"));
            m.addBindValue(id);
            m.addBindValue(QStringLiteral("Desktop bench message %1: your parcel is ready").arg(n));
            m.addBindValue(DeviceCode(n % devices));
            QSqlQuery r(Db());
            r.prepare(QStringLiteral("INSERT INTO OUTBOXRECIPIENT(OUTBOXRECIPIENTID,OUTBOXID,RECIPIENT) VALUES(?,?,?)"));
            r.addBindValue(QStringLiteral("{BENCH-R%1}").arg(n));
            r.addBindValue(id);
            r.addBindValue(QStringLiteral("+43664%1").arg(n, 7, 10, QLatin1Char('0')));
            if (!m.exec() || !r.exec())
                Fail(m.lastError().text() + r.lastError().text());
        }
        if (!transaction.Commit())
            Fail(transaction.GetError().text);
    }

    static QString DeviceCode(int i) { return QStringLiteral("GSM%1").arg(i + 1, 2, 10, QLatin1Char('0')); }

private:
    QTemporaryDir m_dir;
    QString m_file;
    TVDBConnection m_connection;
};

// The explorer's nodes as the explorer lays them out, for a tree that has none.
void AddExplorerNodes(TForm1 &window)
{
    QTreeWidget &tree = *window.GetExplorer().GetTree();
    if (tree.topLevelItemCount() > 0)
        return;
    auto *folders = new QTreeWidgetItem(&tree, {QStringLiteral("SMS Folders")});
    for (const char *name : {"Inbox", "Outbox", "Archive", "Status Report", "Draft", "Template", "Blocked", "Trash", "Search"})
        new QTreeWidgetItem(folders, {QString::fromLatin1(name)});
    new QTreeWidgetItem(&tree, {QStringLiteral("Phonebook")});
    new QTreeWidgetItem(&tree, {QString()});
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            at = Clock::now();
        }
        return false;
    }
    bool painted = false;
    Clock::time_point at;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool WaitFor(const std::function<bool()> &done, std::chrono::seconds limit)
{
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void StartFigure(const Arguments &args)
{
    std::fprintf(stderr, "filling an inbox of %d messages ...\n", args.inbox);
    Gateway gateway(QStringLiteral("start"));
    gateway.FillInbox(args.inbox);
    TVDialogRegistry registry;

    const Clock::time_point t0 = Clock::now();
    FirstPaint paint;
    TForm1 window(registry);
    window.installEventFilter(&paint);
    AddExplorerNodes(window);
    window.show();
    if (!WaitFor([&] { return paint.painted; }, std::chrono::seconds(30)))
        Fail(QStringLiteral("the window never painted"));
    const Clock::time_point painted = paint.at;
    const QString connected = QStringLiteral("Connected to SMS Database");
    if (!WaitFor([&] { return window.GetHeartbeat().GetStatusText() == connected; }, std::chrono::seconds(60)))
        Fail(QStringLiteral("the window never connected"));
    const Clock::time_point databaseUp = Clock::now();
    TVTreeWidgetNodes nodes(*window.GetExplorer().GetTree());
    if (!WaitFor([&] { return nodes.GetNodeText(1).startsWith(QStringLiteral("Inbox (")); }, std::chrono::seconds(60)))
        Fail(QStringLiteral("the inbox was never counted"));
    const Clock::time_point counted = Clock::now();

    std::printf("start over an inbox of %d messages (target: first paint under 1500 ms)\n", args.inbox);
    std::printf("  first painted window      %8.1f ms\n", Ms(painted - t0));
    std::printf("  database connected        %8.1f ms\n", Ms(databaseUp - t0));
    std::printf("  folders counted           %8.1f ms   (%s)\n", Ms(counted - t0), qPrintable(nodes.GetNodeText(1)));
}

void StallFigure(const Arguments &args)
{
    Gateway gateway(QStringLiteral("stall"));
    std::vector<std::unique_ptr<ModemSimulator>> modems;
    QStringList ports;
    for (int i = 0; i < args.devices; ++i) {
        auto modem = std::make_unique<ModemSimulator>();
        QString error;
        if (!modem->Start(&error))
            Fail(error);
        // A modem takes its time to reach the network.
        modem->SetSubmitDelay(std::chrono::milliseconds(200));
        ports << modem->SlavePath();
        modems.push_back(std::move(modem));
    }
    gateway.AddDevices(ports);
    TVDialogRegistry registry;
    TForm1 window(registry);
    AddExplorerNodes(window);
    window.show();
    const QString connected = QStringLiteral("Connected to SMS Database");
    if (!WaitFor([&] { return window.GetHeartbeat().GetStatusText() == connected; }, std::chrono::seconds(60)))
        Fail(QStringLiteral("the window never connected"));

    gateway.Queue(args.recipients, args.devices);
    std::atomic<bool> stop{false};
    // Messages arrive spread over the run, on every modem in turn.
    std::thread arrivals([&] {
        for (int i = 0; i < args.incoming && !stop; ++i) {
            const QByteArray pdu = PduSamples::Deliver(QStringLiteral("Incoming %1").arg(i), 0);
            modems[std::size_t(i % args.devices)]->DeliverMessage("SM", pdu);
            std::this_thread::sleep_for(std::chrono::milliseconds(args.seconds * 500 / std::max(1, args.incoming)));
        }
    });

    std::vector<double> lateness;
    Clock::time_point expected = Clock::now() + std::chrono::milliseconds(10);
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        lateness.push_back(std::max(0.0, Ms(now - expected)));
        expected = now + std::chrono::milliseconds(10);
    });
    const Clock::time_point begin = Clock::now();
    probe.start();
    int sent = 0;
    int stored = 0;
    Clock::time_point lastCheck = begin;
    while (Clock::now() - begin < std::chrono::seconds(args.seconds)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (Clock::now() - lastCheck > std::chrono::seconds(1)) {
            lastCheck = Clock::now();
            sent = Count(gateway.Db(), QStringLiteral("SELECT COUNT(*) FROM OUTBOXLOG WHERE SENT>0"));
            stored = Count(gateway.Db(), QStringLiteral("SELECT COUNT(*) FROM INBOX"));
            if (sent >= args.recipients && stored >= args.incoming)
                break;
        }
    }
    probe.stop();
    stop = true;
    arrivals.join();
    const double seconds = Ms(Clock::now() - begin) / 1000.0;

    std::sort(lateness.begin(), lateness.end());
    const double worst = lateness.empty() ? 0 : lateness.back();
    const double p99 = lateness.empty() ? 0 : lateness[std::size_t(double(lateness.size() - 1) * 0.99)];
    std::printf("window thread while the engine works (target: longest stall under 50 ms)\n");
    std::printf("  %d modems, %d of %d sent, %d of %d received, %.1f s\n", args.devices, sent, args.recipients, stored,
                args.incoming, seconds);
    std::printf("  10 ms timer, %zu ticks: longest stall %.1f ms, 99th percentile %.1f ms\n", lateness.size(), worst,
                p99);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const Arguments args = Parse(argc, argv);
    QApplication app(argc, argv);
    StartFigure(args);
    StallFigure(args);
    return 0;
}
