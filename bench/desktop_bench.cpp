// The desktop program's window under load.
//
//   desktop_bench [--inbox N] [--archive N] [--devices N] [--recipients N] [--incoming N] [--seconds S]
//                 [--figures start,stall,actions] [--databases sqlite,postgresql]
//                 [--actions open,drag,ends,heartbeat,select,sort,reply,search,block,import,backup]
//                 [--box-seconds S]
//
// start:  a gateway database with N (1,000,000) received messages; from the
//         main window's construction to its first paint, and on to the
//         window's database being connected and its folders counted.
// stall:  the in-process engine sends R (400) queued messages through N (8)
//         simulated modems while I (200) messages arrive on them; a 10 ms
//         timer on the window's thread measures how late it fires: the
//         longest stall of the window's thread, and the 99th percentile,
//         over S (20) seconds or until everything is sent and stored.
// actions: the real window over N (1,000,000) received and A (200,000)
//         archived messages with their recipients and send-log rows (see
//         desktop_bench_data.h), on SQLite and, when QUELVO_TEST_PG names a
//         server, on PostgreSQL. Each action goes through the window's own
//         controls and commands (explorer nodes, column titles, keys, the
//         search button, the blocked-number dialog and page, the import
//         dialog, the settings dialog's backup and restore), with file
//         names and answers given beforehand as the tests give them. For
//         each: the longest time the window's thread was away from its event
//         loop (a 10 ms timer on it), how long the action took to finish,
//         and the peak resident memory meanwhile; at the end the peak of the
//         whole run. Target: every action under 100 ms, the peak under
//         300 MiB.
//
// --actions runs only the named groups of actions (all of them unless
// given); heartbeat scrolls down first. backup ends with the heartbeats of
// S (60) seconds while the backup's "finished" box is open (a real box on
// the screen; a message arrives every 5 s meanwhile), after Select All, the
// sorts and the searches of the groups before it, and then restores the
// backup into a fresh database.
//
// The window is offscreen unless a display is named: on an X server
// (scripts/desktop-bench-x11.sh runs it on Xvfb) painting and the round
// trips to the server count as they do for a user. The first line says
// which. Settings go to a file of their own (QUELVO_CONFIG).

#include "tests/core/pdu_samples.h"

#include "desktop_bench_data.h"
#include "loop_watch.h"

#include "core/messages/folder_codes.h"
#include "core/settings/programsettings.h"
#include "core/settings/smsservicesettings.h"
#include "desktop/dialogs/register_dialogs.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/explorer/explorer_tree.h"
#include "desktop/main/form0.h"
#include "desktop/main/modal/file_dialog.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/views/data_grid.h"
#include "desktop/main/views/search_page.h"
#include "desktop/main/events/explorer_nodes.h"
#include "desktop/main/explorer/explorer.h"
#include "desktop/main/heartbeat/heartbeat.h"
#include "desktop/main/mainwindow.h"
#include "store/db/db_connection.h"
#include "store/db/db_transaction.h"
#include "store/db/scratch_database.h"
#include "store/dbitemlist_smsservicesettings.h"
#include "tools/modemsimulator.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTableView>
#include <QDateTime>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDriver>
#include <QSqlField>
#include <QSet>
#include <QTest>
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
#include <deque>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Arguments {
    int inbox = 1000000;
    int archive = 200000;
    int devices = 8;
    int recipients = 400;
    int incoming = 200;
    int seconds = 20;
    QStringList figures{QStringLiteral("start"), QStringLiteral("stall"), QStringLiteral("actions")};
    QStringList databases{QStringLiteral("sqlite"), QStringLiteral("postgresql")};
    QStringList actions; // empty: every action
    int boxSeconds = 60;

    bool Wants(const char *group) const { return actions.isEmpty() || actions.contains(QLatin1String(group)); }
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
        const QStringList list = QString::fromLocal8Bit(argv[i + 1]).split(u',', Qt::SkipEmptyParts);
        if (!std::strcmp(argv[i], "--inbox"))
            a.inbox = value;
        else if (!std::strcmp(argv[i], "--archive"))
            a.archive = value;
        else if (!std::strcmp(argv[i], "--figures"))
            a.figures = list;
        else if (!std::strcmp(argv[i], "--databases"))
            a.databases = list;
        else if (!std::strcmp(argv[i], "--actions"))
            a.actions = list.contains(QStringLiteral("all")) ? QStringList() : list;
        else if (!std::strcmp(argv[i], "--devices"))
            a.devices = value;
        else if (!std::strcmp(argv[i], "--recipients"))
            a.recipients = value;
        else if (!std::strcmp(argv[i], "--incoming"))
            a.incoming = value;
        else if (!std::strcmp(argv[i], "--seconds"))
            a.seconds = value;
        else if (!std::strcmp(argv[i], "--box-seconds"))
            a.boxSeconds = value;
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


// ---------------------------------------------------------------------------
// actions

TVDialogRegistry &Registry()
{
    static TVDialogRegistry registry;
    return registry;
}

// The peak resident memory of this process since the last reset (Linux
// keeps it per process and lets the process itself reset it).
void ResetPeakMemory()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

