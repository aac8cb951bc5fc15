/*
 * Tests the modem searcher, first through its static port choice and then through whole searches
 * over simulated modems. The port choice merges the system's ports with extra names and drops
 * blanks, duplicates and left-out ports. It also treats a link and the file it reaches as one
 * port. The search fixture puts simulators behind links in a temporary directory, shortens the
 * pass period and the probe options, and injects the system port list through the options before
 * it resumes the searcher. A search ends once no probe is still trying, and finds are polled from
 * the searcher, which hands each one out only once.
 */
#include "engine/search/gsmdevicesearcher.h"
#include "fastsupervision.h"
#include "polling.h"
#include "tools/modemsimulator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace {

using ms = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Polls the condition until it holds or the limit passes and returns whether it held; the generous
// default leaves room for a slow or busy machine.
bool WaitFor(const std::function<bool()> &done, ms limit = ms(60000))
{
    return PollUntil(done, limit);
}

TEST(ModemSearchPorts, ChoosesTheSystemPortsAndTheExtraNamesWithoutThoseLeftOut)
{
    struct Case {
        const char *name;
        QStringList system;
        QStringList extra;
        QStringList leaveOut;
        QStringList expected;
    };
    // Traced on the third row: the short names ttyUSB1 and ttyUSB0 stand for /dev/ttyUSB1 and
    // /dev/ttyUSB0, so leaving out ttyUSB0 drops that system port, and the extra ttyUSB1 merges
    // with the system's own, which leaves only /dev/ttyUSB1.
    const Case cases[] = {
        {"one port left out of three", {"/dev/ttyS1", "/dev/ttyS3", "/dev/ttyS4"}, {}, {"/dev/ttyS3"},
         {"/dev/ttyS1", "/dev/ttyS4"}},
        {"extra names after the system's, each once",
         {"/dev/ttyUSB0"},
         {"/tmp/pty-a", "/dev/ttyUSB0", "/tmp/pty-a"},
         {},
         {"/dev/ttyUSB0", "/tmp/pty-a"}},
        {"a short name is the /dev node", {"/dev/ttyUSB0", "/dev/ttyUSB1"}, {"ttyUSB1"}, {"ttyUSB0"}, {"/dev/ttyUSB1"}},
        {"extra names can be left out too", {}, {"/tmp/pty-a", "/tmp/pty-b"}, {"/tmp/pty-b"}, {"/tmp/pty-a"}},
        {"blank names are no ports", {"", "/dev/ttyS0"}, {"  "}, {}, {"/dev/ttyS0"}},
        {"no ports at all", {}, {}, {"/dev/ttyS0"}, {}},
    };
    for (const Case &c : cases) {
        // Puts the row's name on any failure in this iteration, so a failing row can be told apart
        // from the others.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVGSMDeviceSearcher::ChoosePorts(c.system, c.extra, c.leaveOut), c.expected);
    }
}

// A modem reached through a udev link (/dev/gsm0 -> ttyUSB0) is one port:
// probed once, under its first name, and left out under either name.
TEST(ModemSearchPorts, ALinkAndItsDeviceAreOnePort)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file stands in as the device node, with a chain of two links to it (byId to gsm0 to
    // node), so the port choice has to follow links through more than one step.
    const QString node = dir.filePath(QStringLiteral("ttyUSB0"));
    QFile file(node);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QString gsm0 = dir.filePath(QStringLiteral("gsm0"));
    const QString byId = dir.filePath(QStringLiteral("usb-Huawei_E3372-if00-port0"));
    ASSERT_TRUE(QFile::link(node, gsm0));
    ASSERT_TRUE(QFile::link(gsm0, byId));
    const QString other = dir.filePath(QStringLiteral("ttyUSB1"));
    QFile otherFile(other);
    ASSERT_TRUE(otherFile.open(QIODevice::WriteOnly));

    // gsm0, node and both byId names reach one file, and gsm0 comes first, so it is the one kept;
    // the unrelated file stays as a second port.
    EXPECT_EQ(TVGSMDeviceSearcher::ChoosePorts({gsm0, node, byId, other}, {byId}, {}), (QStringList{gsm0, other}));
    // Leaving out byId, which resolves to node, removes both node and gsm0 even though neither of
    // them is named in the left-out list.
    EXPECT_EQ(TVGSMDeviceSearcher::ChoosePorts({node, gsm0, other}, {}, {byId}), QStringList{other})
        << "a running device's link keeps the search off its device";
}

