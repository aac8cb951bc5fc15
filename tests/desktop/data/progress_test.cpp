/*
 * Tests the progress machinery in three parts. TVProgressStatus provides the percentage arithmetic
 * and step counting. ProgressWindow provides captions and close rules, read from a status.
 * TVProgressThread runs a TVBaseProgress job on a thread of its own. The status is the state both
 * sides share: the job writes steps, texts and the finished and succeeded flags, which the window
 * and the tests read, while the stop request travels from the window to the job. The thread tests
 * give jobs their bodies through LambdaJob and poll the status with WaitFor.
 */
#include "desktop/data/progress/progress_job.h"
#include "desktop/data/progress/progress_status.h"
#include "desktop/data/progress/progress_thread.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

TEST(ProgressArithmetic, Percentages)
{
    // Every case fits sub = (subPosition*100 + stepPercent) / subMax, with 0 when subMax <= 0, and
    // overall = (overallPosition*100 + sub) / overallMax, with 0 when overallMax is 0. Both
    // divisions truncate. For example, (100 + 50) / 4 = 37, then (200 + 37) / 6 = 39.
    const struct {
        const char *name;
        int subPosition, subMax, stepPercent;
        int subPercent;
        int overallPosition, overallMax;
        int overallPercent;
    } cases[] = {
        {"one of four sub steps, half a step", 1, 4, 50, 37, 2, 6, 39},
        {"nothing done", 0, 1, 0, 0, 0, 2, 0},
        {"sub steps truncate toward zero", 1, 3, 0, 33, 1, 3, 44},
        {"step percent alone", 0, 1, 100, 100, 0, 6, 16},
        {"finished overall passes 100 by the sub share", 1, 1, 0, 100, 6, 6, 116},
        {"sub maximum 0 after ResetSub", 0, 0, 40, 0, 1, 4, 25},
        {"overall maximum 0", 1, 2, 0, 50, 0, 0, 0},
        {"negative sub maximum", 1, -1, 0, 0, 1, 2, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int sub = TVProgressStatus::SubPercent(c.subPosition, c.subMax, c.stepPercent);
        EXPECT_EQ(sub, c.subPercent);
        EXPECT_EQ(TVProgressStatus::OverallPercent(sub, c.overallPosition, c.overallMax), c.overallPercent);
    }
}

TEST(ProgressStatus, StepsStopAtTheirMaximum)
{
    TVProgressStatus status;
    status.SetOverallMax(2);
    status.NextOverallStep();
    status.NextOverallStep();
    status.NextOverallStep();
    // With a maximum of 2, the third NextOverallStep leaves the position at 2.
    EXPECT_EQ(status.GetOverallPosition(), 2);

    status.ResetSub();
    // ResetSub leaves no sub maximum, so the sub percent is 0. Two of two overall steps give
    // (2*100 + 0) / 2 = 100.
    EXPECT_EQ(status.GetSubPercent(), 0) << "read between ResetSub and SetSubMax";
    EXPECT_EQ(status.GetOverallPercent(), 100);
    status.SetSubMax(4);
    status.NextSubStep();
    status.SetStepPercent(50);
    // One of four sub steps plus half a step: (1*100 + 50) / 4 = 37.
    EXPECT_EQ(status.GetSubPercent(), 37);
    status.NextSubStep();
    EXPECT_EQ(status.GetStepPercent(), 0) << "a sub step starts at 0 %";
    status.NextSubStep();
    status.NextSubStep();
    status.SetStepPercent(70);
    status.NextSubStep();
    EXPECT_EQ(status.GetSubPosition(), 4);
    // The fifth NextSubStep, against a maximum of 4, neither moves the position nor resets the
    // step percent.
    EXPECT_EQ(status.GetStepPercent(), 70) << "a step past the maximum changes nothing";
}

TEST(ProgressStatus, TextsAndCaptions)
{
    TVProgressStatus status;
    EXPECT_EQ(status.GetTitle(), QStringLiteral("Progress"));
    EXPECT_EQ(status.GetButtonText(), QStringLiteral("Stop"));
    status.SetTitle(QStringLiteral("Backup Progress"));
    status.SetOverallMax(6);
    status.NextOverallStep();
    status.NextOverallStep();
    status.SetStepText(QStringLiteral("Read Phonebook from database"));
    status.SetSubMax(3);
    status.NextSubStep();

    EXPECT_EQ(status.GetTitle(), QStringLiteral("Backup Progress"));
    EXPECT_EQ(ProgressWindow::OverallCaption(status),
              QStringLiteral("Overall Progress 2 of 6 : Read Phonebook from database"));
    // The step text belongs to the overall caption. No sub text was set, so the sub caption ends
    // in " : ".
    EXPECT_EQ(ProgressWindow::SubCaption(status), QStringLiteral("Sub Progress 1 of 3 : "));
}

TEST(ProgressStatus, WindowClosesOnlyOnceTheJobAllowsIt)
{
    // ShouldClose holds once the job is finished or a stop is requested. MayClose also holds once
    // the job has succeeded, even before it is finished.
    const struct {
        const char *name;
        bool finished, succeeded, stop;
        bool shouldClose, mayClose;
    } cases[] = {
        {"running", false, false, false, false, false},
        {"finished", true, false, false, true, true},
        {"stop asked", false, false, true, true, true},
        {"succeeded, not yet finished", false, true, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVProgressStatus status;
        if (c.finished)
            status.SetFinished();
        if (c.succeeded)
            status.SetSucceeded();
        if (c.stop)
            status.RequestStop();
        EXPECT_EQ(ProgressWindow::ShouldClose(status), c.shouldClose);
        EXPECT_EQ(ProgressWindow::MayClose(status), c.mayClose);
    }
}

// A job whose body the test supplies; it records on which thread it ran.
class LambdaJob : public TVBaseProgress {
public:
    // m_thread and m_runs are atomic because the job's thread writes them while the test thread
    // reads them.
    explicit LambdaJob(std::function<void(TVProgressStatus &)> body) : m_body(std::move(body)) {}
    void Run() override
    {
        m_thread.store(QThread::currentThread());
        ++m_runs;
        m_body(GetStatus());
    }
    std::atomic<QThread *> m_thread{nullptr};
    std::atomic<int> m_runs{0};

private:
    std::function<void(TVProgressStatus &)> m_body;
};

// Sleeps 5 ms between checks instead of running events, since the job runs on another thread.
// Returns false once the timeout, a minute by default, has passed.
bool WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 60s)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

TEST(ProgressThread, RunsTheJobOnceOnItsOwnThreadAndFinishes)
{
    auto job = std::make_unique<LambdaJob>([](TVProgressStatus &status) {
        status.SetStepText(QStringLiteral("working"));
        status.SetSucceeded();
        status.SetFinished();
    });
    // The raw pointer lets the test read the job's counters after ownership moves into the thread
    // object. It is valid only while that object lives.
    LambdaJob *raw = job.get();
    // The job starts with no further call once the thread object is made.
    TVProgressThread thread(std::move(job));
    ASSERT_TRUE(WaitFor([&] { return thread.GetStatus().GetFinished(); }));
    EXPECT_TRUE(thread.GetStatus().GetSucceeded());
    EXPECT_EQ(raw->m_runs.load(), 1);
    // The recorded thread differs from the test's, so the body ran on the worker.
    EXPECT_NE(raw->m_thread.load(), QThread::currentThread());
    EXPECT_FALSE(thread.GetStatus().GetStopRequested());
}

TEST(ProgressThread, FreeingTheThreadStopsTheJobAndWaitsForIt)
{
    std::atomic<bool> started{false};
    std::atomic<bool> returned{false};
    auto job = std::make_unique<LambdaJob>([&](TVProgressStatus &status) {
        started.store(true);
        // A long step that looks at the stop request between its rows.
        while (!status.GetStopRequested())
            QThread::msleep(1);
        returned.store(true);
        status.SetFinished();
    });
    // Held in a unique_ptr so the test can free the thread while the job is still looping.
    auto thread = std::make_unique<TVProgressThread>(std::move(job));
    ASSERT_TRUE(WaitFor([&] { return started.load(); }));
    EXPECT_FALSE(thread->GetStatus().GetFinished());
    // Freeing the thread must request the stop and wait for the body to return. The flag is
    // therefore already set when reset comes back.
    thread.reset();
    EXPECT_TRUE(returned.load()) << "the job ended before its thread was freed";
}

TEST(ProgressThread, AJobThatThrowsOrForgetsToFinishStillLetsTheWindowClose)
{
    // Whether the body throws or returns without SetFinished, the thread is expected to mark the
    // status finished and not succeeded, so the window can still close.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "forgets");
        auto job = std::make_unique<LambdaJob>([throws](TVProgressStatus &) {
            if (throws)
                throw std::runtime_error("failed");
        });
        TVProgressThread thread(std::move(job));
        ASSERT_TRUE(WaitFor([&] { return thread.GetStatus().GetFinished(); }));
        EXPECT_FALSE(thread.GetStatus().GetSucceeded());
    }
}

} // namespace
