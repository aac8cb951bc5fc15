// The window's connection closes and opens again while every view is open:
// the engine restarts on a connection string saved in another spelling (or
// on another database), or the database fails for a moment. Every model and
// query on the old connection must go before QtSql removes it (a query left
// behind crashes the window in its next clear), the views read again on the
// new connection, and the window stays where the user left it.

#include "desktop_journey.h"

#include "desktop/data/rom/romstore.h"
#include "desktop/dialogs/blocked/blocked_number_page.h"
#include "desktop/dialogs/register_dialogs.h"
#include "desktop/main/views/data_grid.h"
#include "desktop/main/views/main_pages.h"
#include "store/db/scratch_database.h"
#include "store/still_in_use_watch.h"

#include <QRandomGenerator>
#include <QSqlQueryModel>
#include <QTableView>

#include <sstream>

#include <ostream>

namespace {

using namespace std::chrono_literals;

enum class ConnectionChange {
    SameFileSpelledAnew, // Database=/dir/./gateway.db saved in the settings
    ShortOutage,         // the table the heartbeat reads is away for a while
    PostgreSQL,          // a PostgreSQL string saved in the settings
};

void PrintTo(ConnectionChange change, std::ostream *os)
{
    switch (change) {
    case ConnectionChange::SameFileSpelledAnew: *os << "SameFileSpelledAnew"; break;
    case ConnectionChange::ShortOutage: *os << "ShortOutage"; break;
    case ConnectionChange::PostgreSQL: *os << "PostgreSQL"; break;
    }
}

class WindowReconnectJourney : public DesktopJourneyTest, public ::testing::WithParamInterface<ConnectionChange> {
protected:
    void SetUp() override
    {
        DesktopJourneyTest::SetUp();
        if (HasFatalFailure())
            return;
        // The program's own dialogs, so that the blocked-number page is there.
        RegisterDesktopDialogs(m_registry);
        for (int i = 0; i < 300; ++i)
            Exec(QStringLiteral("INSERT INTO PHONEBOOK(CONTACTID,CONTACTNAME,MOBILENUMBER) VALUES(?,?,?)"),
                 {QStringLiteral("{C-%1}").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Contact %1").arg(i),
                  QStringLiteral("+4917000%1").arg(i, 5, 10, QLatin1Char('0'))});
        for (int i = 0; i < 300; ++i)
            Exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID,MOBILENUMBER) VALUES(?,?)"),
                 {QStringLiteral("{B-%1}").arg(i), QStringLiteral("+4915100%1").arg(i, 5, 10, QLatin1Char('0'))});
        for (int i = 0; i < 20; ++i)
            AddInbox(QStringLiteral("{I-%1}").arg(i, 2, 10, QLatin1Char('0')), 0, 1);
    }

    void TearDown() override
    {
        if (!m_pgSchema.isEmpty()) {
            QString error;
            EXPECT_TRUE(TVScratchDatabase::DropPostgreSQLSchema(m_pgServer, m_pgSchema, error)) << error.toStdString();
        }
        DesktopJourneyTest::TearDown();
    }

    // A PostgreSQL schema with the gateway's tables; empty when none.
    QString MakePostgreSQLDatabase()
    {
        m_pgServer = qEnvironmentVariable("QUELVO_TEST_PG");
        m_pgSchema = QStringLiteral("qr_%1_%2")
                         .arg(QCoreApplication::applicationPid())
                         .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QString error;
        if (!TVScratchDatabase::CreatePostgreSQLSchema(m_pgServer, m_pgSchema,
                                                       QStringLiteral(QUELVO_SOURCE_DIR "/schema/postgresql.sql"),
                                                       error)) {
            ADD_FAILURE() << error.toStdString();
            m_pgSchema.clear();
            return {};
        }
        return m_pgServer + QStringLiteral(";Schema=") + m_pgSchema;
    }

    static int Rows(QAbstractItemModel *model)
    {
        if (!model)
            return -1;
        while (model->canFetchMore({}))
            model->fetchMore({});
        return model->rowCount();
    }

    QString m_pgServer;
    QString m_pgSchema;
};