// Searches over simulated modems only: the system's own ports are never
// opened by these tests.
class ModemSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A short pass period lets the searcher notice finished probes quickly, and the probes
        // take the shortened supervisor options shared by these tests.
        m_options.passPeriod = ms(20);
        m_options.probe = FastSupervisorOptions();
    }

    // The searcher goes first, so its probes are stopped while the temporary directory and its
    // links still exist.
    void TearDown() override { m_searcher.reset(); }

    // A simulated modem reached through a link named after it.
    QString StartModem(ModemSimulator &sim, const QString &name)
    {
        // Failures are recorded with EXPECT rather than ASSERT because this helper returns a
        // value; the caller still gets the link path.
        QString error;
        EXPECT_TRUE(sim.Start(&error)) << error.toStdString();
        const QString link = m_dir.filePath(name);
        EXPECT_TRUE(QFile::link(sim.SlavePath(), link));
        return link;
    }

    TVGSMDeviceSearcher &Search(const QStringList &systemPorts, const QStringList &leaveOut,
                                const QStringList &extra = {})
    {
        // The port list is captured by value, so the searcher sees exactly the given ports and
        // never the machine's own.
        m_options.systemPorts = [systemPorts] { return systemPorts; };
        m_searcher = std::make_unique<TVGSMDeviceSearcher>(leaveOut, extra, m_options);
        // Without Resume the searcher probes nothing, as the lifetime test at the end shows.
        m_searcher->Resume();
        return *m_searcher;
    }

    static int CommandCount(ModemSimulator &sim)
    {
        // Counts the commands the simulated modem has received so far; zero means no command
        // reached its port.
        return static_cast<int>(sim.WithModem([](SimulatedModem &m) { return m.ReceivedCommands(); }).size());
    }

    static QString PortOf(const TVSMSServiceStatus &status)
    {
        // A find names its port through the comm port settings of the status it carries.
        return status.GetSettings().GetCommPortSettings().GetPortName();
    }

    QTemporaryDir m_dir;
    TVGSMDeviceSearcher::Options m_options;
    std::unique_ptr<TVGSMDeviceSearcher> m_searcher;
};

TEST_F(ModemSearch, FindsTheModemThatAnswersAndEndsWhenTheOtherPortsHaveFailed)
{
    ModemSimulator modem, leftOut, silent;
    const QString modemPort = StartModem(modem, "modem");
    modem.WithModem([](SimulatedModem &m) {
        m.SetImei("490154203237518");
        m.SetModel("MC35i");
    });
    const QString leftOutPort = StartModem(leftOut, "left-out");
    const QString silentPort = StartModem(silent, "silent");
    silent.WithModem([](SimulatedModem &m) { m.SetSilent(true); });
    const QString missingPort = m_dir.filePath("no-such-port");

    // The system gives modem, left-out and missing, and silent comes as an extra; with left-out
    // removed, the expected list is the remaining system ports in order, followed by the extra.
    TVGSMDeviceSearcher &searcher = Search({modemPort, leftOutPort, missingPort}, {leftOutPort}, {silentPort});
    EXPECT_EQ(searcher.GetPorts(), (QStringList{modemPort, missingPort, silentPort}));
    EXPECT_TRUE(searcher.IsSearching());

    // Every probe that is still trying keeps the search going; the found
    // modem's probe is stopped, the others fail.
    ASSERT_TRUE(WaitFor([&] { return !searcher.IsSearching(); }));
    TVItemList_SMSServiceStatus found;
    searcher.GetFoundDevices(found);
    // Only the answering modem is found: the silent one and the missing path both end as failed
    // probes.
    ASSERT_EQ(found.GetCount(), 1);
    const TVSMSServiceStatus &status = *found.GetItem(0);
    EXPECT_EQ(PortOf(status), modemPort);
    EXPECT_EQ(status.GetServiceStatus(), ssStarted);
    EXPECT_EQ(status.GetDeviceStatus().GetIMEI(), "490154203237518");
    EXPECT_EQ(status.GetDeviceStatus().GetDeviceName(), "MC35i");
    // Only the IMEI and model were set on the simulator, so the manufacturer comes from the
    // simulator's own answer.
    EXPECT_EQ(status.GetDeviceStatus().GetDeviceManufacturer(), "SIMCOM_Ltd");
    EXPECT_EQ(status.GetDeviceStatus().GetDeviceCMGFPDU(), 1) << "capabilities come along";
    // The find carries the port parameters its probe used, here 115200 baud with hardware flow
    // control.
    EXPECT_EQ(status.GetSettings().GetCommPortSettings().GetBaudRate(), 115200);
    EXPECT_EQ(status.GetSettings().GetCommPortSettings().GetFlowControl().GetFlowControlMode(),
              TVFlowControl::ModeHardware);

    EXPECT_EQ(CommandCount(leftOut), 0) << "a port left out is never opened";
    EXPECT_GT(CommandCount(modem), 0);
}