double PeakMiB()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Lets the window's events run for a while, without spinning.
void Idle(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

bool WaitUntil(const std::function<bool()> &done, std::chrono::seconds limit)
{
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        Idle(std::chrono::milliseconds(5));
    }
    return true;
}

struct ActionFigure {
    QString name;
    double stallMs = 0;
    double seconds = 0;
    double peakMiB = 0;
    bool finished = true;
    QString note;
};

class ActionRun {
public:
    explicit ActionRun(QString database) : m_database(std::move(database)) {}

    // Starts an action, waits until done says it has finished (at most
    // limit), lets the window settle, and notes the figures.
    ActionFigure &Run(const QString &name, const std::function<void()> &start, const std::function<bool()> &done,
                      std::chrono::seconds limit, std::chrono::milliseconds settle = std::chrono::milliseconds(300))
    {
        std::fprintf(stderr, "  %s: %s ...\n", qPrintable(m_database), qPrintable(name));
        ActionFigure figure;
        figure.name = name;
        ResetPeakMemory();
        m_watch.Restart();
        const Clock::time_point begin = Clock::now();
        start();
        figure.finished = WaitUntil(done, limit);
        figure.seconds = Ms(Clock::now() - begin) / 1000.0;
        Idle(settle);
        figure.stallMs = m_watch.Worst();
        figure.peakMiB = PeakMiB();
        if (!qEnvironmentVariableIsEmpty("QUELVO_BENCH_TIMES")) {
            // Monotonic seconds, as perf record -k CLOCK_MONOTONIC stamps its
            // samples: perf report --time FROM,TO shows one action.
            const auto seconds = [](Clock::time_point t) {
                return std::chrono::duration<double>(t.time_since_epoch()).count();
            };
            std::fprintf(stderr, "  times %s: %.6f,%.6f\n", qPrintable(name), seconds(begin), seconds(Clock::now()));
        }
        m_figures.push_back(figure);
        return m_figures.back();
    }

    // A figure measured by the caller (the window's construction).
    void Add(const ActionFigure &figure) { m_figures.push_back(figure); }
    LoopWatch &Watch() { return m_watch; }

    void Print(double wholeRunPeak) const
    {
        std::printf("window actions on %s (target: every stall under 100 ms, peak under 300 MiB)\n",
                    qPrintable(m_database));
        std::printf("  on %s\n", qPrintable(QGuiApplication::platformName()));
        std::printf("  %-44s %12s %10s %10s\n", "action", "stall ms", "took s", "peak MiB");
        for (const ActionFigure &f : m_figures) {
            std::printf("  %-44s %12.1f %10.2f %10.1f  %s%s\n", qPrintable(f.name), f.stallMs, f.seconds, f.peakMiB,
                        f.finished ? "" : "NOT FINISHED ", qPrintable(f.note));
        }
        double worst = 0;
        for (const ActionFigure &f : m_figures)
            worst = std::max(worst, f.stallMs);
        std::printf("  longest stall %.1f ms; peak resident memory of the whole run %.1f MiB\n", worst, wholeRunPeak);
        std::fflush(stdout);
    }

private:
    QString m_database;
    LoopWatch m_watch;
    std::deque<ActionFigure> m_figures; // references handed out stay valid
};

// The settings file that points the program at the bench database.
void WriteSettings(const QString &dir, const QString &connectionString)
{
    qputenv("QUELVO_CONFIG", (dir + QStringLiteral("/actions.conf")).toLocal8Bit());
    TVProgramSettings_Vantrel20 settings;
    settings.GetServerSettings().GetDBConnectionSettings().SetConnectionString(connectionString);
    settings.GetServerSettings().SetLogFileName(dir + QStringLiteral("/actions_LOG.txt"));
    settings.SetEnableVisualNotification(false);
    settings.SaveToRegistry(qEnvironmentVariable("QUELVO_CONFIG"));
}

// One device without a port: imports ask for a configured device.
void AddIdleDevice(QSqlDatabase db)
{
    TVDBItemList_SMSServiceSettings table;
    table.SetConnection(db);
    TVSMSServiceSettings device;
    device.SetDeviceCode(QStringLiteral("GSM01"));
    device.GetCommPortSettings().SetPortName(QStringLiteral("/dev/null-bench"));
    device.SetAutoConnectMode(0);
    if (!table.SaveDevice(&device))
        Fail(table.GetLastError().text);
}

int Scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

