#pragma once

// The whole engine on a real database with simulated modems over
// pseudo-terminals, its periods shortened so that a message goes out in well
// under a second. The test plays the engine's owner: it holds the owner's
// mailbox and looks at the database, the modems and the log file.

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/settings/smsservicesettings.h"
#include "engine/gateway/corvanea.h"
#include "store/sendqueue_fixture.h"
#include "tools/modemsimulator.h"

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class EngineTest : public SendQueueTest {
protected:
    using ms = std::chrono::milliseconds;

    void SetUp() override;
    void TearDown() override;

    // A simulated modem and its SMSSERVICE row (AUTOCONNECTMODE 1, reading
    // on); returns its index in m_sims. Behind a link, the row names a
    // symbolic link to the pseudo-terminal, so that a modem that hung up can
    // come back under the same port name (ReplugModem).
    int AddModem(const QString &deviceCode, bool behindLink = false);
    // Starts a modem that hung up again and points its link at the new line.
    void ReplugModem(int modem);
    // Options with every period shortened.
    TVCorvaneA::Options FastOptions() const;
    // Settings whose engine database is the test database (with a password
    // the log must not show) and whose log file is in the temporary folder.
    std::unique_ptr<TVProgramSettings_Vantrel20> Settings(const QString &connectionString) const;
    void StartEngine(std::unique_ptr<TVProgramSettings_Vantrel20> settings, const TVCorvaneA::Options &options);
    void StartEngine() { StartEngine(Settings(ConnectionString()), FastOptions()); }
    // Terminate, wait, delete: the owner's stop.
    void StopEngine();

    // Polls with a generous limit; true when the predicate held.
    static bool Eventually(const std::function<bool()> &done, ms limit = ms(60000));

    // The PDUs each modem received after the prompt.
    QList<QByteArray> Submitted(int modem);
    QList<SimulatedModem::StoredMessage> StoredOnModem(int modem);
    // Takes the owner's results into m_ownerResults.
    void DrainOwner();
    int OwnerResultsOfKind(int kind) const;
    QString LogText() const;
    QString LogPath() const { return m_dir.filePath(QStringLiteral("engine_LOG.txt")); }
    QString LinkPath(int modem) const;

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<ModemSimulator>> m_sims;
    TVGSMObjectContainer m_owner;
    TVItemList_GSMObject m_ownerResults;
    std::unique_ptr<TVCorvaneA> m_engine;
};