TEST_F(ModemSearch, EachFindIsHandedOutOnce)
{
    ModemSimulator quick, slow;
    const QString quickPort = StartModem(quick, "quick");
    const QString slowPort = StartModem(slow, "slow");
    // Its handshake takes a good while longer than the quick one's.
    slow.SetReplyDelay(ms(40));

    // With the slow modem's replies delayed, the quick one is expected to be found first.
    TVGSMDeviceSearcher &searcher = Search({quickPort, slowPort}, {});
    QList<QStringList> batches;
    // The searching flag is read before the batch is taken, so any find made before the search
    // ended is collected in that poll or an earlier one, and none is left behind when the loop
    // stops.
    ASSERT_TRUE(WaitFor([&] {
        const bool searching = searcher.IsSearching();
        TVItemList_SMSServiceStatus batch;
        searcher.GetFoundDevices(batch);
        QStringList ports;
        for (int i = 0; i < batch.GetCount(); ++i)
            ports << PortOf(*batch.GetItem(i));
        if (!ports.isEmpty())
            batches << ports;
        return !searching;
    }));
    QStringList all;
    for (const QStringList &batch : batches)
        all << batch;
    EXPECT_EQ(all, (QStringList{quickPort, slowPort})) << "each modem once, in the order found";

    // After the search: nothing more, and what the list held stays.
    TVItemList_SMSServiceStatus list;
    // A placeholder entry shows that GetFoundDevices appends to the list rather than clearing it,
    // and that it adds nothing once everything has been handed out.
    list.Add(std::make_unique<TVSMSServiceStatus>());
    searcher.GetFoundDevices(list);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(ModemSearch, WithoutPortsTheFirstPassEndsTheSearch)
{
    // With no ports there are no probes, so the first pass already finds nothing still trying.
    TVGSMDeviceSearcher &searcher = Search({}, {});
    EXPECT_TRUE(searcher.GetPorts().isEmpty());
    ASSERT_TRUE(WaitFor([&] { return !searcher.IsSearching(); }));
    TVItemList_SMSServiceStatus found;
    searcher.GetFoundDevices(found);
    EXPECT_EQ(found.GetCount(), 0);
}

// A pass that breaks off at every turn is told once with its cause, and
// once more when the passes go through; the search then ends as it would.
TEST_F(ModemSearch, APassThatBreaksOffEveryTimeIsToldOnceAndOnceMoreWhenItGoesThrough)
{
    std::atomic<bool> failing{true};
    std::atomic<int> failures{0};
    std::mutex linesLock;
    QStringList lines;
    // While failing is set, each pass throws before doing anything, which makes it a broken-off
    // pass; failures counts them so the test can wait for ten.
    m_options.beforePass = [&] {
        if (!failing.load())
            return;
        ++failures;
        throw std::runtime_error("the probes cannot be looked at");
    };
    // Reports come from the searcher's thread, so the lines are guarded by a mutex, and every
    // report is expected to carry the supervision-failed code.
    m_options.report = [&](EventCode code, const QString &message) {
        EXPECT_EQ(code, kEventDeviceSupervisionFailed);
        std::lock_guard lock(linesLock);
        lines << message;
    };
    const auto seen = [&] {
        std::lock_guard lock(linesLock);
        return lines;
    };
    TVGSMDeviceSearcher &searcher = Search({}, {});
    // Ten broken passes must leave exactly one line, so a repeat of the same failure is not
    // reported again.
    ASSERT_TRUE(PollUntil([&] { return failures.load() >= 10; }));
    EXPECT_TRUE(searcher.IsSearching()) << "no pass got as far as ending the search";
    EXPECT_EQ(seen(), QStringList{QStringLiteral(
                          "A pass of the modem search broke off, the next one looks again: the probes cannot be looked at")});

    // Once passes go through, the empty port list ends the search, and a second line then reports
    // the recovery.
    failing = false;
    ASSERT_TRUE(PollUntil([&] { return !searcher.IsSearching(); }));
    // The pass that ends the search tells its recovery right after it.
    EXPECT_TRUE(PollUntil([&] { return seen().size() >= 2; }));
    const QStringList all = seen();
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all[1].startsWith(QStringLiteral("The modem search's passes go through again (after ")))
        << all[1].toStdString();
}