void ClickNode(TForm1 &window, int index)
{
    QTreeWidget *tree = window.GetExplorer().GetTree();
    QTreeWidgetItem *item = window.GetExplorer().GetNode(index);
    if (!item)
        Fail(QStringLiteral("no explorer node %1").arg(index));
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

void ClickTitle(TVDataGrid &grid, const QString &field)
{
    const int column = grid.GetGridModel().ColumnOf(field);
    if (column < 0)
        Fail(QStringLiteral("the grid shows no column %1").arg(field));
    QHeaderView *header = grid.horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

QString KeyAt(TVDataGrid &grid, int row)
{
    return row < 0 ? QString() : grid.Value(row, QStringLiteral("SMSID")).toString();
}

QString CurrentKey(TVDataGrid &grid)
{
    return KeyAt(grid, grid.CurrentRow());
}

template <class T>
T *Named(QObject &parent, const char *name)
{
    T *child = parent.findChild<T *>(QString::fromLatin1(name));
    if (!child)
        Fail(QStringLiteral("no %1 named %2").arg(QString::fromLatin1(T::staticMetaObject.className()),
                                                     QString::fromLatin1(name)));
    return child;
}

// Every message box is answered: questions with Yes, the rest with their
// first button; a file dialog without a name given cancels.
void AnswerEveryBox()
{
    MessageBox::setUnansweredHandler([](const MessageBox::Call &call) {
        if (call.buttons.testFlag(QMessageBox::Yes))
            return MessageBox::Button(QMessageBox::Yes);
        return MessageBox::Button(QMessageBox::Ok);
    });
    FileDialog::setUnansweredHandler([](const FileDialog::Call &) { return QString(); });
}

bool BoxShown(const QString &text)
{
    for (const MessageBox::Call &call : MessageBox::calls()) {
        if (call.text.contains(text))
            return true;
    }
    return false;
}

// The rows a grid's selection covers, from its ranges (whole rows).
qint64 SelectedRowsCovered(TVDataGrid &grid)
{
    qint64 rows = 0;
    if (QItemSelectionModel *selection = grid.selectionModel()) {
        for (const QItemSelectionRange &range : selection->selection())
            rows += range.height();
    }
    return rows;
}

// The PDU of a received message from number ("+" and digits), as a modem
// lists it: the reply reads the sender from it, as from every stored message.
QByteArray DeliverFrom(const QString &number, const QString &text)
{
    QByteArray digits = number.mid(1).toLatin1();
    const QByteArray length = QByteArray::number(digits.size(), 16).rightJustified(2, '0').toUpper();
    if (digits.size() % 2)
        digits += 'F';
    QByteArray swapped;
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
        swapped += QByteArray(1, digits.at(i + 1)) + digits.at(i);
    QByteArray pdu = PduSamples::Deliver(text, 0);
    return pdu.replace(PduSamples::kOriginator, length + "91" + swapped);
}

// The recipient list of a message window that is shown; null while none is.
QTableView *ShownRecipientList()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible())
            continue;
        if (auto *list = widget->findChild<QTableView *>(QStringLiteral("DBGridRecipientList")))
            return list;
    }
    return nullptr;
}

