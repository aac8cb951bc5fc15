/*
 * Tests that two instances sharing one socket name end up with only one listener. The first call
 * to IsSecondInstance starts listening and returns false. A later instance with the same name
 * returns true, sends its command line, and the first receives it through CommandLineReceived. A
 * socket file left behind with nobody listening must not stop a new instance from becoming the
 * first.
 */
#include "desktop/main/frame/single_instance.h"

#include "desktop/widget_test.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

class SingleInstanceTest : public WidgetTest {
protected:
    // The socket file sits in the fixture's fresh temporary directory, so every test gets its own
    // path and none meets another's listener.
    QString Name() const { return m_dir.filePath(QStringLiteral("corvane.sock")); }
    QTemporaryDir m_dir;
};

TEST_F(SingleInstanceTest, TheSecondInstanceHandsItsCommandLineToTheFirst)
{
    TVSingleInstance first(Name());
    ASSERT_FALSE(first.IsSecondInstance({QStringLiteral("corvane")}));
    EXPECT_TRUE(first.IsListening());
    QSignalSpy received(&first, &TVSingleInstance::CommandLineReceived);

    TVSingleInstance second(Name());
    EXPECT_TRUE(second.IsSecondInstance({QStringLiteral("corvane"), QStringLiteral("--minimised")}));
    EXPECT_FALSE(second.IsListening());

    // The command line reaches the first instance asynchronously, so the event loop is spun for up
    // to 60 s until exactly one signal has been recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 60000));
    EXPECT_EQ(received[0][0].toStringList(), (QStringList{QStringLiteral("corvane"), QStringLiteral("--minimised")}));
    EXPECT_TRUE(first.IsListening()) << "a second start changes nothing for the first";
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedInstanceIsTakenOver)
{
    // What a killed instance leaves: a socket file nobody listens on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = Name().toLocal8Bit();
    // Strictly less than the array size leaves room for the terminating zero; the zeroed address
    // supplies it, so memcpy copies only the path bytes.
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // Binding creates the socket file; closing without listen leaves a file that any connect
    // attempt finds dead.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(Name()));

    TVSingleInstance instance(Name());
    // An empty command line is enough, because only the takeover is under test.
    EXPECT_FALSE(instance.IsSecondInstance({}));
    EXPECT_TRUE(instance.IsListening());

    // After the takeover the new listener works: a further instance sees it and reports itself
    // second.
    TVSingleInstance second(Name());
    EXPECT_TRUE(second.IsSecondInstance({}));
}

TEST(SingleInstanceName, IsTheMarkerAndTheUser)
{
    const QString name = TVSingleInstance::DefaultServerName();
    EXPECT_TRUE(name.startsWith(QStringLiteral("QUELVO451-{38B62543-326A-40D7-8B1B-4B28B0B8D2E1}-")));
    // The name must be longer than the marker plus one separator character, so some per-user part
    // follows the marker.
    EXPECT_GT(name.size(), TVSingleInstance::Marker().size() + 1);
}

} // namespace
