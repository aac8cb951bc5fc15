/*
 * Checks how port open failures are turned into log text, and how the facts behind that text are
 * gathered. A parameterised suite builds TVPortOpenFacts by hand from one baseline, runs
 * DescribePortOpenFailure on them, and checks the reason, the code, and that each expected piece
 * is in the message. Separate tests pin PortLockFileName's naming. They also run
 * InspectPortAfterFailedOpen on a missing device and on a real temporary file reached through a
 * symbolic link.
 */
#include "engine/modem/portopenfailure.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <ostream>

#include <sys/stat.h>

namespace {

// What an operator reads in the log for each way a port fails to open: the
// system's own words and what to do about it.
struct FailureCase {
    // Used by PrintTo and by the suite's name generator, so it must be a valid gtest test name:
    // letters, digits and underscores.
    const char *name;
    TVPortOpenFacts facts;
    TVPortOpenReason reason;
    // The code expected in the result, which need not be the facts' openError: the locked case
    // feeds EEXIST and expects EBUSY.
    int code;
    QStringList says;  // pieces the message must hold
};

// Makes gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

// Every case starts from the same port, user, group and pid, and the lambda changes only what that
// case is about. Fields not set here keep the struct's own defaults.
TVPortOpenFacts Facts(const std::function<void(TVPortOpenFacts &)> &change)
{
    TVPortOpenFacts facts;
    facts.port = QStringLiteral("/dev/ttyUSB0");
    facts.user = QStringLiteral("quelvo");
    facts.group = QStringLiteral("dialout");
    // LockedByThisGatewayItself uses this pid as the lock holder; that match is what makes the
    // message say "this gateway itself".
    facts.ownPid = 4242;
    change(facts);
    return facts;
}

class PortOpenFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PortOpenFailure, SaysWhatHappenedAndWhatToDo)
{
    // The message is checked piece by piece, so its wording may change around the pieces without
    // breaking the test.
    const FailureCase &c = GetParam();
    const TVPortOpenFailure failure = DescribePortOpenFailure(c.facts);
    EXPECT_EQ(failure.reason, c.reason);
    EXPECT_EQ(failure.code, c.code);
    for (const QString &piece : c.says)
        EXPECT_TRUE(failure.message.contains(piece)) << "missing \"" << piece.toStdString() << "\" in\n"
                                                     << failure.message.toStdString();
    // No case may fall through to text about the Windows API on this platform.
    EXPECT_FALSE(failure.message.contains(QStringLiteral("WIN API"))) << failure.message.toStdString();
}

