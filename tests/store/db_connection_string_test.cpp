/*
 * Checks the parser, formatter and masker for the key=value database connection string. A table of
 * cases drives one loop that checks either a failed parse with a message or every parsed field. A
 * round trip then formats each parsed result and parses it again, comparing the two sets of
 * fields. Other tests cover the embedded SQLite default for blank input, the time-out and schema
 * keys, and that errors and masked text never show the password.
 */
#include "store/db/db_connection_string.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// One row per input string; when ok is false only the error message is checked, and the other
// fields of that row are not read.
struct ParseCase {
    const char *name;
    const char *text;
    // A port of -1 is what the passing rows without a Port key expect.
    bool ok;
    TVDBDriver driver;
    const char *database;
    const char *host;
    int port;
    const char *user;
    const char *password;
};

// The quoted password traces as follows: inside quotes, a semicolon or equals sign does not split,
// and a doubled quote stands for one quote, so "a;b""c=d" parses to a;b"c=d. Another row shows
// that lower-case keys, blanks around keys and values, a trailing semicolon, and uid and pwd for
// User and Password are accepted, while an unknown key such as Hots is refused.
const ParseCase kParseCases[] = {
    {"SQLiteFile", "Driver=QSQLITE;Database=/tmp/q.db", true, TVDBDriver::SQLite, "/tmp/q.db", "", -1, "", ""},
    {"PostgreSQLFull", "Driver=QPSQL;Host=db.local;Port=5433;Database=quelvo;User=gw;Password=s3cret", true,
     TVDBDriver::PostgreSQL, "quelvo", "db.local", 5433, "gw", "s3cret"},
    {"KeysIgnoreCaseAndBlanks", " driver = qpsql ; DATABASE=q ; uid=u ; pwd=p ;", true, TVDBDriver::PostgreSQL, "q", "",
     -1, "u", "p"},
    {"QuotedPasswordHoldsSemicolonAndQuote", "Driver=QPSQL;Database=q;Password=\"a;b\"\"c=d\"", true,
     TVDBDriver::PostgreSQL, "q", "", -1, "", "a;b\"c=d"},
    {"UnknownDriver", "Driver=ODBC;Database=q", false, TVDBDriver::SQLite, "", "", -1, "", ""},
    {"NoDriver", "Database=/tmp/q.db", false, TVDBDriver::SQLite, "", "", -1, "", ""},
    {"PostgreSQLWithoutDatabase", "Driver=QPSQL;Host=h", false, TVDBDriver::SQLite, "", "", -1, "", ""},
    {"BadPort", "Driver=QPSQL;Database=q;Port=99999", false, TVDBDriver::SQLite, "", "", -1, "", ""},
    {"UnknownKeyIsATypo", "Driver=QPSQL;Database=q;Hots=h", false, TVDBDriver::SQLite, "", "", -1, "", ""},
    {"SegmentWithoutEquals", "Driver=QPSQL;Database=q;oops", false, TVDBDriver::SQLite, "", "", -1, "", ""},
    {"SchemaMustBeAnIdentifier", "Driver=QPSQL;Database=q;Schema=a;b", false, TVDBDriver::SQLite, "", "", -1, "", ""},
};

TEST(DBConnectionString, ParsesTheKeyValueForm)
{
    for (const ParseCase &c : kParseCases) {
        SCOPED_TRACE(c.name);
        const TVDBConnectionStringResult r = ParseDBConnectionString(QString::fromUtf8(c.text));
        // On a mismatch the parser's own error text is printed, which tells why a case passed or
        // failed.
        ASSERT_EQ(r.params.has_value(), c.ok) << r.error.toStdString();
        if (!c.ok) {
            // A refused string must always carry a message for the user.
            EXPECT_FALSE(r.error.isEmpty());
            continue;
        }
        EXPECT_EQ(r.params->driver, c.driver);
        EXPECT_EQ(r.params->database, QString::fromUtf8(c.database));
        EXPECT_EQ(r.params->host, QString::fromUtf8(c.host));
        EXPECT_EQ(r.params->port, c.port);
        EXPECT_EQ(r.params->user, QString::fromUtf8(c.user));
        EXPECT_EQ(r.params->password, QString::fromUtf8(c.password));
    }
}

