/*
 * Runs the desktop program as a user would meet it, through whole journeys on the
 * DesktopJourneyTest fixture. These include first start and losing or regaining the database, a
 * daemon that refuses the link, and a restart onto another database. Others cover folder counters
 * and notifications, sending through a simulated modem, second instances started as child
 * processes, closing and minimising. Each test builds a window with MakeWindow, changes the
 * database or settings from the test's side, and waits on the status text, tree node texts, grids,
 * spies or database rows instead of fixed delays. Tree nodes are addressed by their depth-first
 * index, so 1 is Inbox, 2 Outbox, 3 Archive and 4 Status Report.
 */
#include "child_process_guard.h"
#include "core/manual_clock.h"
#include "desktop_journey.h"

#include "desktop/closed_port.h"

#include "desktop/main/devices/device_page.h"
#include "desktop/main/events/folder_count_worker.h"
#include "desktop/main/explorer/explorer.h"
#include "desktop/main/views/data_grid.h"
#include "desktop/main/frame/single_instance.h"
#include "desktop/main/frame/window_frame.h"
#include "desktop/data/grid/offlinedataset_status.h"
#include "tools/modemsimulator.h"

#include <QAction>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

namespace {

class DesktopJourney : public DesktopJourneyTest {};

TEST_F(DesktopJourney, FirstStartReachesConnectedToSmsDatabase)
{
    auto window = MakeWindow();
    // Found by object name, so renaming the page control in the window breaks this lookup.
    QWidget *pages = window->findChild<QWidget *>(QStringLiteral("PageControlMain"));
    ASSERT_NE(pages, nullptr);
    // Until the engine reports its database the window has none.
    EXPECT_FALSE(pages->isEnabled());
    EXPECT_TRUE(StatusText(*window).startsWith(QStringLiteral("Connecting to SMS Database")))
        << StatusText(*window).toStdString();

    // The exact connected text only appears once the engine has reported its database to the
    // window.
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); })) << StatusText(*window).toStdString();
    EXPECT_TRUE(pages->isEnabled());
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("TreeViewObjectExplorer"))->isEnabled());
    EXPECT_TRUE(WaitUntil([&] { return NodeText(*window, TVExplorerNodes::kEngineNode) == "Corvane [Started]"; }))
        << NodeText(*window, TVExplorerNodes::kEngineNode).toStdString();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("PC Vantrel 2.5.8"));
    // The window's own connection uses the same connection string that the settings' database file
    // gives the engine.
    EXPECT_EQ(window->GetHeartbeat().GetWindowConnection().GetConnectionString(),
              QStringLiteral("Driver=QSQLITE;Database=") + DatabasePath());
}

// Following a daemon that does not run: the window works on its own
// database, and the status bar says where the link stands.
TEST_F(DesktopJourney, TheStatusBarSaysWhenTheDaemonRefusesTheLink)
{
    // A zero port means none was found, so the test stops instead of connecting to a random port.
    const quint16 port = ClosedLocalPort();
    ASSERT_NE(port, 0);
    // Service mode with these client settings sends the window to a daemon on that closed port,
    // while its own database stays the fixture's file.
    m_settings.Edit([&](TVProgramSettings_Vantrel20 &settings) {
        settings.SetWindowsServiceMode(true);
        TVCorvaneSettings_Client &client = settings.GetClientSettings();
        client.SetSMSServerHost(QStringLiteral("127.0.0.1"));
        client.SetSMSServerPort(port);
        client.SetClientConnectMode(1);
        client.GetDBConnectionSettings().SetConnectionString(QStringLiteral("Driver=QSQLITE;Database=") +
                                                             DatabasePath());
    });
    auto window = MakeWindow();
    // The window reaches its database even though the link to the daemon fails.
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); })) << StatusText(*window).toStdString();
    const QString refused =
        QStringLiteral("Corvane - Link: 127.0.0.1:%1 refused the connection (is the daemon running?)").arg(port);
    EXPECT_TRUE(WaitUntil([&] { return window->GetHeartbeat().GetEngineStatusText() == refused; }))
        << window->GetHeartbeat().GetEngineStatusText().toStdString();
    EXPECT_EQ(StatusText(*window), QStringLiteral("Connected to SMS Database"));
}