void ActionsFigure(const Arguments &args, bool postgres)
{
    DesktopBenchSizes sizes;
    sizes.inbox = args.inbox;
    sizes.archive = args.archive;
    sizes.senders = std::min(sizes.senders, std::max(1, args.inbox / 10));
    sizes.workbookRows = std::min(sizes.workbookRows, std::max(1, args.inbox / 10));
    const QString name = postgres ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
    BenchDatabase b;
    BenchOpen(b, name, postgres, qEnvironmentVariable("QUELVO_TEST_PG"), QStringLiteral("desktop_actions"));
    const Clock::time_point filling = Clock::now();
    DesktopBenchFill(b, sizes);
    AddIdleDevice(b.db);
    std::fprintf(stderr, "  filled in %.1f s\n", Ms(Clock::now() - filling) / 1000.0);
    QTemporaryDir dir;
    const QString workbook = dir.filePath(QStringLiteral("outbox.xlsx"));
    QString error;
    if (!DesktopBenchWorkbook(workbook, sizes.workbookRows, error))
        Fail(error);
    WriteSettings(dir.path(), b.connectionString);
    AnswerEveryBox();
    QSqlDatabase &db = b.db;

    ActionRun run(name);
    double wholeRunPeak = 0;
    const auto note = [&](const ActionFigure &f) { wholeRunPeak = std::max(wholeRunPeak, f.peakMiB); };

    // The window: construction to first paint, then to the inbox shown.
    ResetPeakMemory();
    run.Watch().Restart();
    ActionFigure paintFigure;
    paintFigure.name = QStringLiteral("first paint");
    const Clock::time_point t0 = Clock::now();
    FirstPaint paint;
    auto window = std::make_unique<TForm1>(Registry());
    window->installEventFilter(&paint);
    AddExplorerNodes(*window);
    window->resize(1200, 800);
    window->show();
    paintFigure.finished = WaitUntil([&] { return paint.painted; }, std::chrono::seconds(60));
    paintFigure.seconds = Ms(paint.at - t0) / 1000.0;
    paintFigure.stallMs = run.Watch().Worst();
    paintFigure.peakMiB = PeakMiB();
    run.Add(paintFigure);
    note(paintFigure);

    TVExplorer &explorer = window->GetExplorer();
    TVDataGrid &folders = explorer.GetFolderGrid();
    const QString newest = DesktopBenchInboxId(sizes.inbox - 1);
    note(run.Run(QStringLiteral("connect and show the inbox"), [] {},
                 [&] {
                     return window->GetHeartbeat().GetStatusText() == QStringLiteral("Connected to SMS Database") &&
                            folders.RowCount() > 0;
                 },
                 std::chrono::seconds(120), std::chrono::milliseconds(1000)));

    // Each folder, as its node is clicked; the inbox last.
    const struct {
        const char *name;
        int node;
    } nodes[] = {{"open Outbox", TVExplorerTree::kOutbox},     {"open Archive", TVExplorerTree::kArchive},
                 {"open Status Report", TVExplorerTree::kStatusReport}, {"open Draft", TVExplorerTree::kDraft},
                 {"open Template", TVExplorerTree::kTemplate}, {"open Blocked", TVExplorerTree::kBlocked},
                 {"open Trash", TVExplorerTree::kTrash},       {"open Inbox", TVExplorerTree::kInbox}};
    for (const auto &n : nodes) {
        if (!args.Wants("open") && n.node != TVExplorerTree::kInbox)
            continue;
        note(run.Run(QString::fromLatin1(n.name), [&] { ClickNode(*window, n.node); }, [] { return true; },
                     std::chrono::seconds(300)));
    }

    // A fresh inbox: the scroll bar's thumb dragged to the middle, then to
    // the bottom; each has finished when the rows there are shown (a row
    // of the middle, of the last tenth). The thumb is dragged again
    // whenever the scroll bar's range grows.
    if (args.Wants("drag")) {
        QScrollBar *scroll = folders.verticalScrollBar();
        const auto topRow = [&] { return folders.rowAt(0); };
        const struct {
            const char *name;
            double at;     // of the thumb's range
            double reach;  // of the inbox's rows, at least
        } drags[] = {{"drag the scroll bar to the middle", 0.5, 0.4}, {"drag the scroll bar to the bottom", 1.0, 0.9}};
        for (const auto &d : drags) {
            int range = -1;
            const auto drag = [&] {
                range = scroll->maximum();
                scroll->setSliderDown(true);
                scroll->setSliderPosition(int(double(scroll->maximum()) * d.at));
                scroll->setSliderDown(false);
            };
            ActionFigure &f = run.Run(QString::fromLatin1(d.name), drag,
                                      [&] {
                                          if (topRow() >= int(double(sizes.inbox) * d.reach) &&
                                              !KeyAt(folders, topRow()).isEmpty())
                                              return true;
                                          if (scroll->maximum() != range)
                                              drag();
                                          return false;
                                      },
                                      std::chrono::seconds(30));
            f.note = QStringLiteral("(top row %1 of %2: %3)").arg(topRow()).arg(folders.RowCount()).arg(KeyAt(folders, topRow()));
            note(f);
        }
        QTest::keyClick(&folders, Qt::Key_Home, Qt::ControlModifier);
        WaitUntil([&] { return CurrentKey(folders) == newest; }, std::chrono::seconds(30));
    }

    // Ctrl+End: the oldest message of the inbox (the first one filled that
    // is no status report) is the last row; Ctrl+Home back to the newest.
    const QString oldest = DesktopBenchInboxId(1);
    folders.setFocus();
    if (args.Wants("ends")) {
        ActionFigure &end = run.Run(QStringLiteral("Ctrl+End in the inbox"),
                                    [&] { QTest::keyClick(&folders, Qt::Key_End, Qt::ControlModifier); },
                                    [&] { return CurrentKey(folders) == oldest; }, std::chrono::seconds(10));
        end.note = QStringLiteral("(current row %1 of %2: %3)").arg(folders.CurrentRow()).arg(folders.RowCount()).arg(CurrentKey(folders));
        note(end);
        ActionFigure &home = run.Run(QStringLiteral("Ctrl+Home in the inbox"),
                                     [&] { QTest::keyClick(&folders, Qt::Key_Home, Qt::ControlModifier); },
                                     [&] { return CurrentKey(folders) == newest; }, std::chrono::seconds(10));
        home.note = QStringLiteral("(current row %1: %2)").arg(folders.CurrentRow()).arg(CurrentKey(folders));
        note(home);
    }

    // Scrolled 200,000 rows down as the scroll bar is dragged to its end
    // again and again; then ten heartbeats reload the views.
    if (args.Wants("heartbeat")) {
        const int kScrolled = std::min(200000, sizes.inbox / 5);
        QScrollBar *scroll = folders.verticalScrollBar();
        const auto topRow = [&] { return folders.rowAt(0); };
        ActionFigure &scrolled = run.Run(QStringLiteral("scroll %1 rows down").arg(kScrolled),
                                         [] {},
                                         [&] {
                                             // Done when the rows there are read, wherever
                                             // they are read.
                                             if (topRow() >= kScrolled)
                                                 return !KeyAt(folders, topRow()).isEmpty();
                                             scroll->setValue(std::min(scroll->maximum(), kScrolled + 10));
                                             return false;
                                         },
                                         std::chrono::seconds(1200));
        scrolled.note = QStringLiteral("(top row %1)").arg(topRow());
        note(scrolled);
        folders.selectRow(topRow() + 2);
        const QString selectedKey = CurrentKey(folders);
        RefreshStopwatches &stopwatches = window->GetHeartbeat().GetStopwatches();
        for (int beat = 1; beat <= 10; ++beat) {
            ActionFigure &f = run.Run(QStringLiteral("heartbeat %1, scrolled").arg(beat),
                                      [&] {
                                          window->RequestListRefresh(0);
                                          window->RequestListRefresh(1);
                                      },
                                      [&] {
                                          return !stopwatches.Get(RefreshStopwatch::Inbox).IsPinned() &&
                                                 !stopwatches.Get(RefreshStopwatch::Outbox).IsPinned();
                                      },
                                      std::chrono::seconds(120));
            if (CurrentKey(folders) != selectedKey)
                f.note = QStringLiteral("(the current row moved to %1)").arg(CurrentKey(folders));
            note(f);
        }
    }

    // Select All (Ctrl+A) in the inbox: finished when the selection covers
    // every row of the inbox; then a click on a row selects it alone.
    const auto selectAll = [&] {
        folders.setFocus();
        QTest::keyClick(&folders, Qt::Key_A, Qt::ControlModifier);
    };
    const auto allSelected = [&] {
        const int rows = folders.RowCount();
        return rows > 0 && rows >= sizes.inbox - sizes.inbox / 50 - 1 && SelectedRowsCovered(folders) >= rows;
    };
    if (args.Wants("select")) {
        ActionFigure &all = run.Run(QStringLiteral("Select All in the inbox (Ctrl+A)"), selectAll, allSelected,
                                    std::chrono::seconds(120));
        all.note = QStringLiteral("(%1 rows selected in %2 ranges)")
                       .arg(SelectedRowsCovered(folders))
                       .arg(folders.selectionModel()->selection().size());
        note(all);
        ActionFigure &click = run.Run(QStringLiteral("click a row after Select All"),
                                      [&] {
                                          const QRect cell = folders.visualRect(folders.GetGridModel().index(folders.rowAt(0) + 2, 0));
                                          QTest::mouseClick(folders.viewport(), Qt::LeftButton, {}, cell.center());
                                      },
                                      [&] { return SelectedRowsCovered(folders) == 1; }, std::chrono::seconds(60));
        note(click);
    }

    // Reply to 3,000 selected messages (one range, as a click and a
    // Shift+click give it): finished when the message window lists their
    // senders; then it is closed.
    if (args.Wants("reply")) {
        const int kSelected = std::min(3000, sizes.inbox / 2);
        {
            // The newest messages carry real PDUs, from their senders.
            TVDBTransaction batch(db);
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE INBOX SET PDU=? WHERE INBOXID=?"));
            for (int i = sizes.inbox - 1; i >= sizes.inbox - 2 * kSelected && i >= 0; --i) {
                q.addBindValue(QString::fromLatin1(DeliverFrom(DesktopBenchSender(i % sizes.senders),
                                                               QStringLiteral("Hello, your parcel %1").arg(i))));
                q.addBindValue(DesktopBenchInboxId(i));
                if (!q.exec())
                    Fail(q.lastError().text());
            }
            if (!batch.Commit())
                Fail(batch.GetError().text);
        }
        // Sorted by date again, newest first, and read down to the last row
        // to select, as a click, a scroll and a Shift+click read them.
        ClickNode(*window, TVExplorerTree::kInbox);
        folders.setFocus();
        QTest::keyClick(&folders, Qt::Key_Home, Qt::ControlModifier);
        WaitUntil([&] { return folders.CurrentRow() == 0 && CurrentKey(folders) == newest; }, std::chrono::seconds(30));
        WaitUntil(
            [&] {
                if (folders.RowCount() >= kSelected && !KeyAt(folders, kSelected - 1).isEmpty())
                    return true;
                folders.scrollTo(folders.GetGridModel().index(std::min(folders.RowCount(), kSelected) - 1, 0));
                return false;
            },
            std::chrono::seconds(60));
        TVGridModel &model = folders.GetGridModel();
        QSet<QString> senders;
        for (int row = 0; row < kSelected; ++row)
            senders.insert(folders.Value(row, QStringLiteral("MOBILENUMBER")).toString());
        senders.remove(QString());
        const int expected = int(senders.size());
        folders.selectionModel()->select(
            QItemSelection(model.index(0, 0), model.index(kSelected - 1, model.columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ActionFigure &f = run.Run(QStringLiteral("reply to %1 selected messages").arg(kSelected),
                                  [&] { window->findChild<QAction *>(QStringLiteral("actionReplySMS"))->trigger(); },
                                  [&] {
                                      QTableView *list = ShownRecipientList();
                                      return list && list->model() && list->model()->rowCount() >= expected;
                                  },
                                  std::chrono::seconds(120));
        QTableView *list = ShownRecipientList();
        f.note = QStringLiteral("(%1 recipients of %2)").arg(list && list->model() ? list->model()->rowCount() : 0).arg(expected);
        note(f);
        if (list)
            list->window()->close();
        folders.ClearSelection();
    }

    // Sorting by a column title: the date (newest first), then the number.
    if (args.Wants("sort")) {
        note(run.Run(QStringLiteral("sort by date"), [&] { ClickTitle(folders, QStringLiteral("SMSDATE")); },
                     [] { return true; }, std::chrono::seconds(300)));
        note(run.Run(QStringLiteral("sort by number"), [&] { ClickTitle(folders, QStringLiteral("MOBILENUMBER")); },
                     [] { return true; }, std::chrono::seconds(300)));
    }

    if (args.Wants("search")) {
        // Searches: a rare and a common word, over Inbox and Archive and over
        // every folder; each has finished when the page's caption shows the
        // number of rows found.
        ClickNode(*window, TVExplorerTree::kSearch);
        TVSearchPage &search = explorer.GetSearchPage();
        QString caption;
        int captions = 0;
        QObject::connect(&search, &TVSearchPage::CaptionChanged, &search, [&](const QString &text) {
            caption = text;
            ++captions;
        });
        const struct {
            const char *name;
            const char *word;
            bool everyFolder;
        } searches[] = {{"search rare word, Inbox + Archive", "zeppelin", false},
                        {"search common word, Inbox + Archive", "meeting", false},
                        {"search rare word, every folder", "zeppelin", true},
                        {"search common word, every folder", "meeting", true}};
        for (const auto &s : searches) {
            QListWidget *list = search.GetFolderList();
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(s.everyFolder || i == fcInbox || i == fcArchive ? Qt::Checked : Qt::Unchecked);
            Named<QLineEdit>(search, "EditSearchSMSMessage")->setText(QString::fromLatin1(s.word));
            int before = 0;
            ActionFigure &f = run.Run(QString::fromLatin1(s.name),
                                      [&] {
                                          before = captions;
                                          QTest::mouseClick(search.GetSearchButton(), Qt::LeftButton);
                                      },
                                      [&] { return captions > before && caption.contains(QStringLiteral("(Result")); },
                                      std::chrono::seconds(600));
            f.note = QStringLiteral("(%1)").arg(caption);
            note(f);
        }
        ClickNode(*window, TVExplorerTree::kInbox);
    }

    if (args.Wants("block")) {
        // Blocking 10,000 senders through the dialog, then unblocking them all
        // from the page.
        const int kBlocked = std::min(10000, sizes.senders / 10);
        QStringList numbers;
        for (int i = 0; i < kBlocked; ++i)
            numbers << DesktopBenchSender(i);
        window->findChild<QAction *>(QStringLiteral("actionAddBlocked"))->trigger();
        QWidget *dialog = nullptr;
        WaitUntil(
            [&] {
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (widget->objectName() == QLatin1String("FormBlockedNumber") && widget->isVisible())
                        dialog = widget;
                }
                return dialog != nullptr;
            },
            std::chrono::seconds(10));
        if (!dialog)
            Fail(QStringLiteral("the blocked-number dialog did not open"));
        Named<QPlainTextEdit>(*dialog, "Memo_MobileNumber")->setPlainText(numbers.join(u'\n'));
        ActionFigure &block = run.Run(QStringLiteral("block %1 numbers").arg(kBlocked),
                                      [&] { Named<QPushButton>(*dialog, "Button_AddBlockedNumber")->click(); },
                                      [&] { return Scalar(db, QStringLiteral("SELECT COUNT(*) FROM SMSBLOCKED")) >= kBlocked; },
                                      std::chrono::seconds(1200), std::chrono::milliseconds(1000));
        block.note = QStringLiteral("(%1 in the blocked folder)")
                         .arg(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM INBOX WHERE SMSTYPE=17")));
        note(block);
        ClickNode(*window, TVExplorerTree::kBlocked);
        QWidget *page = Named<QWidget>(*window, "TabSheetSMSBlocked");
        ActionFigure &unblock = run.Run(QStringLiteral("unblock %1 numbers").arg(kBlocked),
                                        [&] {
                                            Named<QAction>(*page, "SelectAll1")->trigger();
                                            Named<QAction>(*page, "Delete1")->trigger();
                                        },
                                        [&] { return Scalar(db, QStringLiteral("SELECT COUNT(*) FROM SMSBLOCKED")) == 0; },
                                        std::chrono::seconds(1200), std::chrono::milliseconds(1000));
        unblock.note = QStringLiteral("(%1 left in the blocked folder)")
                           .arg(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM INBOX WHERE SMSTYPE=17")));
        note(unblock);
        ClickNode(*window, TVExplorerTree::kInbox);
    }

    if (args.Wants("import")) {
        // The import dialog opening the workbook; it is closed once it shows.
        TForm0::SetModalRunner([&](TForm0 &form) {
            Idle(std::chrono::milliseconds(1000));
            form.reject();
            return int(QDialog::Rejected);
        });
        FileDialog::setNextFileName(workbook);
        note(run.Run(QStringLiteral("open a %1-row workbook").arg(sizes.workbookRows),
                     [&] { window->findChild<QAction *>(QStringLiteral("actionImportSmsFromFile"))->trigger(); },
                     [] { return true; }, std::chrono::seconds(600)));
    }

    if (args.Wants("backup")) {
        // Backup and restore from the settings dialog; each has finished when
        // its closing message has been shown. The backup's box stays on the
        // screen for a while first, with Select All in the inbox (and the
        // sorts and searches of the groups before) as a user left them,
        // while messages arrive and the heartbeat reloads the views; then
        // the backup is restored into a fresh database.
        const QString backupFile = dir.filePath(QStringLiteral("bench.qvbk"));
        if (args.Wants("select")) {
            ClickNode(*window, TVExplorerTree::kInbox);
            selectAll();
            WaitUntil(allSelected, std::chrono::seconds(120));
        }
        double stallBeforeBox = -1;
        int arrived = 0;
        // A message as the engine stores it: on a connection and a thread of
        // its own, as the engine does, so that its wait for the database
        // (a lock another writer holds) is not the window's; then the
        // engine's word that the inbox changed.
        std::future<QString> storing;
        const QString benchConnection = db.connectionName();
        // A clone opens without the session settings of the bench's own
        // connection: on PostgreSQL it needs the same schema.
        QString searchPath;
        if (db.driverName() == QLatin1String("QPSQL")) {
            QSqlQuery path(db);
            if (path.exec(QStringLiteral("SHOW search_path")) && path.next())
                searchPath = path.value(0).toString();
        }
        const auto arrive = [&] {
            if (storing.valid()) {
                if (storing.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                    return;
                const QString failure = storing.get();
                if (!failure.isEmpty())
                    Fail(failure);
                window->RequestListRefresh(0);
            }
            const int n = arrived++;
            storing = std::async(std::launch::async, [benchConnection, searchPath, n] {
                const QString name = QStringLiteral("bench-arrival-%1").arg(n);
                QString failure;
                {
                    QSqlDatabase store = QSqlDatabase::cloneDatabase(benchConnection, name);
                    if (!store.open()) {
                        failure = store.lastError().text();
                    } else {
                        // Values written out by the driver: a statement
                        // prepared on a connection cloned into this thread is
                        // not one the PostgreSQL driver can run.
                        const auto value = [&store](const QVariant &v) {
                            QSqlField field(QStringLiteral("v"), v.metaType());
                            field.setValue(v);
                            return store.driver()->formatValue(field);
                        };
                        QSqlQuery q(store);
                        const QString sql =
                            QStringLiteral("INSERT INTO INBOX(INBOXID,DEVICECODE,SMSSTATUS,SMSTYPE,PDU,ANUMBER,SMSMESSAGE,"
                                           "IMSI,SMSCTIMESTAMP) VALUES(%1,'GSM01',0,0,%2,%3,%4,'262011234567890',%5)")
                                .arg(value(QStringLiteral("BOX%1").arg(n)), value(QStringLiteral("0791%1").arg(n)),
                                     value(DesktopBenchSender(n)),
                                     value(QStringLiteral("Arrived while the box is open %1").arg(n)),
                                     value(QDateTime::currentDateTime()));
                        if (!searchPath.isEmpty() && !q.exec(QStringLiteral("SET search_path TO ") + searchPath))
                            failure = q.lastError().text();
                        else if (!q.exec(sql))
                            failure = q.lastError().text();
                    }
                }
                QSqlDatabase::removeDatabase(name);
                return failure;
            });
        };
        const auto boxOpen = [&](const MessageBox::Call &call) {
            stallBeforeBox = run.Watch().Worst();
            QMessageBox box(call.icon, call.caption, call.text, call.buttons, call.over);
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            constexpr int kSegment = 15;
            for (int from = 0; from < args.boxSeconds; from += kSegment) {
                const int to = std::min(args.boxSeconds, from + kSegment);
                Clock::time_point nextArrival = Clock::now();
                const Clock::time_point end = Clock::now() + std::chrono::seconds(to - from);
                ActionFigure &f = run.Run(QStringLiteral("backup box open, heartbeats %1-%2 s").arg(from).arg(to), [] {},
                                          [&] {
                                              if (Clock::now() >= nextArrival) {
                                                  arrive();
                                                  nextArrival += std::chrono::seconds(5);
                                              }
                                              return Clock::now() >= end;
                                          },
                                          std::chrono::seconds(to - from + 60), std::chrono::milliseconds(0));
                f.note = QStringLiteral("(%1 arrived; the inbox's selection in %2 ranges)")
                             .arg(arrived)
                             .arg(folders.selectionModel()->selection().size());
                note(f);
            }
            if (storing.valid()) {
                const QString failure = storing.get();
                if (!failure.isEmpty())
                    Fail(failure);
            }
            box.done(QMessageBox::Ok);
            return MessageBox::Button(QMessageBox::Ok);
        };
        const auto runJob = [&](const QString &jobName, const char *button, const char *done) {
            MessageBox::reset();
            TForm0::SetModalRunner([&](TForm0 &form) {
                FileDialog::setNextFileName(backupFile);
                ActionFigure &f = run.Run(jobName, [&] { Named<QPushButton>(form, button)->click(); },
                                          [&] {
                                              return BoxShown(QString::fromLatin1(done)) || BoxShown(QStringLiteral("failed"));
                                          },
                                          std::chrono::seconds(3600), std::chrono::milliseconds(1000));
                if (BoxShown(QStringLiteral("failed")))
                    f.note = MessageBox::calls().last().text;
                if (stallBeforeBox >= 0) {
                    // The box's own heartbeats are figures of their own.
                    f.stallMs = stallBeforeBox;
                    f.note = QStringLiteral("(until the box showed)");
                    stallBeforeBox = -1;
                }
                note(f);
                form.reject();
                return int(QDialog::Rejected);
            });
            window->findChild<QAction *>(QStringLiteral("actionAppSettings"))->trigger();
            TForm0::SetModalRunner({});
        };
        if (args.boxSeconds > 0) {
            MessageBox::setUnansweredHandler([&](const MessageBox::Call &call) {
                if (call.text.contains(QStringLiteral("Backup operation is finished")))
                    return boxOpen(call);
                return call.buttons.testFlag(QMessageBox::Yes) ? MessageBox::Button(QMessageBox::Yes)
                                                               : MessageBox::Button(QMessageBox::Ok);
            });
        }
        runJob(QStringLiteral("backup"), "ButtonCreateBackupBackgroundThread", "Backup operation is finished");
        AnswerEveryBox();
        runJob(QStringLiteral("restore"), "ButtonRestoreApps", "Restore operation is finiched");

        // A fresh database for the window's engine, and the backup restored
        // into it; finished when the inbox shows the restored rows.
        BenchDatabase fresh;
        BenchOpen(fresh, name + QStringLiteral(" (fresh)"), postgres, qEnvironmentVariable("QUELVO_TEST_PG"),
                  QStringLiteral("desktop_fresh"));
        WriteSettings(dir.path(), fresh.connectionString);
        window->GetHeartbeat().RequestEngineRestart();
        if (!WaitUntil(
                [&] {
                    return window->GetHeartbeat().GetWindowConnection().GetConnectionString() == fresh.connectionString &&
                           window->GetHeartbeat().GetStatusText() == QStringLiteral("Connected to SMS Database");
                },
                std::chrono::seconds(120)))
            Fail(QStringLiteral("the window did not move to the fresh database"));
        Idle(std::chrono::milliseconds(2000));
        ClickNode(*window, TVExplorerTree::kInbox);
        MessageBox::reset();
        TForm0::SetModalRunner([&](TForm0 &form) {
            FileDialog::setNextFileName(backupFile);
            ActionFigure &f = run.Run(QStringLiteral("restore into a fresh database"),
                                      [&] { Named<QPushButton>(form, "ButtonRestoreApps")->click(); },
                                      [&] {
                                          return BoxShown(QStringLiteral("failed")) ||
                                                 (BoxShown(QStringLiteral("Restore operation is finiched")) &&
                                                  folders.RowCount() > 0);
                                      },
                                      std::chrono::seconds(3600), std::chrono::milliseconds(3000));
            f.note = BoxShown(QStringLiteral("failed")) ? MessageBox::calls().last().text
                                                        : QStringLiteral("(%1 rows in the inbox grid)").arg(folders.RowCount());
            note(f);
            form.reject();
            return int(QDialog::Rejected);
        });
        window->findChild<QAction *>(QStringLiteral("actionAppSettings"))->trigger();
        TForm0::SetModalRunner({});
        window.reset();
        BenchClose(fresh);
        QFileInfo backupInfo(backupFile);
        std::fprintf(stderr, "  backup file %.1f MiB\n", double(backupInfo.size()) / 1048576.0);
    }

    window.reset();
    run.Print(wholeRunPeak);
    BenchClose(b);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const Arguments args = Parse(argc, argv);
    QApplication app(argc, argv);
    RegisterDesktopDialogs(Registry());
    if (args.figures.contains(QStringLiteral("start")))
        StartFigure(args);
    if (args.figures.contains(QStringLiteral("stall")))
        StallFigure(args);
    if (args.figures.contains(QStringLiteral("actions"))) {
        QStringList databases;
        for (const QString &database : args.databases) {
            if (database == QLatin1String("postgresql") && qEnvironmentVariableIsEmpty("QUELVO_TEST_PG"))
                std::fprintf(stderr, "QUELVO_TEST_PG is not set: PostgreSQL skipped\n");
            else if (database == QLatin1String("sqlite") || database == QLatin1String("postgresql"))
                databases << database;
        }
        if (databases.size() == 1) {
            ActionsFigure(args, databases.first() == QLatin1String("postgresql"));
        } else {
            // Each database in a process of its own: the peak memory of one
            // run is not the other's.
            for (const QString &database : databases) {
                std::fflush(stdout);
                QProcess child;
                child.setProcessChannelMode(QProcess::ForwardedChannels);
                child.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--figures"), QStringLiteral("actions"), QStringLiteral("--databases"), database,
                             QStringLiteral("--inbox"), QString::number(args.inbox), QStringLiteral("--archive"),
                             QString::number(args.archive), QStringLiteral("--box-seconds"), QString::number(args.boxSeconds),
                             QStringLiteral("--actions"),
                             args.actions.isEmpty() ? QStringLiteral("all") : args.actions.join(u',')});
                if (!child.waitForFinished(-1) || child.exitCode() != 0)
                    Fail(QStringLiteral("the %1 run failed").arg(database));
            }
        }
    }
    return 0;
}
