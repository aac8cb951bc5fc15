/*
 * Tests TVSerialPortScanner against a fake tty class tree and /dev built under a temporary
 * directory, with a probe callback that tells the scanner whether an 8250 slot has a UART fitted.
 * SerialPortScanTest::SetUp builds the shared tree, and each test constructs its own scanner on
 * the two paths. The tests check the ordered device list, the udev links offered beside it, the
 * by-name fallback, empty results for missing trees, NaturalLess on its own, and that the TVUtil
 * port lists replace what their argument held.
 */
#include "core/serial_ports.h"
#include "core/util.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Builds a fake /sys/class/tty and /dev: tty entries with and without a
// device behind them, 8250 slots with and without a UART fitted.
class SerialPortScanTest : public ::testing::Test {
protected:
    // The tree lives under m_root, which QTemporaryDir deletes with the fixture; a failed ASSERT
    // ends SetUp and GoogleTest then skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir root(m_root.path());
        ASSERT_TRUE(root.mkpath("sys/class/tty"));
        ASSERT_TRUE(root.mkpath("sys/bus/drivers/serial8250"));
        ASSERT_TRUE(root.mkpath("sys/bus/drivers/ftdi_sio"));
        ASSERT_TRUE(root.mkpath("sys/bus/drivers/cdc_acm"));
        ASSERT_TRUE(root.mkpath("dev/serial/by-id"));
        m_sys = root.filePath("sys/class/tty");
        m_dev = root.filePath("dev");

        // Having ttyUSB10 beside ttyUSB2 separates natural order (2 before 10) from plain string
        // order (10 before 2) in the expected lists.
        AddTty("ttyUSB0", "ftdi_sio");
        AddTty("ttyUSB10", "ftdi_sio");
        AddTty("ttyUSB2", "ftdi_sio");
        AddTty("ttyACM0", "cdc_acm");
        AddTty("ttyS0", "serial8250"); // fitted
        AddTty("ttyS1", "serial8250"); // empty slot
        AddTty("tty0", nullptr);       // console: no device
        AddTty("ptmx", nullptr);
        AddTty("ttyUSB5", "ftdi_sio", false); // device gone from /dev
        ASSERT_TRUE(QFile::link(m_dev + "/ttyUSB0", m_dev + "/serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0"));
        // ttyXRUSB1 has a /dev node and a by-id link but no tty class entry, yet every expected
        // device list includes it; null and ttyprintk are /dev files that no expected list
        // includes.
        ASSERT_TRUE(QFile::link(m_dev + "/ttyXRUSB1", m_dev + "/serial/by-id/usb-Exar_XR21V1410-if00"));
        Touch(m_dev + "/ttyXRUSB1");
        Touch(m_dev + "/null");
        Touch(m_dev + "/ttyprintk");
    }

    // Adds a tty class entry. With a driver, the entry also gets device/driver, a symlink to that
    // driver's directory. Unless nodeInDev is false, it also gets a /dev file of the same name.
    void AddTty(const QString &name, const char *driver, bool nodeInDev = true)
    {
        QDir classDir(m_sys);
        ASSERT_TRUE(classDir.mkpath(name));
        if (driver) {
            ASSERT_TRUE(classDir.mkpath(name + "/device"));
            ASSERT_TRUE(QFile::link(m_root.path() + "/sys/bus/drivers/" + driver, m_sys + "/" + name + "/device/driver"));
        }
        if (nodeInDev)
            Touch(m_dev + "/" + name);
    }

    // Opening for writing creates an empty file, which is all a device node needs to be in this
    // tree.
    static void Touch(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Maps node names to full paths under m_dev in the given order, so expected lists compare
    // exactly with the scanner's paths.
    QStringList Devices(const QStringList &names) const
    {
        QStringList paths;
        for (const QString &name : names)
            paths << m_dev + "/" + name;
        return paths;
    }

    QTemporaryDir m_root;
    QString m_sys;
    QString m_dev;
};

TEST_F(SerialPortScanTest, ListsDeviceBackedPortsInNaturalOrder)
{
    QStringList probed;
    // The probe records each node it is asked about and reports a UART only in ttyS0, so ttyS1
    // must drop out of the device list.
    const TVSerialPortScanner scanner(m_sys, m_dev, [&](const QString &node) {
        probed << node;
        return node.endsWith("ttyS0");
    });
    // Expected order is ACM before S before USB before XRUSB, and 2 before 10. ttyUSB5 (no /dev
    // node), ttyS1 (probe says no), and tty0 and ptmx (no device) are left out.
    EXPECT_EQ(scanner.ScanDevices(),
              Devices({"ttyACM0", "ttyS0", "ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyXRUSB1"}));
    // The order of probing isn't checked, so the recorded list is sorted before comparing.
    probed.sort();
    EXPECT_EQ(probed, Devices({"ttyS0", "ttyS1"})); // only the 8250 slots are probed
}

