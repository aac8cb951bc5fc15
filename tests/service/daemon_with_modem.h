#pragma once

// The daemon's journeys on the test database: a simulated modem as device
// SIM1, and the real daemon with settings that name the test database.

#include "service/daemon_process.h"
#include "tools/modemsimulator.h"

#include <gtest/gtest.h>

namespace daemontest {

template <class Base>
class DaemonWithModemOf : public Base {
protected:
    // Starts the modem, adds SIM1 on its line with the row id and writes the
    // daemon's settings; the daemon itself is left to start.
    void PrepareModemAndDaemon(const QString &rowId)
    {
        QString error;
        ASSERT_TRUE(m_modem.Start(&error)) << error.toStdString();
        this->AddDeviceRow({.code = QStringLiteral("SIM1"), .port = m_modem.SlavePath(), .rowId = rowId});
        m_daemon.SetConnectionString(this->ConnectionString());
        m_daemon.WriteSettings();
    }

    // Starts the daemon and waits until it takes clients.
    void StartDaemon()
    {
        ASSERT_TRUE(m_daemon.Start());
        ASSERT_TRUE(m_daemon.WaitListening()) << m_daemon.Stderr().toStdString();
    }

    ModemSimulator m_modem;
    DaemonProcess m_daemon;
};

} // namespace daemontest
