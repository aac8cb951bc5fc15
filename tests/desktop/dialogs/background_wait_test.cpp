// Work the window waits for (reading a workbook's first records) runs on a
// thread of its own while the window's thread goes on serving its events;
// a user who gives up waiting gets the window back at once.

#include "desktop/dialogs/common/background_call.h"
#include "desktop/dialogs/common/background_wait.h"

#include "event_wait.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits until released, for at most a minute: a test whose release never
// comes fails rather than hangs.
bool WaitForRelease(const std::atomic<bool> &released)
{
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!released.load()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

QProgressDialog *BusyWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *busy = qobject_cast<QProgressDialog *>(widget); busy && busy->isVisible())
            return busy;
    }
    return nullptr;
}

// The work is released by a timer of the window's thread: it only ends when
// that thread serves its events meanwhile.
TEST(BackgroundWaitTest, WorkRunsOnItsOwnThreadWhileTheWindowsThreadServesItsEvents)
{
    auto released = std::make_shared<std::atomic<bool>>(false);
    QTimer::singleShot(20ms, [released] { released->store(true); });
    QThread *const windowThread = QThread::currentThread();
    const std::optional<int> result = TVBackgroundWait::Run<int>(nullptr, QStringLiteral("Reading..."),
                                                                 [released, windowThread] {
                                                                     if (QThread::currentThread() == windowThread)
                                                                         return -1;
                                                                     return WaitForRelease(*released) ? 42 : -2;
                                                                 });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 42) << "-1: ran on the window's thread; -2: the window's timer never ran";
    EXPECT_EQ(BusyWindow(), nullptr);
}

// Work longer than a moment shows a busy window with Cancel; Cancel gives
// nothing back, and the work's late result finds nobody.
TEST(BackgroundWaitTest, CancelInTheBusyWindowGivesNothingAtOnce)
{
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    bool sawBusy = false;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (QProgressDialog *busy = BusyWindow()) {
            sawBusy = busy->labelText() == QStringLiteral("Reading...");
            // As the user does: the busy window's Cancel button.
            if (auto *button = busy->findChild<QPushButton *>())
                button->click();
            cancel.stop();
        }
    });
    cancel.start(20ms);
    const std::optional<int> result = TVBackgroundWait::Run<int>(nullptr, QStringLiteral("Reading..."),
                                                                 [released, ended] {
                                                                     WaitForRelease(*released);
                                                                     ended->store(true);
                                                                     return 7;
                                                                 });
    const bool workStillRunning = !ended->load();
    released->store(true);
    // The work's thread ends with the test.
    ASSERT_TRUE(ProcessEventsUntil([] { return TVBackgroundCalls::Running() == 0; }));
    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(workStillRunning) << "the cancel waited for the work";
    EXPECT_TRUE(ProcessEventsUntil([] { return BusyWindow() == nullptr; }));
}

} // namespace
