/*
 * Drives TVLinkSession tick by tick through table-driven scenarios. Each Step feeds Tick the bytes
 * received since the last tick and the current status message, then compares what the session
 * sends, whether it closes, which device commands it passes on and whether it counts a failed
 * login. One session object lives through all steps of a scenario, so earlier ticks shape later
 * answers. kScenarios is expanded into one named test per entry.
 */
#include "service/link/link_session.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The apostrophe puts a quote character inside the password the session must match; the
// application probe scenario spells it out literally.
const QString kPassword = QStringLiteral("s3cr'et");
// The session under test is built with the same version text, so expected sends can be written by
// concatenating these pieces.
const QByteArray kGreeting = TVLinkMessages::Greeting("2.5.8") + TVLinkMessages::PasswordWanted();
const QByteArray kLogin = TVLinkMessages::Login(kPassword);
// The two statuses differ only in GUID, which is enough for the session to see a change between
// ticks.
const QByteArray kStatusA = "<SMSSTB><SERVERSTATUS>GUID=a;CODE=1;DBCONNECTIONSTRING=;</SERVERSTATUS></SMSSTB>";
const QByteArray kStatusB = "<SMSSTB><SERVERSTATUS>GUID=b;CODE=1;DBCONNECTIONSTRING=;</SERVERSTATUS></SMSSTB>";

// One tick: what arrived since the last one, the server's status message,
// and what the session must answer.
struct Step {
    // Empty means the client sent nothing during this tick.
    QByteArray received;
    // Empty stands for no snapshot yet, and the session then sends no status.
    QByteArray status;
    // The exact bytes expected from one Tick; empty when nothing goes out.
    QByteArray send;
    // Whether the session must drop the connection after this tick.
    bool close = false;
    // Commands the session must hand on in this tick, in the order they arrived.
    QList<TVLinkDeviceCommand> commands = {};
};

struct Scenario {
    const char *name;
    std::vector<Step> steps;
};

// Prints the scenario by name, so a failing parameter shows which scenario it was instead of a
// byte dump.
void PrintTo(const Scenario &scenario, std::ostream *os) { *os << scenario.name; }

// Builds ticks from..to in which the client says nothing: ticks below 4 get the greeting alone,
// from tick 4 on the greeting is followed by Refused, and only tick 4 expects the close. For
// silentTicks(1, 4) that is three greetings, then greeting plus Refused with close.
std::vector<Step> silentTicks(int from, int to)
{
    std::vector<Step> steps;
    for (int tick = from; tick <= to; ++tick)
        steps.push_back({"", kStatusA, tick >= 4 ? kGreeting + TVLinkMessages::Refused() : kGreeting, tick == 4});
    return steps;
}

const TVLinkDeviceCommand kStopGSM1{QStringLiteral("GSM1"), 1};
const TVLinkDeviceCommand kStartQuoted{QStringLiteral("O'Brien"), 0};

