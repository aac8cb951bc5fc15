/*
 * Gives the journey tests a fixture that builds a fresh SQLite database from the schema file in
 * the scratch settings' folder, points the settings at it, and opens a separate connection for the
 * test's own SQL. MakeWindow builds the main window on the same database with FastHeartbeat
 * periods, a tree already laid out and sounds recorded rather than played. The wait helpers poll
 * with QTest::qWaitFor, which keeps processing events, so timers, the heartbeat and queued calls
 * run while a test waits. SetUp must have passed before MakeWindow is called, and TearDown closes
 * the test's connection before the base teardown.
 */
#pragma once

// A main window on a real SQLite gateway database in a temporary folder,
// with the engine in-process and every period shortened, as a user meets it:
// the test looks at the window's widgets, its status bar and the database.

#include "desktop_settings.h"
#include "desktop/widget_test.h"
#include "engine/fastsupervision.h"

#include "core/settings/programsettings.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/events/explorer_nodes.h"
#include "desktop/main/explorer/explorer.h"
#include "desktop/main/heartbeat/heartbeat.h"
#include "desktop/main/mainwindow.h"
#include "engine/tasks/taskthreads.h"
#include "store/db/db_connection.h"
#include "store/db/db_statement.h"
#include "store/db/scratch_database.h"
#include "store/device_row.h"

#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <functional>
#include <memory>

class DesktopJourneyTest : public WidgetTest {
protected:
    using ms = std::chrono::milliseconds;

    void SetUp() override
    {
        WidgetTest::SetUp();
        QString error;
        // Any failure stops the test here with the error text, since nothing later works without
        // the schema.
        ASSERT_TRUE(TVScratchDatabase::CreateSQLite(DatabasePath(), QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"),
                                                    error))
            << error.toStdString();
        // The engine and window read this setting, so they open the same file the fixture opens
        // below.
        m_settings.SetDatabaseFile(DatabasePath());
        ASSERT_TRUE(m_db.Open(QStringLiteral("Driver=QSQLITE;Database=") + DatabasePath(), QStringLiteral("test")))
            << m_db.GetLastError().text.toStdString();
    }

    void TearDown() override
    {
        // Closed before the base teardown so the connection is gone before the scratch folder and
        // the base fixture are torn down.
        m_db.Close();
        WidgetTest::TearDown();
    }

    // The file lives in the scratch settings' folder, so it is a new database for every test.
    QString DatabasePath() const { return m_settings.Folder() + QStringLiteral("/gateway.db"); }

    // Shortens the heartbeat, connection retry, engine pass, sync, device, log-writer and
    // task-thread periods to tens or hundreds of milliseconds, so a state change shows within a
    // few ticks instead of seconds.
    static TVHeartbeatOptions FastHeartbeat()
    {
        TVHeartbeatOptions options;
        options.period = ms(100);
        options.connection.retryPeriod = ms(200);
        options.engine.passPeriod = ms(20);
        options.engine.syncPeriod = ms(200);
        options.engine.deviceStepPeriod = ms(100);
        options.engine.connection.retryPeriod = ms(200);
        options.engine.logWriter.writeAfterSeconds = 0;
        options.engine.logWriter.checkPeriod = ms(50);
        options.engine.supervisor = FastSupervisorOptions();
        TVTaskThreads::Options tasks;
        tasks.eventTasks.passPeriod = ms(20);
        tasks.eventTasks.reconnectPeriod = ms(200);
        // The task-thread options reach the engine only through the factory built from them.
        options.engine.taskThreads = TVTaskThreads::Factory(tasks);
        return options;
    }

    // clock: paces the window's stopwatches (the system clock when null).
    std::unique_ptr<TForm1> MakeWindow(TVHeartbeatOptions heartbeat = FastHeartbeat(), const TVClock *clock = nullptr)
    {
        TVMainWindowOptions options;
        options.heartbeat = std::move(heartbeat);
        options.clock = clock;
        // Records each sound file in m_sounds so a test can compare what would have played.
        options.playSound = [this](const QString &file) { m_sounds << file; };
        // Every window built by a test shares the fixture's registry.
        auto window = std::make_unique<TForm1>(m_registry, options);
        AddExplorerNodes(*window);
        window->show();
        return window;
    }

