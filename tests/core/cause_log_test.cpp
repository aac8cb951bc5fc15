/*
 * Checks TVCauseLog against scripted runs of failures and successes. Each run feeds Fail or Clear
 * in turn and compares every line the log's callback receives. The cases show that a repeated
 * cause is logged once, and that a clearing is logged once with the count of failed attempts and
 * the last failure's code. They also show that a key can stand for several wordings, and that past
 * a bound one summary line replaces further causes until the next clearing.
 */
#include "core/cause_log.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One step of the work: a failure with its code and message, or a success
// (code 0).
struct Attempt {
    EventCode code;
    const char *message;
};

// Code 0 marks a success, which the test body sends to Clear, so a failure must carry a non-zero
// code.
Attempt Failed(EventCode code, const char *message) { return {code, message}; }
Attempt WentThrough() { return {0, "works again"}; }

struct CauseLogCase {
    const char *name;
    std::vector<Attempt> attempts;
    // "code message" of every line logged, in order.
    std::vector<std::string> lines;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const CauseLogCase &c, std::ostream *out) { *out << c.name; }

class CauseLogTest : public testing::TestWithParam<CauseLogCase> {};

TEST_P(CauseLogTest, LogsEachCauseOnceAndTheClearingOnce)
{
    std::vector<std::string> lines;
    // Records each logged line as code, a blank and the message, the form the expected lines use.
    TVCauseLog log([&](EventCode code, const QString &message) {
        lines.push_back(std::to_string(code) + ' ' + message.toStdString());
    });
    for (const Attempt &attempt : GetParam().attempts) {
        if (attempt.code == 0)
            log.Clear(QString::fromUtf8(attempt.message));
        else
            log.Fail(attempt.code, QString::fromUtf8(attempt.message));
    }
    // Comparing whole vectors checks both which lines appear and their order, so an extra or a
    // missing line fails the case.
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CauseLogTest,
    testing::Values(
        CauseLogCase{"SuccessAloneSaysNothing", {WentThrough(), WentThrough()}, {}},
        CauseLogCase{"OneCauseRepeatedIsOneLine",
                     {Failed(2204, "cannot read"), Failed(2204, "cannot read"), Failed(2204, "cannot read")},
                     {"2204 cannot read"}},
        CauseLogCase{"ClearingIsOneLineWithTheCount",
                     {Failed(2204, "cannot read"), Failed(2204, "cannot read"), Failed(2204, "cannot read"),
                      WentThrough(), WentThrough()},
                     {"2204 cannot read", "2204 works again (after 3 failed attempts)"}},
        CauseLogCase{"OneFailedAttempt",
                     {Failed(2204, "cannot read"), WentThrough()},
                     {"2204 cannot read", "2204 works again (after 1 failed attempt)"}},
        CauseLogCase{"AnotherCauseIsLogged",
                     {Failed(2204, "first"), Failed(2204, "second"), Failed(2204, "first"), Failed(2204, "second")},
                     {"2204 first", "2204 second"}},
        CauseLogCase{"TheClearingTakesTheLastCode",
                     {Failed(2204, "first"), Failed(2013, "second"), WentThrough()},
                     {"2204 first", "2013 second", "2013 works again (after 2 failed attempts)"}},
        CauseLogCase{"AfterClearingTheSameCauseIsNewAgain",
                     {Failed(2204, "cannot read"), WentThrough(), Failed(2204, "cannot read"), WentThrough()},
                     {"2204 cannot read", "2204 works again (after 1 failed attempt)", "2204 cannot read",
                      "2204 works again (after 1 failed attempt)"}}));

TEST(CauseLog, AKeyGivenForTheCauseStandsForItsWordings)
{
    std::vector<std::string> lines;
    TVCauseLog log([&](EventCode, const QString &message) { lines.push_back(message.toStdString()); });
    // The third argument is the cause's key. The next failure has another wording but the same
    // key, so it is not logged and Fail returns false; a new key is logged again.
    EXPECT_TRUE(log.Fail(2204, QStringLiteral("cannot read: column x does not exist"), QStringLiteral("42703")));
    EXPECT_FALSE(log.Fail(2204, QStringLiteral("cannot prepare: column x does not exist"), QStringLiteral("42703")));
    EXPECT_EQ(log.GetLastFailure().toStdString(), "cannot prepare: column x does not exist")
        << "the latest wording is the one to show";
    EXPECT_TRUE(log.Fail(2204, QStringLiteral("permission denied"), QStringLiteral("42501")));
    EXPECT_EQ(lines, (std::vector<std::string>{"cannot read: column x does not exist", "permission denied"}));
}

TEST(CauseLog, CausesBeyondTheBoundAreSummedUpInOneLine)
{
    std::vector<std::string> lines;
    TVCauseLog log([&](EventCode, const QString &message) { lines.push_back(message.toStdString()); });
    // The expected texts hold when kMaxCauses is 16: attempts 0 to 15 give one line each, attempt
    // 16 gives the summary line, and all 16 + 10 = 26 failures are counted.
    const int attempts = int(TVCauseLog::kMaxCauses) + 10;
    for (int i = 0; i < attempts; ++i)
        log.Fail(2000, QStringLiteral("attempt %1").arg(i));
    ASSERT_EQ(lines.size(), TVCauseLog::kMaxCauses + 1);
    EXPECT_EQ(lines.back(), "attempt 16 (and more causes: further failures are not logged until it works again)");
    // Failures past the bound are not logged but are still counted and kept as the last failure.
    EXPECT_EQ(log.GetFailureCount(), attempts);
    EXPECT_EQ(log.GetLastFailure().toStdString(), "attempt " + std::to_string(attempts - 1));
    EXPECT_TRUE(log.Clear(QStringLiteral("fine")));
    EXPECT_EQ(lines.back(), "fine (after 26 failed attempts)");
    EXPECT_FALSE(log.IsFailing());
    // The bound starts over.
    EXPECT_TRUE(log.Fail(2000, QStringLiteral("attempt 0")));
}

}  // namespace