// Each entry is one conversation, and its name becomes the test name. In the split-login case ten
// bytes of the login with nothing more in that tick are refused at once. The buffer cases count
// bytes across ticks: MaxReceiveBytes / 2 followed by MaxReceiveBytes / 2 + 1 exceeds the limit by
// one on the third tick.
const Scenario kScenarios[] = {
    {"LoginInFirstTickSendsEverythingInOnePiece",
     {{kLogin, kStatusA, kGreeting + TVLinkMessages::LoggedIn() + kStatusA}}},
    {"LoginAfterTheGreetingIsAnsweredAtTheNextTick",
     // The greeting goes on every tick until the client has said something,
     // so it leads this send too.
     {{"", kStatusA, kGreeting}, {kLogin, kStatusA, kGreeting + TVLinkMessages::LoggedIn() + kStatusA}}},
    {"WrongPasswordIsRefusedAndClosedInOneSend",
     {{TVLinkMessages::Login(QStringLiteral("guess")), kStatusA, kGreeting + TVLinkMessages::Refused(), true}}},
    {"LoginSplitOverTwoReadsIsRefused",
     {{"", kStatusA, kGreeting}, {kLogin.left(10), kStatusA, kGreeting + TVLinkMessages::Refused(), true}}},
    {"PasswordCompareIsCaseSensitive",
     {{TVLinkMessages::Login(kPassword.toUpper()), kStatusA, kGreeting + TVLinkMessages::Refused(), true}}},
    {"LoginAnywhereInTheDataCounts",
     {{"hello" + kLogin, kStatusA, kGreeting + TVLinkMessages::LoggedIn() + kStatusA}}},
    {"GarbageBeforeLoginIsRefused",
     {{"\x01\x02GET / HTTP/1.0\r\n\r\n", kStatusA, kGreeting + TVLinkMessages::Refused(), true}}},
    // Idle connections must not hold the server's places: about 6 s.
    {"SilentClientIsRefusedAndDroppedAtTheFourthTick", silentTicks(1, 4)},
    {"StatusIsSentOnlyWhenItChanges",
     {{kLogin, kStatusA, kGreeting + TVLinkMessages::LoggedIn() + kStatusA},
      {"", kStatusA, ""},
      {"", kStatusB, kStatusB},
      {"", kStatusB, ""}}},
    {"NoSnapshotYetMeansNoStatus",
     {{kLogin, "", kGreeting + TVLinkMessages::LoggedIn()}, {"", "", ""}, {"", kStatusA, kStatusA}}},
    {"StatusRequestRepeatsTheStatusUntilACommandArrives",
     {{kLogin, kStatusA, kGreeting + TVLinkMessages::LoggedIn() + kStatusA},
      {TVLinkMessages::StatusRequest(), kStatusA, kStatusA},
      {"", kStatusA, kStatusA},
      {TVLinkMessages::DeviceCommand(QStringLiteral("GSM1"), 1), kStatusA, kStatusA, false, {kStopGSM1}},
      {"", kStatusA, ""}}},
    {"CommandsArePassedOnInOrder",
     {{kLogin, kStatusA, kGreeting + TVLinkMessages::LoggedIn() + kStatusA},
      {TVLinkMessages::DeviceCommand(QStringLiteral("GSM1"), 1)
           + TVLinkMessages::DeviceCommand(QStringLiteral("O'Brien"), 0),
       kStatusA, "", false, {kStopGSM1, kStartQuoted}}}},
    {"CommandRightBehindTheLoginIsKept",
     {{kLogin + TVLinkMessages::DeviceCommand(QStringLiteral("GSM1"), 1), kStatusA,
       kGreeting + TVLinkMessages::LoggedIn() + kStatusA, false, {kStopGSM1}}}},
    {"CommandSplitOverTwoTicksIsCompleted",
     {{kLogin, kStatusA, kGreeting + TVLinkMessages::LoggedIn() + kStatusA},
      {TVLinkMessages::DeviceCommand(QStringLiteral("O'Brien"), 0)
           + TVLinkMessages::DeviceCommand(QStringLiteral("GSM1"), 1).left(20),
       kStatusA, "", false, {kStartQuoted}},
      {TVLinkMessages::DeviceCommand(QStringLiteral("GSM1"), 1).mid(20), kStatusA, "", false, {kStopGSM1}}}},
    {"CommandsBeforeLoginAreIgnored",
     {{TVLinkMessages::DeviceCommand(QStringLiteral("GSM1"), 1), kStatusA, kGreeting + TVLinkMessages::Refused(), true}}},
    {"ApplicationProbeIsAnsweredAloneAndClosed",
     {{"GET /?password=s3cr'et HTTP/1.1", kStatusA, TVLinkMessages::ApplicationProbeAnswer(), true}}},
    {"ApplicationProbeAfterLoginAlsoCloses",
     {{kLogin, kStatusA, kGreeting + TVLinkMessages::LoggedIn() + kStatusA},
      {TVLinkMessages::ApplicationProbe(kPassword), kStatusB, TVLinkMessages::ApplicationProbeAnswer(), true}}},
    {"ProbeWithAnotherPasswordIsRefused",
     {{"password=nope", kStatusA, kGreeting + TVLinkMessages::Refused(), true}}},
    {"OversizedInputClosesWithoutAnswer",
     {{QByteArray(TVLinkSession::MaxReceiveBytes + 1, 'x'), kStatusA, "", true}}},
    {"LoggedInClientFillingTheBufferIsDropped",
     {{kLogin, kStatusA, kGreeting + TVLinkMessages::LoggedIn() + kStatusA},
      {QByteArray(TVLinkSession::MaxReceiveBytes / 2, 'x'), kStatusA, ""},
      {QByteArray(TVLinkSession::MaxReceiveBytes / 2 + 1, 'x'), kStatusA, "", true}}},
    {"NothingAfterTheClose",
     {{"junk", kStatusA, kGreeting + TVLinkMessages::Refused(), true}, {kLogin, kStatusA, ""}}},
};

// Parameterised fixture with no state of its own; each generated test gets one Scenario.
class LinkSession : public ::testing::TestWithParam<Scenario> {};

TEST_P(LinkSession, AnswersEachTickAsTheDialogueRequires)
{
    // A fresh session per scenario; its version and password must match kGreeting and kPassword.
    TVLinkSession session("2.5.8", kPassword);
    int tick = 0;
    for (const Step &step : GetParam().steps) {
        // Ticks are counted from 1 in the trace so a failure names its step.
        SCOPED_TRACE("tick " + std::to_string(++tick));
        const TVLinkTickResult result = session.Tick(step.received, step.status);
        EXPECT_EQ(result.send, step.send);
        EXPECT_EQ(result.close, step.close);
        EXPECT_EQ(result.commands, step.commands);
        // A failed login is a refusal of a client that spoke; a silent one
        // guessed nothing.
        const bool refusedSpeaker = !step.received.isEmpty() && step.send.endsWith(TVLinkMessages::Refused());
        EXPECT_EQ(result.loginFailed, refusedSpeaker);
    }
}

// The lambda names each generated test after its scenario.
INSTANTIATE_TEST_SUITE_P(Scenarios, LinkSession, ::testing::ValuesIn(kScenarios),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
