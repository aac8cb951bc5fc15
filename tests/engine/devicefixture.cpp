#include "devicefixture.h"
#include "polling.h"

#include "core/mailbox/sendcommand.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "core/settings/flowcontrol.h"

#include <QCoreApplication>

namespace {

// The serial port sets up socket notifiers when it opens; they need a
// thread with an event dispatcher, which the application object provides
// for the main thread the tests run on (the gateway runs devices in QThreads).
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "engine_tests";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

[[maybe_unused]] ::testing::Environment *const g_qtApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace

std::unique_ptr<TVGSMCommand_SendSMSOutboxRecipient> SendCommand(const QString &text, int coding)
{
    auto recipient = std::make_unique<TGSMSOutboxRecipient>();
    recipient->SetMobileNumber("+358401234567");
    recipient->SetMessage(text);
    recipient->SetLongSMS(true);
    recipient->SetCharEncoding(coding);
    recipient->SetMaxRetry(3);
    auto command = std::make_unique<TVGSMCommand_SendSMSOutboxRecipient>();
    command->SetDeviceCode("GSM1");
    command->SetRecipient(std::move(recipient));
    return command;
}

void DeviceOnSimulator::SetUp()
{
    QString error;
    ASSERT_TRUE(m_sim.Start(&error)) << error.toStdString();
    m_settings.SetDeviceCode("GSM1");
    m_settings.GetCommPortSettings().SetPortName(m_sim.SlavePath());
    m_settings.SetLoadInbox(false);
    // 20 s command time-outs become 1 s: short, yet far above what a
    // loaded build machine may stall a thread for. The properties pass stays
    // far away unless a test wants it.
    m_timing.timeoutScale = 0.05;
    m_timing.readInterval = ms(100);
    m_timing.propertiesInterval = ms(3600 * 1000);
    // The test body plays the device thread and looks at its goal between
    // rests, so an idle modem rests no longer than a tick.
    m_timing.longestRest = m_tick;
}

void DeviceOnSimulator::TearDown()
{
    if (m_device)
        m_device->ClosePort();
    m_device.reset();
    m_sim.Stop();
}

TVGSMDevice &DeviceOnSimulator::Open()
{
    if (!m_device) {
        auto bundle = std::make_unique<TVGSMDeviceContainer>();
        bundle->SetSettings(&m_settings);
        bundle->SetContainer(&m_mailbox);
        bundle->SetStatus(&m_status);
        m_device = std::make_unique<TVGSMDevice>(std::move(bundle));
        m_device->SetTiming(m_timing);
    }
    m_device->OpenPort();
    return *m_device;
}

bool DeviceOnSimulator::RunUntil(const std::function<bool()> &done, ms limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done())
            return true;
        if (m_device && m_device->IsPortOpen()) {
            m_device->Tick();
            m_device->WaitForData(m_tick);
        } else {
            std::this_thread::sleep_for(m_tick);
        }
    }
    return done();
}

bool DeviceOnSimulator::RunUntilWithoutTicks(const std::function<bool()> &done, ms limit)
{
    return PollUntil(done, limit);
}

bool DeviceOnSimulator::Handshake()
{
    Open();
    return RunUntil([&] {
        return m_status.GetDeviceState() == dsReady || !m_device->IsPortOpen();
    });
}

void DeviceOnSimulator::RunFor(ms period)
{
    RunUntil([] { return false; }, period);
}

QList<QByteArray> DeviceOnSimulator::Commands()
{
    return m_sim.WithModem([](SimulatedModem &m) { return m.ReceivedCommands(); });
}

QList<QByteArray> DeviceOnSimulator::CommandsFrom(const QByteArray &first)
{
    const QList<QByteArray> all = Commands();
    const qsizetype at = all.indexOf(first);
    return at < 0 ? QList<QByteArray>() : all.mid(at);
}

QList<int> DeviceOnSimulator::TakeEventCodes(TVItemList_GSMObject *others, QStringList *messages)
{
    TVItemList_GSMObject results;
    m_mailbox.TakeAllResults(results);
    QList<int> codes;
    while (results.GetCount() > 0) {
        std::unique_ptr<TVGSMObject> object = results.Remove(0);
        if (object->GetKind() == gokLogEvent) {
            const auto *event = static_cast<TVGSMServerLog *>(object.get());
            codes << event->GetCode();
            if (messages)
                *messages << event->GetMessage();
        } else if (others)
            others->Add(std::move(object));
    }
    return codes;
}
