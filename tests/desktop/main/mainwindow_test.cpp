/*
 * Checks the main window built from a dialog registry and a manual clock. The first tests cover
 * its named child widgets, the shared context that dialogs receive, and the settings command,
 * which is enabled only when a form is registered for it. A parameterized test maps each
 * list-refresh kind to the single heartbeat stopwatch it pins, and another checks that a restart
 * request pins only the restart stopwatch.
 */
#include "core/manual_clock.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/heartbeat/heartbeat.h"
#include "desktop/main/mainwindow.h"

#include "probe_dialog.h"
#include "desktop/widget_test.h"

#include <QAction>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

class MainWindowTest : public WidgetTest {
protected:
    // The clock is handed over as a pointer, so tests can move time with Advance. Both members
    // live in the fixture and outlive any window made here. Forms must be registered before the
    // window is made, since the settings action's state is fixed at construction.
    std::unique_ptr<TForm1> MakeWindow()
    {
        TVMainWindowOptions options;
        options.clock = &m_clock;
        return std::make_unique<TForm1>(m_registry, options);
    }

    TVManualClock m_clock;
    TVDialogRegistry m_registry;
};

TEST_F(MainWindowTest, BuildsItsAreasFillsTheDialogContextAndCloses)
{
    auto window = MakeWindow();
    window->show();

    EXPECT_NE(window->findChild<QTreeWidget *>(QStringLiteral("TreeViewObjectExplorer")), nullptr);
    EXPECT_NE(window->findChild<QTabWidget *>(QStringLiteral("PageControlMain")), nullptr);
    EXPECT_NE(window->findChild<QWidget *>(QStringLiteral("PanelObject")), nullptr);
    EXPECT_NE(window->findChild<QStatusBar *>(QStringLiteral("StatusBar1")), nullptr);
    EXPECT_NE(window->findChild<QAction *>(QStringLiteral("actionExit")), nullptr);

    TVCoreProp &context = window->GetCoreProp();
    EXPECT_EQ(context.GetMainForm(), window.get());
    EXPECT_EQ(context.GetSettings(), &window->GetSettings());
    EXPECT_EQ(context.GetConnection(), &window->GetConnection());
    EXPECT_EQ(context.GetContainer(), &window->GetMailbox());
    // No database yet: dialogs get an invalid handle, not a stale one.
    EXPECT_FALSE(context.Database().isValid());

    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, SettingsCommandIsDisabledWithoutItsDialog)
{
    auto window = MakeWindow();
    QAction *settings = window->findChild<QAction *>(QStringLiteral("actionAppSettings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->isEnabled());
    // Enabling it by hand does not stick: the window keeps the action disabled while no settings
    // form is registered.
    settings->setEnabled(true);
    EXPECT_FALSE(settings->isEnabled());
}

TEST_F(MainWindowTest, SettingsCommandOpensTheRegisteredDialogModallyWithTheWindowsContext)
{
    m_registry.RegisterForm<ProbeDialog>({FormMode::AppSettings});
    auto window = MakeWindow();
    QAction *settings = window->findChild<QAction *>(QStringLiteral("actionAppSettings"));
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->isEnabled());

    int runs = 0;
    // The dialog runs modally once, with no key, owned by the window and sharing its context
    // object.
    RunModalWith([&](TForm0 &dialog) {
        ++runs;
        EXPECT_EQ(dialog.GetMode(), FormMode::AppSettings);
        EXPECT_TRUE(dialog.GetKey().isEmpty());
        EXPECT_EQ(dialog.GetOwner(), window.get());
        EXPECT_EQ(dialog.GetCoreProp(), &window->GetCoreProp());
        EXPECT_EQ(dialog.GetCoreProp()->GetMainForm(), window.get());
        return int(QDialog::Accepted);
    });
    settings->trigger();
    EXPECT_EQ(runs, 1);
}

// One refresh request: name labels the test, kind is passed to RequestListRefresh, and pinned is
// the only stopwatch expected to be pinned afterwards.
struct RefreshCase {
    const char *name;
    int kind;
    RefreshStopwatch pinned;
};

void PrintTo(const RefreshCase &c, std::ostream *os) { *os << c.name; }

class RequestRefreshTest : public MainWindowTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(RequestRefreshTest, PinsOnlyTheStopwatchOfTheNamedList)
{
    const RefreshCase &c = GetParam();
    auto window = MakeWindow();
    RefreshStopwatches &stopwatches = window->GetHeartbeat().GetStopwatches();
    m_clock.Advance(std::chrono::seconds(1));

    window->RequestListRefresh(c.kind);

    // All seven stopwatches are checked, so the test fails if the request pins an extra one as
    // well as when it misses its own.
    for (RefreshStopwatch which : {RefreshStopwatch::EngineRestart, RefreshStopwatch::Inbox, RefreshStopwatch::Outbox,
                                   RefreshStopwatch::StatusReport, RefreshStopwatch::Contacts,
                                   RefreshStopwatch::Groups, RefreshStopwatch::Tasks}) {
        SCOPED_TRACE(int(which));
        EXPECT_EQ(stopwatches.Get(which).IsPinned(), which == c.pinned);
    }
}

// Kinds 0 and 1 name the inbox and outbox folders. Other kinds are form mode numbers, and -1 also
// lands on the Tasks stopwatch.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RequestRefreshTest,
    ::testing::Values(RefreshCase{"InboxFolder", 0, RefreshStopwatch::Inbox},
                      RefreshCase{"OutboxFolder", 1, RefreshStopwatch::Outbox},
                      RefreshCase{"OpenedOutboxMessage", int(FormMode::OpenOutboxSms), RefreshStopwatch::Outbox},
                      RefreshCase{"Draft", int(FormMode::EditDraft), RefreshStopwatch::Outbox},
                      RefreshCase{"Template", int(FormMode::EditTemplate), RefreshStopwatch::Outbox},
                      RefreshCase{"NewSmsToRecipients", int(FormMode::NewSmsToRecipients), RefreshStopwatch::Tasks},
                      RefreshCase{"EditedTask", int(FormMode::EditTask), RefreshStopwatch::Tasks},
                      RefreshCase{"NewTaskCopy", int(FormMode::NewTaskCopy), RefreshStopwatch::Tasks},
                      RefreshCase{"Negative", -1, RefreshStopwatch::Tasks}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, EngineRestartRequestPinsOnlyTheRestartStopwatch)
{
    auto window = MakeWindow();
    RefreshStopwatches &stopwatches = window->GetHeartbeat().GetStopwatches();
    TVPinTimer &restart = stopwatches.Get(RefreshStopwatch::EngineRestart);
    // Started and then advanced, the stopwatch is known to be unpinned before the request.
    restart.Start();
    m_clock.Advance(std::chrono::seconds(1));
    ASSERT_FALSE(restart.IsPinned());

    window->RequestEngineRestart();

    EXPECT_TRUE(restart.IsPinned());
    EXPECT_FALSE(stopwatches.Get(RefreshStopwatch::Inbox).IsPinned());
    EXPECT_FALSE(stopwatches.Get(RefreshStopwatch::Tasks).IsPinned());
}

} // namespace