TEST_F(DesktopJourney, WithoutADatabaseTheControlsWaitAndComeBackWhenItReturns)
{
    // This file does not exist yet, so the engine starts without a database.
    const QString later = m_settings.Folder() + QStringLiteral("/later.db");
    m_settings.SetDatabaseFile(later);
    auto window = MakeWindow();
    QWidget *pages = window->findChild<QWidget *>(QStringLiteral("PageControlMain"));
    QAction *add = window->findChild<QAction *>(QStringLiteral("actionGSMServiceAdd"));
    ASSERT_NE(add, nullptr);

    // Ten ticks and more without a database: the status bar keeps trying,
    // nothing that needs the database can be used. Every tick moves the
    // dots, so each text the bar shows is seen, however late the ticks come.
    QStringList texts{StatusText(*window)};
    // Adds a text only when it differs from the last one, so more than ten entries means the bar
    // changed at least ten times.
    ASSERT_TRUE(WaitUntil([&] {
        if (StatusText(*window) != texts.last())
            texts << StatusText(*window);
        return texts.size() > 10;
    })) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Connecting to SMS Database.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Connecting to SMS Database...")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Connected to SMS Database")));
    EXPECT_FALSE(pages->isEnabled());
    EXPECT_FALSE(add->isEnabled());
    // Waiting for the database must not restart the engine, which is the start made by MakeWindow.
    EXPECT_EQ(window->GetHeartbeat().GetEngineRunner().GetStartCount(), 1) << "no restarts while waiting";

    // The database appears: the engine finds it, reports it, the window follows.
    QString error;
    // The file appears at the path the settings already name; no restart is requested, so the
    // running engine has to find it.
    ASSERT_TRUE(TVScratchDatabase::CreateSQLite(later, QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"), error));
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); })) << StatusText(*window).toStdString();
    EXPECT_TRUE(pages->isEnabled());

    // The database becomes unusable under the window: it lets go and waits.
    TVDBConnection other;
    // A separate connection changes the schema under both the window and the fixture's connection.
    ASSERT_TRUE(other.Open(QStringLiteral("Driver=QSQLITE;Database=") + later, QStringLiteral("test")));
    QSqlQuery query(other.Database());
    ASSERT_TRUE(query.exec(QStringLiteral("ALTER TABLE SMSSERVICE RENAME TO SMSSERVICE_AWAY")));
    ASSERT_TRUE(WaitUntil([&] { return !pages->isEnabled(); }));
    EXPECT_FALSE(IsConnected(*window));
    EXPECT_FALSE(add->isEnabled());

    // Renaming the table back makes the database usable again, and the window must recover without
    // a restart.
    ASSERT_TRUE(query.exec(QStringLiteral("ALTER TABLE SMSSERVICE_AWAY RENAME TO SMSSERVICE")));
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window) && pages->isEnabled(); }))
        << StatusText(*window).toStdString();
}

