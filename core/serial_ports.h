#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Lists the serial ports of a Linux system. Reads sysfs and /dev only; the
// roots are parameters so tests can point the scanner at a fake tree.
class TVSerialPortScanner {
public:
    // Decides whether a legacy UART node really has hardware behind it.
    using ProbeFunction = std::function<bool(const QString &devicePath)>;

    TVSerialPortScanner();
    TVSerialPortScanner(QString sysClassTty, QString devDir, ProbeFunction probe);

    // Every /sys/class/tty entry backed by a device whose /dev node exists,
    // plus the targets of /dev/serial/by-id; each once, as a /dev path, in
    // natural order (ttyS2 before ttyS10). The 8250 driver registers ttyS0..
    // ttyS31 whether or not a UART is fitted, so those are kept only when the
    // probe finds one.
    QStringList ScanDevices() const;
    // The names udev gives those devices besides their kernel names: every
    // link in /dev/serial/by-id, /dev/serial/by-path and /dev itself (a rule
    // that makes /dev/gsm0 point at ttyUSB0) whose target is one of the
    // devices; each link once, in natural order.
    QStringList ScanDeviceLinks(const QStringList &devices) const;
    // What a user may choose from: ScanDevices, then ScanDeviceLinks of them.
    QStringList ScanPorts() const;
    // Fallback: every /dev node whose name is that of a serial driver
    // (ttyS, ttyUSB, ttyACM, ttyAMA, rfcomm ...), unprobed, natural order.
    QStringList ScanDeviceNodes() const;

    // TIOCGSERIAL on the node reports a UART type other than PORT_UNKNOWN.
    static bool ProbeLegacyUart(const QString &devicePath);

    // Orders names so that embedded numbers compare by value.
    static bool NaturalLess(const QString &a, const QString &b);

private:
    QString m_sysClassTty;
    QString m_devDir;
    ProbeFunction m_probe;
};
