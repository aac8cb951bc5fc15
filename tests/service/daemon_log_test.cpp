#include "service/daemon/daemon_log.h"

#include "daemon_process.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using namespace daemontest;

Q_LOGGING_CATEGORY(lcTestSql, "qt.sql.qsqlite")
Q_LOGGING_CATEGORY(lcTestNetwork, "qt.network.socket")

// The log file after warn() ran while a daemon log captured Qt's messages.
QByteArray CapturedLog(const std::function<void()> &warn)
{
    EnsureCoreApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvo.log"));
    {
        TVDaemonLog log(QStringLiteral("PC Vantrel"));
        QString error;
        EXPECT_TRUE(log.SetFile(path, error)) << error.toStdString();
        log.CaptureQtMessages();
        warn();
    }
    return ReadFile(path);
}

TEST(DaemonLog, QtWarningsBecomeLogLinesOfTheirOwn)
{
    const QByteArray text = CapturedLog([] {
        qWarning("QSqlDatabasePrivate::removeDatabase: connection 'engine-1' is still in use,\nall queries will cease to work.");
        qCWarning(lcTestSql) << "Unable to fetch row";
        qCWarning(lcTestNetwork) << "socket gone";
    });
    qWarning("after the log object: not captured");
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 4) << text.toStdString();  // three lines and the empty rest
    EXPECT_TRUE(lines[0].endsWith(" ; KOR-2000 ; PC Vantrel ; TCP Service ; Unknown Database Error - Qt: "
                                  "QSqlDatabasePrivate::removeDatabase: connection 'engine-1' is still in use, | all "
                                  "queries will cease to work."))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("KOR-2000 ; PC Vantrel ; TCP Service ; Unknown Database Error - Qt: qt.sql.qsqlite: "
                                  "Unable to fetch row"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("KOR-1302 ; PC Vantrel ; TCP Service ; TCP Service Error Event - Qt: "
                                  "qt.network.socket: socket gone"))
        << lines[2].toStdString();
}

struct QtWarningCase {
    const char *name;
    const char *text;  // as qWarning gives it, without a category
    int code;          // the event it is logged under
};

void PrintTo(const QtWarningCase &c, std::ostream *os) { *os << c.name; }

class DaemonLogQtWarning : public ::testing::TestWithParam<QtWarningCase> {};

// The drivers' warnings that do not name their class are database events
// too; everything else is the daemon's own error event.
TEST_P(DaemonLogQtWarning, GoesUnderTheEventOfItsSource)
{
    const char *text = GetParam().text;
    const QByteArray line = CapturedLog([text] { qWarning("%s", text); }).trimmed();
    EXPECT_TRUE(line.contains(" ; KOR-" + QByteArray::number(GetParam().code) + " ; ")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QByteArray("Qt: ") + GetParam().text)) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DaemonLogQtWarning,
    ::testing::Values(
        QtWarningCase{"PostgreSqlStatementNotFreed", "Unable to free statement: server closed the connection unexpectedly",
                      2000},
        QtWarningCase{"PostgreSqlServerVersion",
                      "The server version of this PostgreSQL is unknown, falling back to the client version.", 2000},
        QtWarningCase{"SqliteNotification", "Not subscribed to 'outbox'.", 2000},
        QtWarningCase{"SqliteDriverClass", "QSQLiteDriver::open: cannot open", 2000},
        QtWarningCase{"QtSqlClass", "QSqlQuery::value: not positioned on a valid record", 2000},
        QtWarningCase{"SocketNotifier", "QSocketNotifier: Invalid socket 12 and type 'Read', disabling...", 1302},
        QtWarningCase{"ObjectConnection", "QObject::connect: Cannot queue arguments of type 'Foo'", 1302}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