TEST_F(DesktopJourney, ARestartAfterTheSettingsChangedMovesEngineAndWindowToTheNewDatabase)
{
    auto window = MakeWindow();
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); }));
    // The engine of the first start must exist before the restart is requested.
    TVCorvaneA *before = window->GetHeartbeat().GetEngineRunner().GetEngine();
    ASSERT_NE(before, nullptr);

    const QString other = m_settings.Folder() + QStringLiteral("/other.db");
    QString error;
    ASSERT_TRUE(TVScratchDatabase::CreateSQLite(other, QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"), error));
    // Changing the settings alone moves nothing; only the restart request below makes the window
    // reread them.
    m_settings.SetDatabaseFile(other);
    // What the settings dialog does after saving.
    window->RequestEngineRestart();

    const QString wanted = QStringLiteral("Driver=QSQLITE;Database=") + other;
    // Both conditions are needed, since the window may still report connected on the old database
    // for a while.
    ASSERT_TRUE(WaitUntil([&] {
        return IsConnected(*window) && window->GetHeartbeat().GetWindowConnection().GetConnectionString() == wanted;
    })) << window->GetHeartbeat().GetWindowConnection().GetConnectionString().toStdString();
    EXPECT_TRUE(window->GetHeartbeat().GetEngineRunner().IsRunning());
    EXPECT_FALSE(window->GetHeartbeat().GetEngineRunner().IsRetiring());
    EXPECT_EQ(window->GetHeartbeat().GetSnapshot().GetDBConnectionString(), wanted);
    // One restart, not one more for the moment the old engine was going.
    ASSERT_TRUE(WaitTicks(*window, 10));
    EXPECT_EQ(window->GetHeartbeat().GetEngineRunner().GetStartCount(), 2);
}

// The folder counters follow the folder a click loads at once, not at the
// next periodic refresh (20 s later).
TEST_F(DesktopJourney, AFolderLoadedAnewIsCountedWithIt)
{
    // A clock that stands still: no periodic refresh comes at all.
    TVManualClock clock;
    auto window = MakeWindow(FastHeartbeat(), &clock);
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); })) << StatusText(*window).toStdString();
    // The count of the folders loaded first has to finish before the outbox count is checked.
    ASSERT_TRUE(WaitUntil([&] { return !window->GetHeartbeat().GetFolderCountWorker().IsBusy(); }));
    // The count of the folders the window loaded first is shown.
    ASSERT_TRUE(WaitTicks(*window, 2));
    // An empty folder shows its name with no count.
    ASSERT_EQ(NodeText(*window, 2), QStringLiteral("Outbox"));

    // Another program queues a message; the user opens the outbox.
    Exec(QStringLiteral("INSERT INTO OUTBOXMASTER(OUTBOXID,SMSMESSAGE,SMSTYPE,SMSSTATUS,DEVICECODE,CREATEDDATE) "
                        "VALUES('{QUEUED}','later',1,0,'ELSEWHERE','2026-01-15 12:00:00.000')"));
    // The grid is filled by this call itself, as the row count right after it shows.
    window->ShowView(ExplorerView::Outbox);
    ASSERT_EQ(window->GetExplorer().GetFolderGrid().RowCount(), 1) << "the grid shows it";
    // With the clock stopped, only the load done by ShowView can bring the counter to 1.
    EXPECT_TRUE(WaitUntil([&] { return NodeText(*window, 2) == QStringLiteral("Outbox (1)"); }))
        << NodeText(*window, 2).toStdString();
}

