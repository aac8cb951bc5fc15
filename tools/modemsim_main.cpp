// modemsim: a GSM modem on a pseudo-terminal for trying the gateway by hand.
//
//   modemsim [--pin] [--unregistered] [--silent] [--inject STORAGE:HEXPDU]...
//
// Prints the path of the slave side; point a device's port name at it.
// Runs until interrupted.

#include "tools/modemsimulator.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char **argv)
{
    ModemSimulator sim;
    QString error;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "modemsim: %s\n", qPrintable(error));
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--pin") == 0) {
            sim.WithModem([](SimulatedModem &m) { m.SetPinRequired(true); });
        } else if (std::strcmp(arg, "--unregistered") == 0) {
            sim.WithModem([](SimulatedModem &m) { m.SetRegistration(2); });
        } else if (std::strcmp(arg, "--silent") == 0) {
            sim.WithModem([](SimulatedModem &m) { m.SetSilent(true); });
        } else if (std::strcmp(arg, "--inject") == 0 && i + 1 < argc) {
            const QByteArray spec = argv[++i];
            const int colon = spec.indexOf(':');
            const QByteArray storage = colon > 0 ? spec.left(colon) : QByteArray("SM");
            const QByteArray pdu = colon > 0 ? spec.mid(colon + 1) : spec;
            sim.WithModem([&](SimulatedModem &m) { return m.StoreMessage(storage, pdu); });
        } else {
            std::fprintf(stderr, "usage: modemsim [--pin] [--unregistered] [--silent] [--inject STORAGE:HEXPDU]...\n");
            return 2;
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("%s\n", qPrintable(sim.SlavePath()));
    std::fflush(stdout);
    while (!g_stop && sim.IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sim.Stop();
    return 0;
}