// The names udev rules give modems are offered beside the kernel names:
// by-id and by-path links and links in /dev itself, each once, and only
// those that lead to a serial device found.
TEST_F(SerialPortScanTest, ListsTheUdevLinksToTheDevicesBesideThem)
{
    QDir dev(m_dev);
    ASSERT_TRUE(dev.mkpath("serial/by-path"));
    // Relative links resolve from their own directory, so gsm0 leads to /dev/ttyUSB0.
    ASSERT_TRUE(QFile::link("ttyUSB0", m_dev + "/gsm0"));
    ASSERT_TRUE(QFile::link("serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0", m_dev + "/modem")); // link to a link
    // Resolved from dev/serial/by-path, ../../ttyACM0 leads to dev/ttyACM0.
    ASSERT_TRUE(QFile::link("../../ttyACM0", m_dev + "/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0"));
    ASSERT_TRUE(QFile::link("ttyS1", m_dev + "/console-port")); // 8250 slot without a UART
    ASSERT_TRUE(QFile::link("null", m_dev + "/nothing"));       // no serial device
    ASSERT_TRUE(QFile::link("ttyUSB9", m_dev + "/gone"));       // dangling
    const TVSerialPortScanner scanner(m_sys, m_dev, [](const QString &node) { return node.endsWith("ttyS0"); });

    const QStringList devices =
        Devices({"ttyACM0", "ttyS0", "ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyXRUSB1"});
    // An ASSERT, because the link checks below pass this same list to ScanDeviceLinks and presume
    // the scanner agrees with it.
    ASSERT_EQ(scanner.ScanDevices(), devices);
    // Links come in order of their path under /dev. gsm0 and modem both lead to ttyUSB0 and each
    // appears once, while console-port, nothing and gone are left out.
    const QStringList links = Devices({"gsm0", "modem", "serial/by-id/usb-Exar_XR21V1410-if00",
                                       "serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0",
                                       "serial/by-path/pci-0000:00:14.0-usb-0:2:1.0"});
    EXPECT_EQ(scanner.ScanDeviceLinks(devices), links);
    // ScanPorts gives the devices first and the links after them.
    EXPECT_EQ(scanner.ScanPorts(), devices + links);
    // removeDuplicates returns how many entries it removed, so 0 means no path appears twice.
    EXPECT_EQ(scanner.ScanPorts().removeDuplicates(), 0);
}

TEST_F(SerialPortScanTest, FallbackListsNodesByName)
{
    // The probe refuses everything, yet the fallback still lists both ttyS slots, so it goes by
    // node name; it leaves out tty0, ptmx, null and ttyprintk.
    const TVSerialPortScanner scanner(m_sys, m_dev, [](const QString &) { return false; });
    EXPECT_EQ(scanner.ScanDeviceNodes(),
              Devices({"ttyACM0", "ttyS0", "ttyS1", "ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyXRUSB1"}));
}

TEST_F(SerialPortScanTest, MissingTreesGiveEmptyLists)
{
    // Neither path exists and the probe is null; both scans are expected to return empty lists.
    const TVSerialPortScanner scanner(m_root.filePath("none/sys"), m_root.filePath("none/dev"), nullptr);
    EXPECT_TRUE(scanner.ScanDevices().isEmpty());
    EXPECT_TRUE(scanner.ScanDeviceNodes().isEmpty());
}

TEST(SerialPortNames, NaturalOrder)
{
    // Digit runs compare as numbers, so 2 comes before 10.
    EXPECT_TRUE(TVSerialPortScanner::NaturalLess("ttyS2", "ttyS10"));
    EXPECT_FALSE(TVSerialPortScanner::NaturalLess("ttyS10", "ttyS2"));
    // The text before the digits decides first: ACM comes before S.
    EXPECT_TRUE(TVSerialPortScanner::NaturalLess("ttyACM9", "ttyS0"));
    // A name that is a prefix of another sorts first.
    EXPECT_TRUE(TVSerialPortScanner::NaturalLess("ttyS", "ttyS0"));
    // The order is strict: a name is not less than itself.
    EXPECT_FALSE(TVSerialPortScanner::NaturalLess("ttyS1", "ttyS1"));
}

TEST(SerialPortNames, SystemListsAreReplacedNotAppended)
{
    // This reads the real system, so only the removal of the stale entry and the /dev/ prefix of
    // each result are checked.
    QStringList ports{"stale"};
    TVUtil::GetSerialPorts(ports);
    EXPECT_FALSE(ports.contains("stale"));
    for (const QString &port : ports)
        EXPECT_TRUE(port.startsWith("/dev/")) << port.toStdString();
    QStringList fallback{"stale"};
    TVUtil::GetComNameArbiterPorts(fallback);
    EXPECT_FALSE(fallback.contains("stale"));
}

} // namespace