TEST_F(DesktopJourney, UnreadCountsAreShownInBoldAndAnnouncedOnceWhenTheyRise)
{
    // The expected counts follow from these rows: three with type 0 and status 0 give Inbox (3),
    // the status-1 row is not counted, and the type-7 row gives Status Report (1).
    AddInbox(QStringLiteral("{I1}"), 0, 0);
    AddInbox(QStringLiteral("{I2}"), 0, 0);
    AddInbox(QStringLiteral("{I3}"), 0, 0);
    AddInbox(QStringLiteral("{I4}"), 0, 1);
    AddInbox(QStringLiteral("{R1}"), 7, 0);
    m_settings.Edit([](TVProgramSettings_Vantrel20 &settings) {
        settings.SetEnableVisualNotification(true);
        settings.SetEnableSoundlNotification(true);
        settings.SetSoundNotificationMediaFile(QStringLiteral("/usr/share/sounds/new.wav"));
    });
    auto window = MakeWindow();
    // The spy is set before any count arrives, so the announcement of the first counts is caught.
    QSignalSpy balloons(&window->GetFrame(), &TVWindowFrame::BalloonShown);

    ASSERT_TRUE(WaitUntil([&] { return NodeText(*window, 1) == QStringLiteral("Inbox (3)"); }))
        << NodeText(*window, 1).toStdString();
    EXPECT_TRUE(NodeIsBold(*window, 1));
    EXPECT_EQ(NodeText(*window, 4), QStringLiteral("Status Report (1)"));
    EXPECT_TRUE(NodeIsBold(*window, 4));
    EXPECT_EQ(NodeText(*window, 2), QStringLiteral("Outbox"));
    EXPECT_FALSE(NodeIsBold(*window, 2));
    // Inbox and Status Report rose in the same count, so one balloon names both.
    ASSERT_EQ(balloons.size(), 1);
    EXPECT_EQ(balloons[0][0].toString(), QStringLiteral("PC Vantrel"));
    EXPECT_EQ(balloons[0][1].toString(), QStringLiteral("New SMS & New Status Report received"));
    EXPECT_EQ(m_sounds, QStringList{QStringLiteral("/usr/share/sounds/new.wav")});

    // One message read: the counter falls, nothing is announced.
    Exec(QStringLiteral("UPDATE INBOX SET SMSSTATUS=1 WHERE INBOXID='{I1}'"));
    // Asks for a recount now instead of waiting for the next periodic refresh.
    window->RequestListRefresh(0);
    ASSERT_TRUE(WaitUntil([&] { return NodeText(*window, 1) == QStringLiteral("Inbox (2)"); }));
    // A falling counter shows no balloon.
    EXPECT_EQ(balloons.size(), 1);

    // A new one arrives: announced again.
    AddInbox(QStringLiteral("{I5}"), 0, 0);
    window->RequestListRefresh(0);
    ASSERT_TRUE(WaitUntil([&] { return NodeText(*window, 1) == QStringLiteral("Inbox (3)"); }));
    ASSERT_TRUE(WaitUntil([&] { return balloons.size() == 2; }));
    // Only the inbox rose this time, so the text names new SMS alone.
    EXPECT_EQ(balloons[1][1].toString(), QStringLiteral("New SMS received"));
}

TEST_F(DesktopJourney, InProcessEngineSendsAQueuedSmsAndTheMessageMovesToTheArchive)
{
    // The simulated modem gives a slave device path that stands as the device's port.
    ModemSimulator modem;
    QString error;
    ASSERT_TRUE(modem.Start(&error)) << error.toStdString();
    // The device row is written before the window starts, so the engine finds GSM1 when it starts.
    AddDevice(QStringLiteral("GSM1"), modem.SlavePath());
    auto window = MakeWindow();
    QTableView *grid = window->findChild<QTableView *>(QStringLiteral("DBGridSMSGatewayMonitor"));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); }));

    // The device page shows the modem started.
    const TVMemoryTable &devices = *window->GetDevicePage().GetDeviceDataSet().GetDataSet();
    ASSERT_TRUE(WaitUntil([&] {
        return devices.RowCount() == 1 && devices.Value(0, QStringLiteral("SERVICESTATUSNAME")) == "Started";
    }));
    // The monitor grid shows the same one device.
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(window->GetDevicePage().GetSelectedDeviceCode(), QStringLiteral("GSM1"));
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Device Code"));

    // A master row and one recipient are both needed for the engine to send the message.
    Exec(QStringLiteral("INSERT INTO OUTBOXMASTER(OUTBOXID,SMSMESSAGE,DEVICECODE) VALUES('{M1}','Parcel arrived','GSM1')"));
    Exec(QStringLiteral("INSERT INTO OUTBOXRECIPIENT(OUTBOXRECIPIENTID,OUTBOXID,RECIPIENT,RECIPIENTTYPE,COPY) "
                        "VALUES('{R1}','{M1}','+4917012345678',0,1)"));
    window->RequestListRefresh(1);

    // The engine's change notice brings the archive's counter up.
    ASSERT_TRUE(WaitUntil([&] { return NodeText(*window, 3) == QStringLiteral("Archive (1)"); }))
        << NodeText(*window, 3).toStdString() << " / " << NodeText(*window, 2).toStdString();
    EXPECT_EQ(NodeText(*window, 2), QStringLiteral("Outbox"));
    // The row keeps its master record but its SMSTYPE is now 2, and the log marks the recipient
    // sent.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SMSTYPE FROM OUTBOXMASTER WHERE OUTBOXID='{M1}'")).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SENT FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID='{R1}'")).toInt(), 1);
    // The modem saw exactly one submission, so the message was sent once.
    EXPECT_EQ(modem.WithModem([](SimulatedModem &m) { return m.SubmissionCount(); }), 1);

    // The heartbeat keeps the views current: the sent message is a row of
    // the archive's grid, and no longer one of the outbox's.
    window->ShowView(ExplorerView::Archive);
    // The same grid serves every folder view, so this reference follows the view shown.
    const TVDataGrid &folder = window->GetExplorer().GetFolderGrid();
    ASSERT_TRUE(WaitUntil([&] { return folder.RowCount() == 1; }));
    EXPECT_EQ(folder.Value(0, QStringLiteral("SMSMESSAGE")).toString(), QStringLiteral("Parcel arrived"));
    window->ShowView(ExplorerView::Outbox);
    EXPECT_TRUE(WaitUntil([&] { return folder.RowCount() == 0; }));

    // Stop from the device page: the engine stops the modem.
    QAction *stop = window->findChild<QAction *>(QStringLiteral("actionGSMServiceStop"));
    ASSERT_TRUE(stop && stop->isEnabled());
    // Triggered like a user click, so the stop goes through the engine.
    stop->trigger();
    ASSERT_TRUE(WaitUntil([&] { return devices.Value(0, QStringLiteral("SERVICESTATUSNAME")) == "Stopped"; }));
    QAction *start = window->findChild<QAction *>(QStringLiteral("actionGSMServiceStart"));
    // The actions follow the device state: start becomes enabled and stop disabled once the modem
    // is stopped.
    EXPECT_TRUE(WaitUntil([&] { return start->isEnabled() && !stop->isEnabled(); }));
}

