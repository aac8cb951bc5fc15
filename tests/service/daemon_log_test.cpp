#include "service/daemon/daemon_log.h"

#include "daemon_process.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace daemontest;

Q_LOGGING_CATEGORY(lcTestSql, "qt.sql.qsqlite")
Q_LOGGING_CATEGORY(lcTestNetwork, "qt.network.socket")

TEST(DaemonLog, QtWarningsBecomeLogLinesOfTheirOwn)
{
    EnsureCoreApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvo.log"));
    {
        TVDaemonLog log(QStringLiteral("PC Vantrel"));
        QString error;
        ASSERT_TRUE(log.SetFile(path, error)) << error.toStdString();
        log.CaptureQtMessages();
        qWarning("QSqlDatabasePrivate::removeDatabase: connection 'engine-1' is still in use,\nall queries will cease to work.");
        qCWarning(lcTestSql) << "Unable to fetch row";
        qCWarning(lcTestNetwork) << "socket gone";
    }
    qWarning("after the log object: not captured");
    const QList<QByteArray> lines = ReadFile(path).split('\n');
    ASSERT_EQ(lines.size(), 4) << ReadFile(path).toStdString();  // three lines and the empty rest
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

} // namespace
