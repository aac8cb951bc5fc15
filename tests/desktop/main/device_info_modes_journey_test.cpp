// One started modem seen by a window that runs the engine itself and by a
// window that follows the real quelvo25: the device information window
// shows the same values in both, among them the SMS storages of a modem
// that offers only "SM" and the model apart from its maker.

#include "desktop_journey.h"

#include "core/status/corvanemonitor.h"
#include "desktop/dialogs/devices/gsminfo_texts.h"
#include "desktop/dialogs/register_dialogs.h"
#include "service/daemon_process.h"
#include "tools/modemsimulator.h"

#include <csignal>

namespace {

using namespace std::chrono_literals;

class DeviceInfoModesJourney : public DesktopJourneyTest {
protected:
    void SetUp() override
    {
        DesktopJourneyTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterDesktopDialogs(m_registry);
        m_modem.WithModem([](SimulatedModem &modem) {
            // AT+CPMS=? answers ("SM"),("SM"),("SM").
            modem.SetStorages({"SM"});
            modem.SetManufacturer("ACME");
            modem.SetModel("M1");
        });
        QString error;
        ASSERT_TRUE(m_modem.Start(&error)) << error.toStdString();
        AddDevice(QStringLiteral("GSM1"), m_modem.SlavePath());
    }

    void TearDown() override
    {
        m_daemon.Stop(SIGTERM, 20s);
        DesktopJourneyTest::TearDown();
    }

    // The status of GSM1 in the window's latest snapshot; null without one.
    static const TVSMSServiceStatus *Device(TForm1 &window)
    {
        const TVItemList_SMSServiceStatus &devices = window.GetHeartbeat().GetSnapshot().GetServiceStatusList();
        for (int i = 0; i < devices.GetCount(); ++i)
            if (const TVSMSServiceStatus *device = devices.GetItem(i);
                device && device->GetSettings().GetDeviceCode() == QStringLiteral("GSM1"))
                return device;
        return nullptr;
    }

    // What the information window shows of the started modem: its port and
    // each row, once the modem finished its start.
    static QStringList InfoOnceStarted(TForm1 &window)
    {
        const auto started = [&] {
            const TVSMSServiceStatus *device = Device(window);
            return device && device->GetServiceStatus() == ssStarted && !device->GetDeviceStatus().GetIMEI().isEmpty()
                && device->GetDeviceStatus().GetDeviceCMGLPDU() != 0;
        };
        if (!WaitUntil(started, 60s))
            return {QStringLiteral("never started")};
        const TVGSMInfoTexts texts = TVGSMInfoTexts::From(*Device(window));
        QStringList shown{texts.port};
        for (const std::optional<QString> &row : texts.rows)
            shown << row.value_or(QStringLiteral("(unchanged)"));
        return shown;
    }

    ModemSimulator m_modem;
    daemontest::DaemonProcess m_daemon;
};

TEST_F(DeviceInfoModesJourney, BothModesShowTheSameValues)
{
    QStringList inProcess;
    {
        auto window = MakeWindow();
        inProcess = InfoOnceStarted(*window);
    } // the window's engine stops and lets go of the modem
    ASSERT_GT(inProcess.size(), TVGSMInfoTexts::MemoryList + 1) << inProcess.join(u'|').toStdString();
    EXPECT_EQ(inProcess[1 + TVGSMInfoTexts::MemoryList], QStringLiteral("SM"));
    EXPECT_EQ(inProcess[1 + TVGSMInfoTexts::DeviceName], QStringLiteral("M1"));
    EXPECT_EQ(inProcess[1 + TVGSMInfoTexts::Manufacturer], QStringLiteral("ACME"));

    m_daemon.SetConnectionString(QStringLiteral("Driver=QSQLITE;Database=") + DatabasePath());
    m_daemon.WriteSettings();
    ASSERT_TRUE(m_daemon.Start());
    ASSERT_TRUE(m_daemon.WaitListening()) << m_daemon.Stderr().toStdString();
    m_settings.Edit([this](TVProgramSettings_Vantrel20 &settings) {
        settings.SetWindowsServiceMode(true);
        TVCorvaneSettings_Client &client = settings.GetClientSettings();
        client.SetSMSServerHost(QStringLiteral("127.0.0.1"));
        client.SetSMSServerPort(m_daemon.Port());
        client.SetConnectPassword(daemontest::kPassword);
    });
    auto window = MakeWindow();
    const QStringList following = InfoOnceStarted(*window);
    EXPECT_EQ(following, inProcess) << following.join(u'|').toStdString() << "\n"
                                    << inProcess.join(u'|').toStdString();
}

} // namespace