TEST_F(DesktopJourney, ASecondInstanceHandsOverAndEndsAndTheFirstShowsItsBalloon)
{
    auto window = MakeWindow();
    // No other instance is listening, so this object becomes the first instance and waits for
    // command lines.
    TVSingleInstance first;
    ASSERT_FALSE(first.IsSecondInstance({QStringLiteral("corvane")}));
    ASSERT_TRUE(first.IsListening());
    // Each command line that arrives shows the already-running balloon, as it would in the
    // program.
    QObject::connect(&first, &TVSingleInstance::CommandLineReceived, &window->GetFrame(),
                     &TVWindowFrame::ShowAlreadyRunning);
    QSignalSpy received(&first, &TVSingleInstance::CommandLineReceived);
    QSignalSpy balloons(&window->GetFrame(), &TVWindowFrame::BalloonShown);

    // The program itself, started again by the same user.
    QProcess second;
    EndWithTest(second);
    // Starts the built program with an extra argument, which the first instance must receive.
    second.start(QStringLiteral(QUELVO_BINARY_DIR "/corvane"), {QStringLiteral("--again")});
    ASSERT_TRUE(second.waitForStarted(10000));
    // The second start should hand over and exit by itself within 20 seconds.
    ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, ms(20000)));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    ASSERT_TRUE(WaitUntil([&] { return received.size() == 1; }));
    // The whole command line is handed over, so the extra argument is in the received list.
    EXPECT_TRUE(received[0][0].toStringList().contains(QStringLiteral("--again")));
    ASSERT_EQ(balloons.size(), 1);
    EXPECT_EQ(balloons[0][1].toString(), QStringLiteral("Application is already running"));
    // The handover must not hide the first window.
    EXPECT_TRUE(window->isVisible());
}

