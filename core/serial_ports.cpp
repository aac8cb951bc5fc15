/*
 * Lists Linux serial ports from sysfs and a /dev tree, whose roots and UART probe come from the
 * constructor. ScanDevices keeps the tty class entries that have a backing device and an existing
 * /dev node. It drops serial8250 entries unless the probe confirms them, and adds the targets of
 * the by-id links. ScanDeviceLinks maps the symlinks in /dev and its serial folders back to those
 * devices, and ScanPorts appends these links after the devices. ScanDeviceNodes matches node names
 * only and probes nothing. Each list is sorted with NaturalLess.
 */
#include "core/serial_ports.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Kernel drivers of serial lines as named in /dev: on-board UARTs (8250,
// ARM AMBA, i.MX, OMAP, Samsung, Qualcomm), USB adapters and modems (usb-
// serial, CDC ACM, Exar), USB gadget serial and Bluetooth RFCOMM.
const QRegularExpression &SerialNodeName()
{
    // Built once on first use; the anchors and the digit suffix reject names such as ttyS or
    // ttyUSB0x.
    static const QRegularExpression pattern(
        QStringLiteral("^(ttyS|ttyUSB|ttyACM|ttyAMA|ttymxc|ttyO|ttySAC|ttyHS|ttyMSM|ttyXRUSB|ttyGS|rfcomm)[0-9]+$"));
    return pattern;
}

QString DriverName(const QString &ttyEntry)
{
    // An entry whose driver link does not resolve gives an empty name, so it never counts as
    // serial8250 and is kept unprobed.
    const QFileInfo driver(ttyEntry + QStringLiteral("/device/driver"));
    const QString target = driver.canonicalFilePath();
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}

void SortNaturally(QStringList &names)
{
    std::sort(names.begin(), names.end(), &TVSerialPortScanner::NaturalLess);
}

} // namespace

// The real roots, with ProbeLegacyUart as the probe.
TVSerialPortScanner::TVSerialPortScanner()
    : TVSerialPortScanner(QStringLiteral("/sys/class/tty"), QStringLiteral("/dev"), &ProbeLegacyUart)
{
}

TVSerialPortScanner::TVSerialPortScanner(QString sysClassTty, QString devDir, ProbeFunction probe)
    : m_sysClassTty(std::move(sysClassTty)), m_devDir(std::move(devDir)), m_probe(std::move(probe))
{
}

QStringList TVSerialPortScanner::ScanDevices() const
{
    QStringList ports;
    const QDir classDir(m_sysClassTty);
    const QStringList entries = classDir.entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        const QString entry = classDir.filePath(name);
        // Virtual consoles and pseudo-terminals have no device behind them.
        if (!QFileInfo::exists(entry + QStringLiteral("/device")))
            continue;
        const QString node = QDir(m_devDir).filePath(name);
        if (!QFileInfo::exists(node))
            continue;
        // When no probe was given, every serial8250 port is dropped.
        if (DriverName(entry) == QLatin1String("serial8250") && !(m_probe && m_probe(node)))
            continue;
        ports << node;
    }

    // udev names USB adapters by serial number here; the targets are the
    // kernel nodes, normally found above already.
    const QDir byId(QDir(m_devDir).filePath(QStringLiteral("serial/by-id")));
    const QFileInfoList links = byId.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links) {
        // A dangling link has no canonical path and is skipped.
        const QString target = link.canonicalFilePath();
        if (target.isEmpty())
            continue;
        // The node is rebuilt under m_devDir from the target's file name, so the result stays in
        // the scanned tree; contains() keeps a port found in both loops from being listed twice.
        const QString node = QDir(m_devDir).filePath(QFileInfo(target).fileName());
        if (QFileInfo::exists(node) && !ports.contains(node))
            ports << node;
    }
    SortNaturally(ports);
    return ports;
}

QStringList TVSerialPortScanner::ScanDeviceLinks(const QStringList &devices) const
{
    QSet<QString> targets;
    for (const QString &device : devices) {
        // Devices are compared by their canonical path, so links that resolve through chains of
        // other links still match.
        const QString target = QFileInfo(device).canonicalFilePath();
        if (!target.isEmpty())
            targets.insert(target);
    }
    QStringList links;
    const QDir dev(m_devDir);
    // The empty folder name stands for the /dev root itself.
    for (const QString &folder : {QString(), QStringLiteral("serial/by-id"), QStringLiteral("serial/by-path")}) {
        const QDir dir(folder.isEmpty() ? dev : QDir(dev.filePath(folder)));
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            // Only symlinks count; device nodes in /dev are never reported as links.
            if (!entry.isSymLink())
                continue;
            const QString path = dir.filePath(entry.fileName());
            // The reported path is the link's own path, not its target.
            if (targets.contains(entry.canonicalFilePath()) && !links.contains(path))
                links << path;
        }
    }
    SortNaturally(links);
    return links;
}

QStringList TVSerialPortScanner::ScanPorts() const
{
    const QStringList devices = ScanDevices();
    // The links follow the devices and are not merged with them, so each half is sorted on its
    // own.
    return devices + ScanDeviceLinks(devices);
}

QStringList TVSerialPortScanner::ScanDeviceNodes() const
{
    QStringList ports;
    const QDir dev(m_devDir);
    const QStringList entries = dev.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        if (SerialNodeName().match(name).hasMatch())
            ports << dev.filePath(name);
    }
    SortNaturally(ports);
    return ports;
}

bool TVSerialPortScanner::ProbeLegacyUart(const QString &devicePath)
{
    // O_NONBLOCK keeps open from waiting on modem lines, and O_NOCTTY keeps the port from becoming
    // the controlling terminal.
    const int fd = ::open(QFile::encodeName(devicePath).constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info {};
    // A failed ioctl counts as no hardware, the same as PORT_UNKNOWN.
    const bool present = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return present;
}

bool TVSerialPortScanner::NaturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // Runs of digits compare by value, so ttyS2 comes before ttyS10.
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            const QString numberA = a.mid(i, endA - i);
            const QString numberB = b.mid(j, endB - j);
            const qulonglong valueA = numberA.toULongLong();
            const qulonglong valueB = numberB.toULongLong();
            if (valueA != valueB)
                return valueA < valueB;
            // For equal values the shorter run comes first: ttyS1 comes before ttyS01.
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            i = endA;
            j = endB;
            continue;
        }
        // Other characters compare by their UTF-16 value.
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j);
        ++i;
        ++j;
    }
    // When one name runs out, the one with less left comes first, so a prefix comes before a
    // longer name; equal names give false.
    return a.size() - i < b.size() - j;
}