TEST_P(WindowReconnectJourney, EveryViewLetsGoOfTheOldConnectionAndOpensOnTheNewOne)
{
    const ConnectionChange change = GetParam();
    if (change == ConnectionChange::PostgreSQL && qEnvironmentVariableIsEmpty("QUELVO_TEST_PG"))
        GTEST_SKIP() << "QUELVO_TEST_PG is not set";

    StillInUseWatch watch;
    auto window = MakeWindow();
    TVHeartbeat &heartbeat = window->GetHeartbeat();
    TVExplorer &explorer = window->GetExplorer();
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); })) << StatusText(*window).toStdString();

    // Every kind of view open on the window's connection: the folder grid,
    // the contact list (more rows than one fetch, so its query stays open),
    // the blocked numbers, the tasks.
    auto *blocked = window->findChild<TVBlockedNumberPage *>();
    ASSERT_NE(blocked, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Rows(blocked->GetBlockedNumberStore().GetProxy().GetDataSource()) == 300; }));
    ASSERT_TRUE(WaitUntil([&] { return Rows(explorer.GetContactPage().GetGrid()->model()) == 300; }));
    window->ShowView(ExplorerView::Inbox);
    TVDataGrid &inbox = explorer.GetFolderGrid();
    ASSERT_TRUE(WaitUntil([&] { return inbox.model()->rowCount() == 20; }));
    inbox.SelectRow(7);
    const QStringList selected = inbox.SelectedValues(QStringLiteral("SMSID"), 10);
    ASSERT_EQ(selected.size(), 1);
    const QString before = heartbeat.GetWindowConnection().GetConnectionString();
    const int attemptsBefore = heartbeat.GetWindowConnection().GetAttemptCount();

    QString expected = before;
    switch (change) {
    case ConnectionChange::SameFileSpelledAnew:
        expected = QStringLiteral("Driver=QSQLITE;Database=") + m_settings.Folder() + QStringLiteral("/./gateway.db");
        m_settings.Edit([&](TVProgramSettings_Vantrel20 &settings) {
            settings.GetServerSettings().GetDBConnectionSettings().SetConnectionString(expected);
        });
        window->RequestEngineRestart();
        break;
    case ConnectionChange::PostgreSQL: {
        expected = MakePostgreSQLDatabase();
        ASSERT_FALSE(expected.isEmpty());
        TVDBConnection pg;
        ASSERT_TRUE(pg.Open(expected, QStringLiteral("arrange")));
        TVDBError error;
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(ExecSQL(pg.Database(),
                                {QStringLiteral("INSERT INTO PHONEBOOK(CONTACTID,CONTACTNAME,MOBILENUMBER) VALUES(?,?,?)"),
                                 {QStringLiteral("{P-%1}").arg(i), QStringLiteral("Pg %1").arg(i), QStringLiteral("+43660%1").arg(i)}},
                                error))
                << error.text.toStdString();
        m_settings.Edit([&](TVProgramSettings_Vantrel20 &settings) {
            settings.GetServerSettings().GetDBConnectionSettings().SetConnectionString(expected);
        });
        window->RequestEngineRestart();
        break;
    }
    case ConnectionChange::ShortOutage:
        Exec(QStringLiteral("ALTER TABLE SMSSERVICE RENAME TO SMSSERVICE_AWAY"));
        ASSERT_TRUE(WaitUntil([&] { return !IsConnected(*window); })) << StatusText(*window).toStdString();
        {
            // The outage lasts until the window tried again and failed.
            const int attempts = heartbeat.GetWindowConnection().GetAttemptCount();
            ASSERT_TRUE(WaitUntil([&] {
                return heartbeat.GetWindowConnection().GetAttemptCount() > attempts && !IsConnected(*window);
            }));
        }
        Exec(QStringLiteral("ALTER TABLE SMSSERVICE_AWAY RENAME TO SMSSERVICE"));
        break;
    }

    // Connected again, through at least one new attempt.
    ASSERT_TRUE(WaitUntil([&] {
        return IsConnected(*window) && heartbeat.GetWindowConnection().GetAttemptCount() > attemptsBefore &&
               heartbeat.GetWindowConnection().GetConnectionString() == expected;
    }, 60s)) << StatusText(*window).toStdString() << " / "
             << heartbeat.GetWindowConnection().GetConnectionString().toStdString();
    EXPECT_EQ(watch.Seen(), 0) << "a connection was removed with models or queries still on it";

    // The views read again on the new connection.
    EXPECT_TRUE(WaitUntil([&] { return Rows(explorer.GetContactPage().GetGrid()->model()) == 300; }));
    if (change != ConnectionChange::PostgreSQL) {
        EXPECT_TRUE(WaitUntil([&] { return Rows(blocked->GetBlockedNumberStore().GetProxy().GetDataSource()) == 300; }));
        // Where the user left it: the inbox, with the same message selected.
        EXPECT_EQ(window->GetCurrentView(), ExplorerView::Inbox);
        EXPECT_TRUE(WaitUntil([&] { return inbox.model()->rowCount() == 20; }));
        EXPECT_EQ(inbox.SelectedValues(QStringLiteral("SMSID"), 10), selected);
    } else {
        EXPECT_TRUE(WaitUntil([&] { return Rows(blocked->GetBlockedNumberStore().GetProxy().GetDataSource()) == 0; }));
        EXPECT_TRUE(WaitUntil([&] { return inbox.model()->rowCount() == 0; }));
    }

    // And it keeps working: a view reads again at the next refresh.
    Exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID,MOBILENUMBER) VALUES('{B-NEW}','+4915199999')"));
    if (change != ConnectionChange::PostgreSQL) {
        blocked->RequeryViews();
        EXPECT_EQ(Rows(blocked->GetBlockedNumberStore().GetProxy().GetDataSource()), 301);
    }
    window.reset();
    EXPECT_EQ(watch.Seen(), 0) << "the window's teardown removed a connection still in use";
}

INSTANTIATE_TEST_SUITE_P(ConnectionChanges, WindowReconnectJourney,
                         ::testing::Values(ConnectionChange::SameFileSpelledAnew, ConnectionChange::ShortOutage,
                                           ConnectionChange::PostgreSQL),
                         [](const ::testing::TestParamInfo<ConnectionChange> &info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

} // namespace
