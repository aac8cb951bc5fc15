// The window of a progress job: it closes itself when the job ends, Stop
// closes it at once, and freeing it waits for nothing on the GUI thread.

#include "core/qt_printers.h"
#include "desktop/dialogs/progress/formprogress.h"

#include "desktop/widget_test.h"
#include "event_wait.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Steps until told to stop (or until it has done them all).
class SteppingJob : public TVBaseProgress {
public:
    SteppingJob(int steps, std::shared_ptr<std::atomic<bool>> returned)
        : m_steps(steps), m_returned(std::move(returned))
    {
    }

    void Run() override
    {
        GetStatus().SetOverallMax(m_steps);
        GetStatus().SetStepText("Read SMS Folder from database");
        for (int i = 0; i < m_steps && !GetStatus().GetStopRequested(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            GetStatus().NextOverallStep();
        }
        if (!GetStatus().GetStopRequested())
            GetStatus().SetSucceeded();
        *m_returned = true;
        GetStatus().SetFinished();
    }

private:
    int m_steps;
    std::shared_ptr<std::atomic<bool>> m_returned;
};

class ProgressWindowTest : public WidgetTest {};

TEST_F(ProgressWindowTest, AJobThatEndsClosesItsWindowAndTheStarterReadsTheOutcome)
{
    auto returned = std::make_shared<std::atomic<bool>>(false);
    auto job = std::make_unique<SteppingJob>(3, returned);
    job->GetStatus().SetTitle("Backup Progress");
    QWidget owner;
    auto *window = new TFormProgress(&owner, std::move(job));
    bool closed = false;
    QObject::connect(window, &QDialog::finished, [&] { closed = true; });
    window->open();
    EXPECT_EQ(window->windowTitle(), "Backup Progress");
    EXPECT_EQ(window->findChild<QPushButton *>("ButtonStop")->text(), "Stop");
    ASSERT_TRUE(ProcessEventsUntil([&] { return closed; }));
    EXPECT_TRUE(window->GetStatus().GetSucceeded());
    EXPECT_FALSE(window->GetStatus().GetStopRequested());

    QPointer<TFormProgress> watched(window);
    window->ReleaseWhenDone();
    ASSERT_TRUE(ProcessEventsUntil([&] { return watched.isNull(); }));
}

TEST_F(ProgressWindowTest, StopClosesAtOnceAndTheWindowGoesWhenTheJobHasReturned)
{
    auto returned = std::make_shared<std::atomic<bool>>(false);
    auto job = std::make_unique<SteppingJob>(1000, returned);
    QWidget owner;
    auto *window = new TFormProgress(&owner, std::move(job));
    window->open();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->GetStatus().GetOverallPosition() >= 2; }));
    // The window shows the job's position at its next refresh.
    const QLabel *overall = window->findChild<QLabel *>("LabelOverallProgress");
    ASSERT_NE(overall, nullptr);
    EXPECT_TRUE(ProcessEventsUntil([&] { return overall->text().contains(" of 1000 : Read SMS Folder"); }))
        << overall->text().toStdString();
    EXPECT_TRUE(overall->text().startsWith("Overall Progress ")) << overall->text().toStdString();

    // While the job runs, the window refuses to close other than by Stop.
    window->reject();
    EXPECT_TRUE(window->isVisible());
    QTest::mouseClick(window->findChild<QPushButton *>("ButtonStop"), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->GetStatus().GetStopRequested());

    QPointer<TFormProgress> watched(window);
    window->ReleaseWhenDone();
    ASSERT_TRUE(ProcessEventsUntil([&] { return watched.isNull(); }));
    EXPECT_TRUE(*returned) << "the window (and the job with it) went only after the job returned";
}

} // namespace
