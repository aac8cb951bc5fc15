// One engine per database: the claim taken on an engine's connection, on
// both databases.

#include "db_fixture.h"
#include "store/db/db_claim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>

#include <sys/xattr.h>
#include <unistd.h>

namespace {

class DatabaseClaim : public DatabaseTest {
protected:
    // A second connection to the same database, as a second engine has.
    void OpenSecond()
    {
        ASSERT_TRUE(m_second.Open(ConnectionString(), QStringLiteral("second")))
            << m_second.GetLastError().text.toStdString();
    }

    TVDBConnection m_second;
};

TEST_P(DatabaseClaim, SecondEngineIsRefusedWithTheHolderNamedUntilTheFirstLetsGo)
{
    OpenSecond();
    TVDBClaim first;
    TVDBClaim second;
    TVDBError error;
    ASSERT_TRUE(first.Take(Db(), QStringLiteral("quelvo25 pid 4242 on gw1"), error)) << error.text.toStdString();
    EXPECT_TRUE(first.IsHeld());

    EXPECT_FALSE(second.Take(m_second.Database(), QStringLiteral("quelvo25 pid 5353 on gw2"), error));
    EXPECT_FALSE(second.IsHeld());
    EXPECT_EQ(error.kind, TVDBErrorKind::Refused);
    EXPECT_TRUE(error.text.contains(QStringLiteral("in use by another engine"))) << error.text.toStdString();
    EXPECT_TRUE(error.text.contains(QStringLiteral("quelvo25 pid 4242 on gw1"))) << error.text.toStdString();

    // The first engine's connection closes: its claim goes with it.
    first.Release();
    Connection().Close();
    EXPECT_TRUE(second.Take(m_second.Database(), QStringLiteral("quelvo25 pid 5353 on gw2"), error))
        << error.text.toStdString();
}

// An engine restarted within the same process (new settings) takes the
// claim right after the old one gave it up: no waiting for the server to
// end the old session.
TEST_P(DatabaseClaim, ReleasedClaimIsFreeAtOnceAndCanBeTakenAgain)
{
    OpenSecond();
    TVDBClaim first;
    TVDBClaim second;
    TVDBError error;
    ASSERT_TRUE(first.Take(Db(), QStringLiteral("old engine"), error)) << error.text.toStdString();
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    // The old engine's connection is still open here.
    ASSERT_TRUE(second.Take(m_second.Database(), QStringLiteral("new engine"), error)) << error.text.toStdString();
    EXPECT_FALSE(first.Take(Db(), QStringLiteral("old engine"), error)) << "held by the new one now";
    second.Release();
    EXPECT_TRUE(first.Take(Db(), QStringLiteral("old engine"), error)) << error.text.toStdString();
}

TEST_P(DatabaseClaim, ClaimOfAVanishedSessionOrProcessDoesNotOutliveIt)
{
    OpenSecond();
    TVDBError error;
    TVDBClaim stale;
    ASSERT_TRUE(stale.Take(Db(), QStringLiteral("stale engine"), error)) << error.text.toStdString();
    if (IsPostgreSQL()) {
        // The server ends the stale engine's session (a restart, a cut
        // network): its lock ends with it, whatever the engine believes.
        // Named by its server process, not by its name, which the tests
        // running beside this one on the same server use too.
        const QVariant stalePid = Scalar(QStringLiteral("SELECT pg_backend_pid()"));
        ASSERT_TRUE(stalePid.isValid());
        QSqlQuery query(m_second.Database());
        TVDBError killError;
        ASSERT_TRUE(RunSQL(query, {QStringLiteral("SELECT pg_terminate_backend(?)"), {stalePid}}, killError))
            << killError.text.toStdString();
        ASSERT_TRUE(query.next());
        EXPECT_TRUE(query.value(0).toBool());
    } else {
        // A process that ends drops its lock; the stale file stays behind
        // and is no obstacle.
        stale.Release();
        EXPECT_TRUE(QFileInfo::exists(TVDBClaim::LockFilePath(Db().databaseName())));
    }
    // The server needs a moment to end the session it was told to end (on a
    // busy machine, some seconds).
    TVDBClaim next;
    bool taken = false;
    for (int attempt = 0; attempt < 600 && !taken; ++attempt) {
        taken = next.Take(m_second.Database(), QStringLiteral("next engine"), error);
        if (!taken)
            QThread::msleep(50);
    }
    EXPECT_TRUE(taken) << error.text.toStdString();
}

// The refused engine is told who holds the database in full: a daemon's
// description ends with its settings file, whose path may be long.
TEST_P(DatabaseClaim, RefusalNamesTheHolderWithItsWholeSettingsPath)
{
    OpenSecond();
    const QString deepFolder = QStringLiteral("/srv/gateways/site-with-a-long-name/") + QString(540, u'q');
    const QString owner = QStringLiteral("quelvo25 pid 4242 on gw1, settings %1/quelvo.conf").arg(deepFolder);
    // On PostgreSQL the name goes into a table that a schema made from an
    // older schema file lacks: the claim adds it.
    for (const bool olderSchema : {false, true}) {
        SCOPED_TRACE(olderSchema ? "older schema" : "today's schema");
        if (olderSchema && IsPostgreSQL())
            Exec(QStringLiteral("DROP TABLE ENGINECLAIM"));
        TVDBClaim first;
        TVDBClaim second;
        TVDBError error;
        ASSERT_TRUE(first.Take(Db(), owner, error)) << error.text.toStdString();
        EXPECT_FALSE(second.Take(m_second.Database(), QStringLiteral("quelvo25 pid 5353 on gw2"), error));
        EXPECT_EQ(error.kind, TVDBErrorKind::Refused);
        EXPECT_TRUE(error.text.contains(owner)) << error.text.toStdString();

        // The next holder's name replaces the first one's.
        first.Release();
        ASSERT_TRUE(second.Take(m_second.Database(), QStringLiteral("quelvo25 pid 5353 on gw2"), error))
            << error.text.toStdString();
        EXPECT_FALSE(first.Take(Db(), owner, error));
        EXPECT_TRUE(error.text.contains(QStringLiteral("quelvo25 pid 5353 on gw2"))) << error.text.toStdString();
        EXPECT_FALSE(error.text.contains(deepFolder)) << error.text.toStdString();
        second.Release();
    }
}

QUELVO_DATABASE_SUITE(DatabaseClaim);

// One engine per SQLite file, whichever name a second engine reaches it by:
// two names for one file would each get a journal of their own.
struct OtherName {
    const char *name;
    // Makes another name for the database file inside dir; returns it.
    std::function<QString(const QDir &dir, const QString &database)> make;
};

void PrintTo(const OtherName &c, std::ostream *os) { *os << c.name; }

class SQLiteClaimByFile : public ::testing::TestWithParam<OtherName> {
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        ASSERT_TRUE(m_dir.isValid());
        const QDir dir(m_dir.path());
        ASSERT_TRUE(dir.mkpath(QStringLiteral("data")) && dir.mkpath(QStringLiteral("elsewhere")));
        m_database = dir.filePath(QStringLiteral("data/quelvo.db"));
        QString error;
        ASSERT_TRUE(TVScratchDatabase::CreateSQLite(m_database, QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"),
                                                    error))
            << error.toStdString();
        m_otherName = GetParam().make(dir, m_database);
        ASSERT_FALSE(m_otherName.isEmpty());
        ASSERT_TRUE(m_first.Open(QStringLiteral("Driver=QSQLITE;Database=") + m_database, QStringLiteral("first")));
        ASSERT_TRUE(m_second.Open(QStringLiteral("Driver=QSQLITE;Database=") + m_otherName, QStringLiteral("second")));
    }

