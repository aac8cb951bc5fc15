/*
 * Tests how the daemon log turns Qt's own warnings into log lines while it captures Qt messages.
 * CapturedLog makes a log over a file in a temporary folder, turns capture on, runs the given
 * warnings and reads the file only after the log object is gone. One test checks that a multi-line
 * warning stays one line and that a category keeps its name as a prefix. A parameterised test maps
 * single warning texts to event 2000 or 1302. A third checks that the PostgreSQL driver's
 * lost-session warnings leave no line, while events logged around them still do.
 */
#include "service/daemon/daemon_log.h"

#include "core/event_codes.h"
#include "daemon_process.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using namespace daemontest;

// Categories named like Qt's SQLite driver and socket categories, so qCWarning gives messages from
// those sources; the expected lines carry the category name after "Qt: ".
Q_LOGGING_CATEGORY(lcTestSql, "qt.sql.qsqlite")
Q_LOGGING_CATEGORY(lcTestNetwork, "qt.network.socket")

// The log file after warn() ran while a daemon log captured Qt's messages.
QByteArray CapturedLog(const std::function<void()> &warn)
{
    EnsureCoreApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvo.log"));
    {
        // The inner scope destroys the log before the file is read, and the test expects a warning
        // after this scope not to reach the file.
        TVDaemonLog log(QStringLiteral("PC Vantrel"));
        QString error;
        // EXPECT rather than ASSERT, because ASSERT_* cannot be used in a function that returns a
        // value; a failed SetFile is reported, and the empty array ReadFile then gives fails the
        // caller's checks.
        EXPECT_TRUE(log.SetFile(path, error)) << error.toStdString();
        log.CaptureQtMessages();
        warn();
    }
    return ReadFile(path);
}

TEST(DaemonLog, QtWarningsBecomeLogLinesOfTheirOwn)
{
    const QByteArray text = CapturedLog([] {
        // The embedded newline must not split the entry: the expected first line shows it joined
        // as " | ", so one warning stays one log line.
        qWarning("QSqlDatabasePrivate::removeDatabase: connection 'engine-1' is still in use,\nall queries will cease to work.");
        qCWarning(lcTestSql) << "Unable to fetch row";
        qCWarning(lcTestNetwork) << "socket gone";
    });
    // Emitted after CapturedLog returned, so the line count below fails if capture outlived the
    // log object.
    qWarning("after the log object: not captured");
    const QList<QByteArray> lines = text.split('\n');
    // Three lines end in three newlines, so split gives four parts with an empty last one; a
    // captured stray warning would make five.
    ASSERT_EQ(lines.size(), 4) << text.toStdString();  // three lines and the empty rest
    // endsWith leaves the line's leading fields unchecked; an uncategorised removeDatabase warning
    // is filed under KOR-2000, the database error event.
    EXPECT_TRUE(lines[0].endsWith(" ; KOR-2000 ; PC Vantrel ; TCP Service ; Unknown Database Error - Qt: "
                                  "QSqlDatabasePrivate::removeDatabase: connection 'engine-1' is still in use, | all "
                                  "queries will cease to work."))
        << lines[0].toStdString();
    // With a category, the text after "Qt: " starts with the category name and a colon; the qt.sql
    // category is also filed under 2000.
    EXPECT_TRUE(lines[1].endsWith("KOR-2000 ; PC Vantrel ; TCP Service ; Unknown Database Error - Qt: qt.sql.qsqlite: "
                                  "Unable to fetch row"))
        << lines[1].toStdString();
    // The socket category is not a database source, so it is filed under 1302 instead.
    EXPECT_TRUE(lines[2].contains("KOR-1302 ; PC Vantrel ; TCP Service ; TCP Service Error Event - Qt: "
                                  "qt.network.socket: socket gone"))
        << lines[2].toStdString();
}

// One row of the parameterised test: a name for the test suffix and for printing, the raw warning
// text, and the expected event number.
struct QtWarningCase {
    const char *name;
    const char *text;  // as qWarning gives it, without a category
    int code;          // the event it is logged under
};

// Makes gtest show a failing row by its name instead of dumping its fields.
void PrintTo(const QtWarningCase &c, std::ostream *os) { *os << c.name; }

class DaemonLogQtWarning : public ::testing::TestWithParam<QtWarningCase> {};

