#pragma once

#include "core/mailbox/devicestatus.h"
#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/serverlog.h"
#include "core/settings/smsservicesettings.h"
#include "engine/modem/gsmdevice.h"
#include "engine/modem/gsmdevicecontainer.h"
#include "tools/modemsimulator.h"

#include <gtest/gtest.h>

#include <QList>

#include <chrono>
#include <functional>
#include <memory>

class TVGSMCommand_SendSMSOutboxRecipient;

// A send request for device GSM1 to +358401234567 (long messages allowed,
// three tries).
std::unique_ptr<TVGSMCommand_SendSMSOutboxRecipient> SendCommand(const QString &text, int coding = 0);

// A TVGSMDevice on the slave side of a simulated modem: the real serial path
// over a pseudo-terminal, with short periods so a dialogue takes well under
// a second. The test body plays the device thread: Tick, then wait for data.
class DeviceOnSimulator : public ::testing::Test {
protected:
    using ms = std::chrono::milliseconds;

    void SetUp() override;
    void TearDown() override;

    // Makes the device (once) and opens its port.
    TVGSMDevice &Open();
    // Ticks until the predicate holds or the limit passes; true when it held.
    // The limit is a ceiling for a loaded sanitizer build, where a whole
    // dialogue plus a scaled PDU time-out (1.5 s) can take seconds; a
    // passing test goes on as soon as the predicate holds.
    bool RunUntil(const std::function<bool()> &done, ms limit = ms(30000));
    // Waits for the predicate without ticking the device, as a stalled
    // device thread would.
    static bool RunUntilWithoutTicks(const std::function<bool()> &done, ms limit = ms(30000));
    // Runs until the handshake is over (ready, or the port closed).
    bool Handshake();
    // Ticks for a while without a goal.
    void RunFor(ms period);

    QList<QByteArray> Commands();
    // Commands the modem received from the given one on (its first occurrence).
    QList<QByteArray> CommandsFrom(const QByteArray &first);
    // Takes the mailbox's results: every log event code, in order, and the
    // other objects into `others`; `messages` gets each event's message.
    QList<int> TakeEventCodes(TVItemList_GSMObject *others = nullptr, QStringList *messages = nullptr);

    ModemSimulator m_sim;
    TVSMSServiceSettings m_settings;
    TVGSMObjectContainer m_mailbox;
    TVGSMDeviceStatus m_status;
    TVGSMDevice::Timing m_timing;
    std::unique_ptr<TVGSMDevice> m_device;
    ms m_tick{10};
};