// Every string that parses is written back into one that parses to the same
// parameters, also with values that need quoting.
TEST(DBConnectionString, FormattedParamsReadBackTheSame)
{
    // Every passing table row is reused here, so a new passing case is round-tripped without
    // further work.
    QStringList texts;
    for (const ParseCase &c : kParseCases) {
        if (c.ok)
            texts << QString::fromUtf8(c.text);
    }
    // These values start and end with blanks, hold equals signs, quotes and semicolons, and use a
    // zero ConnectTimeout, so each one needs quoting when it is written back.
    texts << QStringLiteral("Driver=QPSQL;Database=\" my db \";User=\"a=b\";Password=\"\"\"x;y\"\"\";Schema=gw_1;"
                            "ConnectTimeout=0;CommandTimeout=45")
          << QStringLiteral("Driver=QSQLITE;Database=\"/tmp/a;b.db\"");
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const TVDBConnectionStringResult first = ParseDBConnectionString(text);
        ASSERT_TRUE(first.params.has_value()) << first.error.toStdString();
        // Parameters are compared rather than text, so the formatted string may spell keys or
        // quote values differently from the input.
        const QString formatted = FormatDBConnectionString(*first.params);
        const TVDBConnectionStringResult again = ParseDBConnectionString(formatted);
        ASSERT_TRUE(again.params.has_value()) << again.error.toStdString() << " in " << formatted.toStdString();
        EXPECT_EQ(again.params->driver, first.params->driver);
        EXPECT_EQ(again.params->database, first.params->database);
        EXPECT_EQ(again.params->host, first.params->host);
        EXPECT_EQ(again.params->port, first.params->port);
        EXPECT_EQ(again.params->user, first.params->user);
        EXPECT_EQ(again.params->password, first.params->password);
        EXPECT_EQ(again.params->schema, first.params->schema);
        EXPECT_EQ(again.params->connectTimeoutSeconds, first.params->connectTimeoutSeconds);
        EXPECT_EQ(again.params->commandTimeoutSeconds, first.params->commandTimeoutSeconds);
    }
}

TEST(DBConnectionString, EmptyMeansTheEmbeddedDefault)
{
    // The variable is set only around the one call and unset before any assertion, so a failed
    // check cannot leave it set for later tests.
    qputenv("QUELVO_DB", "/srv/gw/quelvo.db");
    // A string of blanks counts as empty.
    const TVDBConnectionStringResult r = ParseDBConnectionString(QStringLiteral("  "));
    qunsetenv("QUELVO_DB");
    ASSERT_TRUE(r.params.has_value());
    EXPECT_EQ(r.params->driver, TVDBDriver::SQLite);
    EXPECT_EQ(r.params->database, QStringLiteral("/srv/gw/quelvo.db"));
    // With the variable unset, the fixed default path is used.
    EXPECT_EQ(ParseDBConnectionString({}).params->database, QStringLiteral("/var/lib/quelvo/quelvo.db"));
}

TEST(DBConnectionString, TimeoutsAndSchema)
{
    const TVDBConnectionStringResult r = ParseDBConnectionString(
        QStringLiteral("Driver=QPSQL;Database=q;Schema=gw_1;ConnectTimeout=3;CommandTimeout=45"));
    ASSERT_TRUE(r.params.has_value()) << r.error.toStdString();
    EXPECT_EQ(r.params->schema, QStringLiteral("gw_1"));
    EXPECT_EQ(r.params->connectTimeoutSeconds, 3);
    EXPECT_EQ(r.params->commandTimeoutSeconds, 45);
    // A negative command time-out is refused; the empty optional tests false.
    EXPECT_FALSE(ParseDBConnectionString(QStringLiteral("Driver=QPSQL;Database=q;CommandTimeout=-1")).params);
}

TEST(DBConnectionString, ErrorsAndMaskingNeverShowThePassword)
{
    // The password is quoted and holds a semicolon, and the unknown key Hots makes the parse fail
    // after the password has been read.
    const QString text = QStringLiteral("Driver=QPSQL;Database=q;Password=\"hunter2;x\";Hots=h");
    const TVDBConnectionStringResult r = ParseDBConnectionString(text);
    ASSERT_FALSE(r.params.has_value());
    EXPECT_FALSE(r.error.contains(QStringLiteral("hunter2")));

    const QString masked = MaskDBConnectionString(text);
    EXPECT_FALSE(masked.contains(QStringLiteral("hunter2"))) << masked.toStdString();
    EXPECT_TRUE(masked.contains(QStringLiteral("Password=****")));
    EXPECT_TRUE(masked.contains(QStringLiteral("Database=q")));
    // The password here is unquoted, so its tail cd would form a segment of its own; masking must
    // still hide it.
    EXPECT_FALSE(MaskDBConnectionString(QStringLiteral("Driver=QPSQL;Password=ab;cd")).contains(QStringLiteral("cd")));
}

} // namespace
