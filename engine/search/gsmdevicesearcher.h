#pragma once

#include "core/cause_log.h"
#include "core/event_codes.h"
#include "core/status/smsservicestatus.h"
#include "engine/supervision/gsmservicethread.h"
#include "engine/supervision/serverthread.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct GSMDeviceSearcherOptions {
    // One look at the probes, then this pause.
    std::chrono::milliseconds passPeriod{500};
    // For every probe's supervisor (and, through it, its device thread).
    GSMServiceThreadOptions probe;
    // Lists the serial ports of the system; unset means
    // TVGSMDeviceSearcher::ListSystemPorts. Tests hand in their own list so
    // that no real port of the machine is opened.
    std::function<QStringList()> systemPorts;
    // Hears, on the searcher's thread, that a pass broke off with an error
    // (KOR-411), once per cause, and once more when a pass goes through
    // again. Unset: the line goes to Qt's warnings (standard error).
    std::function<void(EventCode code, const QString &message)> report;
    // Runs at the start of every pass, on the searcher's thread; tests make
    // passes fail with it.
    std::function<void()> beforePass;
};

// Finds GSM modems: runs a probe on every serial port of the system (and on
// the extra names its creator adds), and collects the status of each probe
// whose modem answered the handshake. A probe is a device supervisor with
// default settings for its port; it is stopped as soon as it has found a
// modem or its port has failed once. The search is over when no probe is
// still trying.
//
// Created suspended: the creator calls Resume. It stops the searcher with
// Terminate and WaitFor, takes the found devices and deletes it. Ending the
// search stops every probe: all are told to stop first, so their modems
// close in parallel, then each is waited for and freed.
class TVGSMDeviceSearcher : public TVServerThread {
public:
    using Options = GSMDeviceSearcherOptions;

    // portsToLeaveOut: names not to probe (ports in use elsewhere).
    // extraPorts: names to probe besides the system's own, such as the ports
    // already configured for devices; pseudo-terminals and other lines the
    // system does not list as serial ports are reached only this way.
    explicit TVGSMDeviceSearcher(const QStringList &portsToLeaveOut, const QStringList &extraPorts = {},
                                 const Options &options = Options());
    ~TVGSMDeviceSearcher() override;

    // Starts the search.
    void Resume() { Start(); }

    // The ports that get a probe, in order.
    const QStringList &GetPorts() const { return m_ports; }

    // True until a pass finds no probe still trying; any thread.
    bool IsSearching() const { return m_searching.load(); }

    // Moves every status found so far, in order, to the end of list; the
    // next call hands out only what was found after this one.
    void GetFoundDevices(TVItemList_SMSServiceStatus &list);

    // The system's serial ports: the kernel's serial devices with the udev
    // links to them, and what Qt lists, each name once; when both are empty,
    // every /dev node named like a serial port.
    static QStringList ListSystemPorts();
    // The ports to probe: the system's, then the extra names not yet among
    // them, without those to leave out. A name without a directory stands
    // for the node in /dev, so "ttyUSB0" and "/dev/ttyUSB0" are one port;
    // a link is the device it points at, so /dev/gsm0 -> ttyUSB0 is that
    // port too (the first of its names listed is probed).
    static QStringList ChoosePorts(const QStringList &systemPorts, const QStringList &extraPorts,
                                   const QStringList &portsToLeaveOut);

protected:
    void Execute() override;

private:
    void StartProbes();
    void Pass();
    void StopProbes();

    Options m_options;
    QStringList m_ports;
    // Made, used and freed by the searcher thread only.
    std::vector<std::unique_ptr<TVGSMServiceThread>> m_probes;
    std::atomic<bool> m_searching{true};
    // Errors of passes; searcher thread only.
    TVCauseLog m_passFailures;
    // The caller may take the finds while the search runs.
    std::mutex m_foundLock;
    TVItemList_SMSServiceStatus m_found;
};