    // The explorer's nodes as the explorer lays them out (absolute order:
    // SMS Folders, Inbox, Outbox, Archive, Status Report, Draft, Template,
    // Blocked, Trash, Search, Phonebook, and the engine's node), for a
    // tree that has none yet.
    static void AddExplorerNodes(TForm1 &window)
    {
        // The early return keeps a tree that already has items from getting a second set.
        QTreeWidget &tree = *window.GetExplorer().GetTree();
        if (tree.topLevelItemCount() > 0)
            return;
        // Each node is a child of the given parent, so the tree's flat order is depth first: SMS
        // Folders is 0, Inbox 1, Outbox 2, Archive 3, Status Report 4.
        const auto node = [](QTreeWidgetItem *parent, const char *text) {
            auto *item = new QTreeWidgetItem(parent, {QString::fromLatin1(text)});
            return item;
        };
        auto *folders = new QTreeWidgetItem(&tree, {QStringLiteral("SMS Folders")});
        node(folders, "Inbox");
        QTreeWidgetItem *outbox = node(folders, "Outbox");
        node(outbox, "Archive");
        node(outbox, "Status Report");
        QTreeWidgetItem *draft = node(folders, "Draft");
        node(draft, "Template");
        node(folders, "Blocked");
        node(folders, "Trash");
        node(folders, "Search");
        new QTreeWidgetItem(&tree, {QStringLiteral("Phonebook")});
        // The engine's node starts with no text, and the window fills it in, as in the
        // engine-started test.
        new QTreeWidgetItem(&tree, {QString()});
        tree.expandAll();
    }

    // Returns false when the limit passes without done becoming true; the default gives 30
    // seconds.
    static bool WaitUntil(const std::function<bool()> &done, ms limit = ms(30000))
    {
        return QTest::qWaitFor(done, int(limit.count()));
    }

    // Waits until the window's heartbeat has ticked count more times: what
    // those ticks would have done (or not) is done by then.
    static bool WaitTicks(TForm1 &window, int count)
    {
        // Reads the count once before waiting, so with 5 ticks done and count 10 the wait ends at
        // 15.
        const int until = window.GetHeartbeat().GetTickCount() + count;
        return WaitUntil([&] { return window.GetHeartbeat().GetTickCount() >= until; });
    }

    static QString StatusText(TForm1 &window) { return window.GetHeartbeat().GetStatusText(); }
    // Only the exact text counts, so "Connecting to SMS Database…" with dots does not match.
    static bool IsConnected(TForm1 &window) { return StatusText(window) == QStringLiteral("Connected to SMS Database"); }
    static QString NodeText(TForm1 &window, int index)
    {
        return TVTreeWidgetNodes(*window.GetExplorer().GetTree()).GetNodeText(index);
    }
    static bool NodeIsBold(TForm1 &window, int index)
    {
        // Node can return null for an index with no node, which then reads as not bold.
        QTreeWidgetItem *node = TVTreeWidgetNodes(*window.GetExplorer().GetTree()).Node(index);
        return node && node->font(0).bold();
    }

    // A failure is recorded with the SQL and error, but the test goes on.
    void Exec(const QString &sql, const QVariantList &values = {})
    {
        TVDBError error;
        QSqlQuery query(m_db.Database());
        EXPECT_TRUE(RunSQL(query, TVBoundSQL{sql, values}, error)) << sql.toStdString() << ": "
                                                                    << error.text.toStdString();
    }

    // On an error or an empty result it records a failure and returns an invalid QVariant, whose
    // toInt() is 0.
    QVariant Scalar(const QString &sql, const QVariantList &values = {})
    {
        TVDBError error;
        QSqlQuery query(m_db.Database());
        if (!RunSQL(query, TVBoundSQL{sql, values}, error) || !query.next()) {
            ADD_FAILURE() << sql.toStdString() << ": " << error.text.toStdString();
            return {};
        }
        return query.value(0);
    }

    void AddInbox(const QString &id, int folder, int status)
    {
        // id, folder and status are bound in that order to INBOXID, SMSTYPE and SMSSTATUS; the
        // other columns are fixed, with device GSM1.
        Exec(QStringLiteral("INSERT INTO INBOX(INBOXID,SMSTYPE,SMSSTATUS,ANUMBER,SMSMESSAGE,SMSCTIMESTAMP,DEVICECODE) "
                            "VALUES(?,?,?,'+4917012345678','hello','2026-01-15 12:00:00.000','GSM1')"),
             {id, folder, status});
    }

    // A device row for a modem on port.
    void AddDevice(const QString &code, const QString &port)
    {
        // The row id is built from the code, so GSM1 gives "{ROW-GSM1}".
        const TVBoundSQL insert =
            DeviceRowInsert({.code = code, .port = port, .rowId = QStringLiteral("{ROW-") + code + u'}'});
        Exec(insert.text, insert.values);
    }

    // Declared first, so it is destroyed last, after the database connection.
    ScopedDesktopSettings m_settings;
    TVDialogRegistry m_registry;
    TVDBConnection m_db;
    // Filled by the playSound callback of every window made with MakeWindow.
    QStringList m_sounds;
};