// The drivers' warnings that do not name their class are database events
// too; everything else is the daemon's own error event.
TEST_P(DaemonLogQtWarning, GoesUnderTheEventOfItsSource)
{
    const char *text = GetParam().text;
    // Passing the text through "%s" keeps any percent sign in it from being read as a format;
    // trimmed drops the final newline, leaving the single line.
    const QByteArray line = CapturedLog([text] { qWarning("%s", text); }).trimmed();
    // The number is matched between the " ; " separators, so for example 2000 cannot match inside
    // a longer code such as 20001.
    EXPECT_TRUE(line.contains(" ; KOR-" + QByteArray::number(GetParam().code) + " ; ")) << line.toStdString();
    // The text must arrive unchanged after "Qt: "; no row here has a category or a newline.
    EXPECT_TRUE(line.endsWith(QByteArray("Qt: ") + GetParam().text)) << line.toStdString();
}

// Six rows are database driver texts, with or without a Qt SQL class prefix, and expect 2000; the
// socket notifier and QObject rows expect 1302. Unlike the lost-session rows below, a
// free-statement failure caused by a server ERROR is still logged.
INSTANTIATE_TEST_SUITE_P(
    Texts, DaemonLogQtWarning,
    ::testing::Values(
        QtWarningCase{"PostgreSqlStatementNotFreed",
                      "Unable to free statement: ERROR:  prepared statement \"qpsqlpstmt_3\" does not exist", 2000},
        QtWarningCase{"PostgreSqlOtherWarningOnALostSession",
                      "QPSQLResult::reset: no connection to the server", 2000},
        QtWarningCase{"PostgreSqlServerVersion",
                      "The server version of this PostgreSQL is unknown, falling back to the client version.", 2000},
        QtWarningCase{"SqliteNotification", "Not subscribed to 'outbox'.", 2000},
        QtWarningCase{"SqliteDriverClass", "QSQLiteDriver::open: cannot open", 2000},
        QtWarningCase{"QtSqlClass", "QSqlQuery::value: not positioned on a valid record", 2000},
        QtWarningCase{"SocketNotifier", "QSocketNotifier: Invalid socket 12 and type 'Read', disabling...", 1302},
        QtWarningCase{"ObjectConnection", "QObject::connect: Cannot queue arguments of type 'Foo'", 1302}),
    [](const auto &info) { return std::string(info.param.name); });

// A driver warning text that must leave no trace in the log.
struct LostSessionCase {
    const char *name;
    const char *text;  // as PostgreSQL's driver warns it
};

void PrintTo(const LostSessionCase &c, std::ostream *os) { *os << c.name; }

class DaemonLogLostSessionWarning : public ::testing::TestWithParam<LostSessionCase> {};

// A session the server ended: the driver warns once for every statement it
// had kept and cannot free now, on whatever thread lets go of them. The work
// that used the session logs the loss itself; these are no line of their
// own, while the daemon's events around them are.
TEST_P(DaemonLogLostSessionWarning, IsNoLineOfItsOwn)
{
    EnsureCoreApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvo.log"));
    {
        TVDaemonLog log(QStringLiteral("PC Vantrel"));
        QString error;
        ASSERT_TRUE(log.SetFile(path, error)) << error.toStdString();
        log.CaptureQtMessages();
        // The events before and after the warnings are the only lines the file may hold, which
        // shows that only the driver warnings are dropped and the log keeps working.
        log.Event(kEventEngineDisconnectedDatabase, QStringLiteral("before"), false);
        const char *text = GetParam().text;
        // Four warnings stand for four kept statements freed after the session ended; if any were
        // logged, the newline count would go above two.
        for (int statement = 0; statement < 4; ++statement)
            qWarning("%s", text);
        log.Event(kEventEngineConnectedDatabase, QStringLiteral("after"), false);
    }
    const QByteArray text = ReadFile(path);
    // Each event writes one newline-ended line, so two events give exactly two newlines.
    EXPECT_EQ(text.count('\n'), 2) << text.toStdString();
    EXPECT_EQ(text.count("Unable to free statement"), 0) << text.toStdString();
    // Neither the warning text nor the database event code may appear, so a warning cannot hide
    // inside another line either.
    EXPECT_EQ(text.count("KOR-2000"), 0) << text.toStdString();
}

// The reasons after "Unable to free statement:" differ with how the session was lost; the first
// text ends in a newline and the second holds one with a tab, and each must be dropped all the
// same.
INSTANTIATE_TEST_SUITE_P(
    Texts, DaemonLogLostSessionWarning,
    ::testing::Values(LostSessionCase{"NoConnection", "Unable to free statement: no connection to the server\n"},
                      LostSessionCase{"ServerClosed", "Unable to free statement: server closed the connection "
                                                      "unexpectedly\n\tThis probably means the server terminated "
                                                      "abnormally"},
                      LostSessionCase{"Terminated", "Unable to free statement: FATAL:  terminating connection due to "
                                                    "administrator command"},
                      LostSessionCase{"SendFailed", "Unable to free statement: could not send data to server: "
                                                    "Broken pipe"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