// Cases that set only accessible = false still expect PermissionDenied with EACCES, so
// inaccessibility alone decides that reason, whatever openError holds.
INSTANTIATE_TEST_SUITE_P(
    Ports, PortOpenFailure,
    ::testing::Values(
        FailureCase{"MissingDevice", Facts([](auto &f) { f.pathError = ENOENT; f.openError = ENOENT; }),
                    TVPortOpenReason::Missing, ENOENT,
                    {"/dev/ttyUSB0: No such file or directory (error 2)", "plugged in", "PORTNAME"}},
        FailureCase{"PermissionDenied", Facts([](auto &f) { f.accessible = false; f.openError = EACCES; }),
                    TVPortOpenReason::PermissionDenied, EACCES,
                    {"/dev/ttyUSB0: Permission denied (error 13)", "The user quelvo may not use the port",
                     "sudo usermod -aG dialout quelvo"}},
        FailureCase{"PermissionDeniedOnAPortOfAnotherGroup",
                    Facts([](auto &f) { f.accessible = false; f.group = QStringLiteral("uucp"); }),
                    TVPortOpenReason::PermissionDenied, EACCES, {"add it to the group uucp", "-aG uucp quelvo"}},
        FailureCase{"PermissionDeniedOnARootOnlyPort", Facts([](auto &f) {
                        // Mode 0600 on root:root gives the group no rights, so the message must
                        // advise a udev rule, chgrp/chmod or running as root instead of joining a
                        // group.
                        f.accessible = false;
                        f.owner = QStringLiteral("root");
                        f.group = QStringLiteral("root");
                        f.mode = 0600;
                    }),
                    TVPortOpenReason::PermissionDenied, EACCES,
                    {"/dev/ttyUSB0: Permission denied (error 13). The port belongs to root:root, mode 0600, which "
                     "leaves no group that may use it, so joining a group cannot help the user quelvo",
                     "udev rule", "KERNEL==\"ttyUSB0\", GROUP=\"dialout\", MODE=\"0660\"",
                     "sudo chgrp dialout /dev/ttyUSB0 and sudo chmod g+rw /dev/ttyUSB0", "run the gateway as root"}},
        FailureCase{"PermissionDeniedOnAPortItsGroupMayNotUse", Facts([](auto &f) {
                        // The same 0600 mode, but with the baseline group dialout: joining dialout
                        // still gives nothing. The udev rule then matches deviceName ttyACM3, not
                        // the port path.
                        f.accessible = false;
                        f.owner = QStringLiteral("root");
                        f.mode = 0600;
                        f.deviceName = QStringLiteral("ttyACM3");
                    }),
                    TVPortOpenReason::PermissionDenied, EACCES,
                    {"The port belongs to root:dialout, mode 0600", "KERNEL==\"ttyACM3\"", "udev rule"}},
        FailureCase{"PermissionDeniedOnAPortItsGroupMayUse", Facts([](auto &f) {
                        // With 0660 the group may read and write, so joining dialout is the
                        // advice.
                        f.accessible = false;
                        f.owner = QStringLiteral("root");
                        f.mode = 0660;
                    }),
                    TVPortOpenReason::PermissionDenied, EACCES, {"sudo usermod -aG dialout quelvo"}},
        FailureCase{"LockedByAnotherProgram", Facts([](auto &f) {
                        f.openError = EEXIST;  // what Qt's lock file left in errno
                        f.openErrorText = QStringLiteral("Permission error while locking the device");
                        // Pid 1234 differs from ownPid 4242, so the holder is another program.
                        f.lockHolder = TVPortHolder{1234, QStringLiteral("minicom")};
                        f.lockFile = QStringLiteral("/run/lock/LCK..ttyUSB0");
                    }),
                    TVPortOpenReason::Locked, EBUSY,
                    {"/dev/ttyUSB0: locked by process 1234 (minicom)", "lock file /run/lock/LCK..ttyUSB0",
                     "Close that program"}},
        FailureCase{"LockedByThisGatewayItself", Facts([](auto &f) {
                        // No openError is set: a lock holder alone makes the reason Locked with
                        // EBUSY.
                        f.lockHolder = TVPortHolder{4242, QStringLiteral("quelvo25")};
                        f.lockFile = QStringLiteral("/run/lock/LCK..ttyUSB0");
                    }),
                    TVPortOpenReason::Locked, EBUSY,
                    {"locked by process 4242 (quelvo25), this gateway itself", "Another device of this gateway"}},
        FailureCase{"HeldOpenExclusively", Facts([](auto &f) {
                        f.openError = EBUSY;
                        // The holders of the open device are named in the message after the
                        // system's own error text.
                        f.openedBy = {TVPortHolder{77, QStringLiteral("ModemManager")}};
                    }),
                    TVPortOpenReason::Busy, EBUSY,
                    {"/dev/ttyUSB0: Device or resource busy (error 16), held by process 77 (ModemManager)"}},
        FailureCase{"AnyOtherSystemError", Facts([](auto &f) {
                        // Any errno outside the handled ones gives Other, and the code stays the
                        // errno itself (EIO is 5).
                        f.openError = EIO;
                        f.openErrorText = QStringLiteral("Input/output error");
                    }),
                    TVPortOpenReason::Other, EIO, {"/dev/ttyUSB0: Input/output error (error 5)"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The expected names show the rule: a leading /dev/ is dropped and every other slash becomes '_'.
// Outside /dev the leading slash is turned as well: "/tmp/q/modem" gives "LCK.._tmp_q_modem".
TEST(PortLockFileName, FollowsTheNameBelowDev)
{
    EXPECT_EQ(PortLockFileName(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("LCK..ttyUSB0"));
    EXPECT_EQ(PortLockFileName(QStringLiteral("/dev/pts/3")), QStringLiteral("LCK..pts_3"));
    EXPECT_EQ(PortLockFileName(QStringLiteral("/tmp/q/modem")), QStringLiteral("LCK.._tmp_q_modem"));
}

TEST(PortInspection, ABareNameIsTheDeviceBelowDev)
{
    // A name without a path is looked up below /dev. The name does not exist, so the real stat
    // gives pathError ENOENT.
    const TVPortOpenFacts facts = InspectPortAfterFailedOpen(QStringLiteral("quelvo-no-such-tty"), ENOENT, {});
    EXPECT_EQ(facts.port, QStringLiteral("/dev/quelvo-no-such-tty"));
    EXPECT_EQ(facts.pathError, ENOENT);
}

// What the advice rests on is read from the device file itself: its owner,
// group and mode, and the name a udev rule matches (a link's target).
TEST(PortInspection, ReadsTheOwnerGroupModeAndDeviceNameOfThePort)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("ttyQ7"));
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // 0604 gives the group no bits and others read only, a mode the test can only read back from
    // the file itself.
    ASSERT_EQ(::chmod(QFile::encodeName(device).constData(), 0604), 0);
    const QString link = dir.filePath(QStringLiteral("gsm0"));
    // The port is opened through the link gsm0, but the device name must be the target's name
    // ttyQ7, since that is what a udev rule matches.
    ASSERT_TRUE(QFile::link(device, link));

    const TVPortOpenFacts facts = InspectPortAfterFailedOpen(link, EACCES, {});
    ASSERT_TRUE(facts.mode.has_value());
    EXPECT_EQ(*facts.mode, 0604);
    EXPECT_EQ(facts.deviceName, QStringLiteral("ttyQ7"));
    // This process created the file, so its owner is the current user. The group varies by system,
    // so only its presence is checked.
    EXPECT_EQ(facts.owner, facts.user) << "made by this user";
    EXPECT_FALSE(facts.group.isEmpty());
}

} // namespace