    // Whether this file system keeps the holder's note (an extended
    // attribute) on the file.
    bool KeepsNotes() const
    {
        const QByteArray path = QFile::encodeName(m_database);
        if (::setxattr(path.constData(), "user.quelvo.probe", "1", 1, 0) != 0)
            return false;
        ::removexattr(path.constData(), "user.quelvo.probe");
        return true;
    }

    QTemporaryDir m_dir;
    QString m_database;
    QString m_otherName;
    TVDBConnection m_first;
    TVDBConnection m_second;
};

TEST_P(SQLiteClaimByFile, SecondEngineIsRefusedUnderTheOtherNameUntilTheFirstLetsGo)
{
    const QString owner = QStringLiteral("quelvo25 pid 4242 on gw1, settings /etc/quelvo/quelvo.conf");
    TVDBClaim first;
    TVDBClaim second;
    TVDBError error;
    ASSERT_TRUE(first.Take(m_first.Database(), owner, error)) << error.text.toStdString();

    EXPECT_FALSE(second.Take(m_second.Database(), QStringLiteral("quelvo25 pid 5353 on gw1"), error));
    EXPECT_FALSE(second.IsHeld());
    EXPECT_EQ(error.kind, TVDBErrorKind::Refused);
    EXPECT_TRUE(error.text.contains(QStringLiteral("in use by another engine"))) << error.text.toStdString();
    // A hard link's own lock file is not the holder's: the holder is named
    // by its note on the file, where the file system keeps one.
    if (KeepsNotes())
        EXPECT_TRUE(error.text.contains(owner)) << error.text.toStdString();
    else
        EXPECT_TRUE(error.text.contains(QStringLiteral("under another name")) || error.text.contains(owner))
            << error.text.toStdString();

    first.Release();
    EXPECT_TRUE(second.Take(m_second.Database(), QStringLiteral("quelvo25 pid 5353 on gw1"), error))
        << error.text.toStdString();
    EXPECT_FALSE(first.Take(m_first.Database(), owner, error)) << "held under the other name now";
    second.Release();
    EXPECT_TRUE(first.Take(m_first.Database(), owner, error)) << error.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Names, SQLiteClaimByFile,
    ::testing::Values(
        OtherName{"the same path", [](const QDir &, const QString &database) { return database; }},
        OtherName{"a path through dot-dot",
                  [](const QDir &dir, const QString &) { return dir.path() + QStringLiteral("/elsewhere/../data/quelvo.db"); }},
        OtherName{"a symbolic link to the file",
                  [](const QDir &dir, const QString &database) {
                      const QString link = dir.filePath(QStringLiteral("elsewhere/link.db"));
                      return QFile::link(database, link) ? link : QString();
                  }},
        OtherName{"a symbolic link to its folder",
                  [](const QDir &dir, const QString &) {
                      const QString link = dir.filePath(QStringLiteral("linked"));
                      return QFile::link(dir.filePath(QStringLiteral("data")), link)
                          ? link + QStringLiteral("/quelvo.db")
                          : QString();
                  }},
        OtherName{"a hard link in another folder",
                  [](const QDir &dir, const QString &database) {
                      const QString link = dir.filePath(QStringLiteral("elsewhere/copy.db"));
                      return ::link(QFile::encodeName(database).constData(), QFile::encodeName(link).constData()) == 0
                          ? link
                          : QString();
                  }}),
    [](const ::testing::TestParamInfo<OtherName> &info) {
        std::string name;
        for (const char *c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

} // namespace
