#pragma once

// Simulated modems on pseudo-terminals for the picker and the device
// dialogs, reached through links named after them, and picker options that
// search only those links with the engine's shortened test periods.

#include "desktop/dialogs/devices/formcombobox.h"
#include "engine/fastsupervision.h"
#include "tools/modemsimulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class SimulatedModems {
public:
    SimulatedModems() { EXPECT_TRUE(m_dir.isValid()); }

    // A started modem and the link to its port.
    ModemSimulator &Add(const QString &name)
    {
        m_modems.push_back(std::make_unique<ModemSimulator>());
        ModemSimulator &sim = *m_modems.back();
        QString error;
        EXPECT_TRUE(sim.Start(&error)) << error.toStdString();
        EXPECT_TRUE(QFile::link(sim.SlavePath(), Port(name)));
        return sim;
    }
    QString Port(const QString &name) const { return m_dir.filePath(name); }

    // Probes that give a modem a second per command.
    static TVPortPickerOptions PickerOptions(const QStringList &ports)
    {
        TVPortPickerOptions options;
        options.tickPeriod = std::chrono::milliseconds(30);
        options.systemPorts = [ports] { return ports; };
        options.searcher.passPeriod = std::chrono::milliseconds(20);
        options.searcher.probe = FastSupervisorOptions();
        return options;
    }

    // Descriptors of this process open on the pseudo-terminal's slave side.
    static int OpenDescriptors(const ModemSimulator &sim)
    {
        int count = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files | QDir::Dirs)) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == sim.SlavePath())
                ++count;
        }
        return count;
    }

    static int Commands(ModemSimulator &sim, const QByteArray &command)
    {
        return sim.WithModem([&](SimulatedModem &m) { return int(m.ReceivedCommands().count(command)); });
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<ModemSimulator>> m_modems;
};