TEST_F(ModemSearch, GivingUpMidSearchStopsEveryProbeWithoutWaitingOutTheirModems)
{
    // Command time-outs of 20 s: only the stop ends these probes.
    m_options.probe.device.timing.timeoutScale = 1.0;
    ModemSimulator first, second;
    const QString firstPort = StartModem(first, "first");
    const QString secondPort = StartModem(second, "second");
    // Both modems never answer AT+CGSN, so each probe hangs on that command until it is stopped.
    for (ModemSimulator *sim : {&first, &second})
        sim->WithModem([](SimulatedModem &m) { m.SetCommandFault("AT+CGSN", {SimulatedModem::FaultKind::NoAnswer}); });

    TVGSMDeviceSearcher &searcher = Search({firstPort, secondPort}, {});
    // Waits until both modems have received AT+CGSN, so both probes are stuck mid-handshake when
    // the stop comes.
    ASSERT_TRUE(WaitFor([&] {
        const auto waiting = [](ModemSimulator &sim) {
            return sim.WithModem([](SimulatedModem &m) { return m.ReceivedCommands(); }).contains("AT+CGSN");
        };
        return waiting(first) && waiting(second);
    }));
    EXPECT_TRUE(searcher.IsSearching());

    // Measured from the stop request through the searcher's destruction, under five seconds shows
    // the probes were stopped rather than left to run out their twenty-second time-outs.
    const auto asked = Clock::now();
    searcher.Terminate();
    ASSERT_TRUE(searcher.WaitFor(ms(10000)));
    m_searcher.reset();
    EXPECT_LT(Clock::now() - asked, ms(5000)) << "probes stopped, not waited out";
}

TEST(ModemSearchLifetime, ASearcherNeverResumedProbesNothing)
{
    ModemSimulator sim;
    ASSERT_TRUE(sim.Start());
    // Default options, with only the system port list set to the simulator's slave path.
    GSMDeviceSearcherOptions options;
    options.systemPorts = [&] { return QStringList{sim.SlavePath()}; };
    {
        TVGSMDeviceSearcher searcher({}, {}, options);
        // Ports are chosen when the searcher is built, and it counts as searching before any pass
        // has run.
        EXPECT_EQ(searcher.GetPorts(), QStringList{sim.SlavePath()});
        EXPECT_TRUE(searcher.IsSearching());
    }
    // Destroyed without ever being resumed, the searcher has sent the modem no command.
    EXPECT_EQ(sim.WithModem([](SimulatedModem &m) { return m.ReceivedCommands(); }).size(), 0);
}

}  // namespace