// The same user starts it again with another HOME (or on another display):
// the balloon appears where this start cannot see it, so the start says on
// standard error that one runs already, and where, and fails.
TEST_F(DesktopJourney, ASecondInstanceElsewhereSaysWhereTheFirstRunsAndFails)
{
    auto window = MakeWindow();
    TVSingleInstance first;
    ASSERT_FALSE(first.IsSecondInstance({QStringLiteral("corvane")}));
    QObject::connect(&first, &TVSingleInstance::CommandLineReceived, &window->GetFrame(),
                     &TVWindowFrame::ShowAlreadyRunning);
    QSignalSpy balloons(&window->GetFrame(), &TVWindowFrame::BalloonShown);

    // Each start gives its expected exit code: 0 from the same HOME, 1 from another.
    const struct {
        const char *name;
        bool otherHome;
        int exitCode;
    } starts[] = {{"here", false, 0}, {"with another HOME", true, 1}};
    for (const auto &start : starts) {
        SCOPED_TRACE(start.name);
        QTemporaryDir home;
        QProcess second;
        EndWithTest(second);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Only the second start gets a fresh empty HOME, which removes itself when the round ends.
        if (start.otherHome)
            environment.insert(QStringLiteral("HOME"), home.path());
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(QUELVO_BINARY_DIR "/corvane"), {QStringLiteral("--again")});
        ASSERT_TRUE(second.waitForStarted(10000));
        ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, ms(20000)));
        // Read after the process ends, so all it wrote to standard error is in this string.
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), start.exitCode) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Corvane already runs for this user"))) << said.toStdString();
        // The first instance is this test process, so its pid must appear in what the second one
        // writes.
        EXPECT_TRUE(said.contains(QStringLiteral("pid %1").arg(QCoreApplication::applicationPid()))) << said.toStdString();
        EXPECT_TRUE(said.contains(QDir::homePath())) << "where the first one runs: " << said.toStdString();
        if (start.otherHome)
            EXPECT_TRUE(said.contains(home.path())) << said.toStdString();
    }
    // The first instance gets the command line both times, so two balloons are expected.
    EXPECT_TRUE(WaitUntil([&] { return balloons.size() == 2; })) << "the first one's balloon, both times";
}

TEST_F(DesktopJourney, ClosingAsksAndNoKeepsTheWindowAndTheEngine)
{
    auto window = MakeWindow();
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); }));

    // Answering No must make close() return false and leave everything running.
    MessageBox::setNextAnswer(MessageBox::Button::No);
    EXPECT_FALSE(window->close());
    ASSERT_EQ(MessageBox::calls().size(), 1);
    const MessageBox::Call question = MessageBox::calls().at(0);
    EXPECT_EQ(question.text, QStringLiteral("Are you sure you want to exit ?"));
    EXPECT_EQ(question.icon, QMessageBox::Information);
    EXPECT_EQ(question.caption, QStringLiteral("Quelvo"));
    // Yes and No are the only buttons, with No as the default.
    EXPECT_EQ(question.buttons, MessageBox::Buttons(MessageBox::Button::Yes | MessageBox::Button::No));
    EXPECT_EQ(question.defaultButton, MessageBox::Button::No);
    EXPECT_TRUE(window->isVisible());
    // Refusing to close must stop neither the engine nor the heartbeat timer.
    EXPECT_TRUE(window->GetHeartbeat().GetEngineRunner().IsRunning());
    EXPECT_TRUE(window->GetHeartbeat().IsTimerActive());

    // Yes is the only answer that lets close() succeed and hide the window.
    MessageBox::setNextAnswer(MessageBox::Button::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(DesktopJourney, MinimisingKeepsTheWindowWhereThereIsNoTrayToBringItBack)
{
    // This tray mode makes the window hide on minimise where a tray exists.
    m_settings.Edit([](TVProgramSettings_Vantrel20 &settings) { settings.SetIconTrayMode(1); });
    auto window = MakeWindow();
    // With no tray in the test environment, hiding would leave no way to bring the window back.
    ASSERT_FALSE(TVWindowFrame::HasTray());
    window->showMinimized();
    // The window hides itself, where it does, in a call it posts on the
    // change of its state (which the window system may also report later):
    // twice, what was posted until now is handled.
    for (int round = 0; round < 2; ++round) {
        bool handled = false;
        // A queued call runs after what was posted before it, so once handled is set the window's
        // own posted call has run.
        QMetaObject::invokeMethod(window.get(), [&] { handled = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(WaitUntil([&] { return handled; }));
    }
    // The window must still be visible after the minimise is handled.
    EXPECT_TRUE(window->isVisible());
}

} // namespace
