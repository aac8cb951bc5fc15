/*
 * Runs the whole engine against the base fixture's database and simulated modems on
 * pseudo-terminals, with the test acting as the engine's owner. AddModem starts a simulator and
 * saves its device row, optionally behind a symbolic link so ReplugModem can bring a hung-up modem
 * back under the same port name. StartEngine hands the engine m_owner, whose results DrainOwner
 * collects into m_ownerResults for counting by kind. TearDown stops the engine before the
 * simulators and the base fixture's teardown, so nothing still runs against them.
 */
#include "enginefixture.h"

#include "fast_engine_options.h"
#include "polling.h"
#include "engine/tasks/taskthreads.h"
#include "store/dbitemlist_smsservicesettings.h"

#include <QFile>
#include <QFileInfo>


void EngineTest::SetUp()
{
    // The base may skip the test or fail fatally; nothing here should run then.
    SendQueueTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    // m_dir holds the modem links and the engine's log file.
    ASSERT_TRUE(m_dir.isValid());
}

void EngineTest::TearDown()
{
    StopEngine();
    for (auto &sim : m_sims)
        sim->Stop();
    SendQueueTest::TearDown();
}

QString EngineTest::LinkPath(int modem) const
{
    return m_dir.filePath(QStringLiteral("modem%1").arg(modem));
}

int EngineTest::AddModem(const QString &deviceCode, bool behindLink)
{
    auto sim = std::make_unique<ModemSimulator>();
    QString error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(sim->Start(&error)) << error.toStdString();
    // The index is the simulator's position once pushed below, so the first modem is 0 and the
    // second is 1.
    const int index = int(m_sims.size());
    QString port = sim->SlavePath();
    if (behindLink) {
        EXPECT_TRUE(QFile::link(port, LinkPath(index)));
        port = LinkPath(index);
    }
    TVSMSServiceSettings device;
    device.SetDeviceCode(deviceCode);
    device.GetCommPortSettings().SetPortName(port);
    device.SetAutoConnectMode(1);
    device.SetLoadInbox(true);
    device.SetEnableSMSSend(true);
    TVDBItemList_SMSServiceSettings table;
    table.SetConnection(Db());
    // The row goes into the base fixture's database, which is the same one the engine reads
    // through Settings(ConnectionString()).
    EXPECT_TRUE(table.SaveDevice(&device)) << table.GetLastError().text.toStdString();
    m_sims.push_back(std::move(sim));
    return index;
}

void EngineTest::ReplugModem(int modem)
{
    // Until now the link leads nowhere: had the old line's path gone to
    // another pseudo-terminal, the engine would have been talking to
    // another modem, and what this test counts would mean nothing.
    EXPECT_FALSE(QFileInfo::exists(LinkPath(modem)))
        << "the port of a modem that hung up leads to " << QFileInfo(LinkPath(modem)).symLinkTarget().toStdString();
    QString error;
    // Starting again gives the simulator a new pseudo-terminal, so the link must be pointed at the
    // new SlavePath.
    ASSERT_TRUE(m_sims[modem]->Start(&error)) << error.toStdString();
    // QFile::link returns false when the link name already exists, so the dangling link is removed
    // first.
    QFile::remove(LinkPath(modem));
    ASSERT_TRUE(QFile::link(m_sims[modem]->SlavePath(), LinkPath(modem)));
}

TVCorvaneA::Options EngineTest::FastOptions() const
{
    return FastEngineOptions();
}

std::unique_ptr<TVProgramSettings_Vantrel20> EngineTest::Settings(const QString &connectionString) const
{
    auto settings = std::make_unique<TVProgramSettings_Vantrel20>();
    TVCorvaneSettings_Server &server = settings->GetServerSettings();
    // The appended password is what tests use to check that the log does not show it.
    server.GetDBConnectionSettings().SetConnectionString(connectionString + QStringLiteral(";Password=s3cr3t"));
    server.SetLogFileName(LogPath());
    return settings;
}

void EngineTest::StartEngine(std::unique_ptr<TVProgramSettings_Vantrel20> settings, const TVCorvaneA::Options &options)
{
    // Results the engine reports to its owner land in m_owner until DrainOwner takes them.
    m_engine = std::make_unique<TVCorvaneA>(&m_owner, std::move(settings), options);
}

void EngineTest::StopEngine()
{
    // Does nothing when no engine runs, so TearDown can call it after a test has already stopped
    // the engine.
    if (!m_engine)
        return;
    m_engine->Terminate();
    // Waiting before the reset ensures the engine's work has ended before it is destroyed.
    m_engine->WaitFor();
    m_engine.reset();
}

bool EngineTest::Eventually(const std::function<bool()> &done, ms limit)
{
    // Thin wrapper over PollUntil; the header sets a 60 s default limit.
    return PollUntil(done, limit);
}

QList<QByteArray> EngineTest::Submitted(int modem)
{
    // Under the simulator's lock: a copy of its list taken outside would be
    // detached (its elements copied) while the simulator appends.
    return m_sims[modem]->WithModem([](SimulatedModem &m) {
        QList<QByteArray> pdus;
        for (const auto &s : m.Submissions())
            pdus << s.pdu;
        return pdus;
    });
}

QList<SimulatedModem::StoredMessage> EngineTest::StoredOnModem(int modem)
{
    return m_sims[modem]->WithModem([](SimulatedModem &m) { return m.StoredMessages(); });
}

void EngineTest::DrainOwner()
{
    m_owner.TakeAllResults(m_ownerResults);
}

int EngineTest::OwnerResultsOfKind(int kind) const
{
    int count = 0;
    // Each owner result whose GetKind equals kind adds one.
    for (int i = 0; i < m_ownerResults.GetCount(); ++i)
        count += m_ownerResults.GetItem(i)->GetKind() == kind ? 1 : 0;
    return count;
}

QString EngineTest::LogText() const
{
    QFile file(LogPath());
    // Returns an empty string when the log cannot be opened, for example before the engine has
    // written it.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
