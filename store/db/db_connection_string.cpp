/*
 * Converts between a connection string and TVDBConnectionParams in both directions.
 * ParseDBConnectionString walks the key/value items that TVConnectionString::Parse yields and maps
 * each accepted key, or one of its aliases, onto a field. It stops at the first bad item, with an
 * error text that never repeats a password value. FormatDBConnectionString writes the params back
 * as quoted items that the parser accepts. TVDBConnection uses it to hand its settings, time-outs
 * included, to another connection.
 */
#include "store/db/db_connection_string.h"

#include "core/settings/connectionstring.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>


namespace {

// Only a whole number of zero or more passes: "0" gives 0, while "-5", "1.5" or "abc" give
// nullopt, which each caller turns into an error.
std::optional<int> ParseSeconds(const QString &value)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    if (!ok || v < 0)
        return std::nullopt;
    return v;
}

} // namespace

QString TVDBConnectionParams::QtDriverName() const
{
    // Any driver other than PostgreSQL, which means SQLite, maps to QSQLITE.
    return driver == TVDBDriver::PostgreSQL ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

QString DefaultSQLiteDatabasePath()
{
    // An empty variable counts the same as an unset one.
    const QString fromEnv = qEnvironmentVariable("QUELVO_DB");
    return fromEnv.isEmpty() ? QStringLiteral("/var/lib/quelvo/quelvo.db") : fromEnv;
}

TVDBConnectionStringResult ParseDBConnectionString(const QString &text)
{
    TVDBConnectionStringResult result;
    TVDBConnectionParams params;
    // A blank or whitespace-only string needs no Driver key and gives SQLite at the default path.
    if (text.trimmed().isEmpty()) {
        params.database = DefaultSQLiteDatabasePath();
        result.params = params;
        return result;
    }

    bool driverSeen = false;
    bool afterSecret = false;
    for (const TVConnectionStringItem &kv : TVConnectionString::Parse(text)) {
        // std::exchange stores whether this item's key is a secret and returns the previous item's
        // flag. So followsSecret is true only for the item right after a password. For example, in
        // Password=a;b=c the item b=c follows the secret, so its unknown key is refused without
        // being named.
        const bool followsSecret = std::exchange(afterSecret, TVConnectionString::IsSecretKey(kv.key));
        if (kv.bare) {
            // Most likely the tail of a password that held an unquoted ';':
            // never echo it.
            result.error = QStringLiteral("a part without \"=\" (quote values that hold ';')");
            return result;
        }
        // Keys are lowercased before matching, so DATABASE and dbname both set database. A key
        // given twice keeps its last value.
        const QString key = kv.key.toLower();
        if (key == u"driver") {
            const QString d = kv.value.toUpper();
            if (d == u"QSQLITE" || d == u"SQLITE") {
                params.driver = TVDBDriver::SQLite;
            } else if (d == u"QPSQL" || d == u"POSTGRESQL" || d == u"PSQL") {
                params.driver = TVDBDriver::PostgreSQL;
            } else {
                result.error = QStringLiteral("unknown driver \"%1\" (use QSQLITE or QPSQL)").arg(kv.value);
                return result;
            }
            driverSeen = true;
        } else if (key == u"database" || key == u"dbname") {
            params.database = kv.value;
        } else if (key == u"host" || key == u"server") {
            params.host = kv.value;
        } else if (key == u"port") {
            // Only 1 to 65535 is accepted: "0", "70000" or "5432x" are refused. A port left unset
            // stays -1 and is not passed to the driver.
            bool ok = false;
            const int port = kv.value.toInt(&ok);
            if (!ok || port <= 0 || port > 65535) {
                result.error = QStringLiteral("invalid port \"%1\"").arg(kv.value);
                return result;
            }
            params.port = port;
        } else if (key == u"user" || key == u"uid" || key == u"username") {
            params.user = kv.value;
        } else if (TVConnectionString::IsSecretKey(kv.key)) {
            params.password = kv.value;
        } else if (key == u"schema") {
            // Goes into "SET search_path", so only a plain identifier passes.
            static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
            // The pattern allows a letter or underscore followed by up to 62 more word characters,
            // so 1 to 63 characters: "1abc" or "my-schema" are refused.
            if (!identifier.match(kv.value).hasMatch()) {
                result.error = QStringLiteral("invalid schema name \"%1\"").arg(kv.value);
                return result;
            }
            params.schema = kv.value;
        } else if (key == u"connecttimeout" || key == u"connect_timeout") {
            // A value given here overrides the time-out the caller passes to TVDBConnection::Open.
            params.connectTimeoutSeconds = ParseSeconds(kv.value);
            if (!params.connectTimeoutSeconds) {
                result.error = QStringLiteral("invalid ConnectTimeout \"%1\"").arg(kv.value);
                return result;
            }
        } else if (key == u"commandtimeout" || key == u"statement_timeout") {
            params.commandTimeoutSeconds = ParseSeconds(kv.value);
            if (!params.commandTimeoutSeconds) {
                result.error = QStringLiteral("invalid CommandTimeout \"%1\"").arg(kv.value);
                return result;
            }
        } else if (followsSecret) {
            // Most likely the rest of a password that held an unquoted ';'
            // and an '=': never echo it.
            result.error = QStringLiteral("an unknown key after the password (quote values that hold ';')");
            return result;
        } else {
            // Other unknown keys are named in the error, but their values are not.
            result.error = QStringLiteral("unknown key \"%1\"").arg(kv.key);
            return result;
        }
    }
    // Apart from the blank string, Driver is required, so a string holding only Database=x is
    // refused.
    if (!driverSeen) {
        result.error = QStringLiteral("no Driver given (use Driver=QSQLITE or Driver=QPSQL)");
        return result;
    }
    // SQLite falls back to the default file, while PostgreSQL has no default database.
    if (params.driver == TVDBDriver::SQLite && params.database.isEmpty())
        params.database = DefaultSQLiteDatabasePath();
    if (params.driver == TVDBDriver::PostgreSQL && params.database.isEmpty()) {
        result.error = QStringLiteral("no Database given for QPSQL");
        return result;
    }
    result.params = params;
    return result;
}

QString MaskDBConnectionString(const QString &text)
{
    return TVConnectionString::Masked(text);
}

// Keys are written in a fixed order, and empty fields and unset time-outs are left out. The port
// is written only when positive, so the default -1 never appears.
QString FormatDBConnectionString(const TVDBConnectionParams &params)
{
    // Quoted, a value may hold ';', '=', quotes and blanks at its ends.
    const auto item = [](const QString &key, const QString &value) {
        QString quoted = value;
        // Doubling quotes lets the parser read the value back unchanged: a"b becomes
        // Password="a""b".
        quoted.replace(u'"', QStringLiteral("\"\""));
        return key + QStringLiteral("=\"") + quoted + u'"';
    };
    // Driver is always written first, so even params without a database read back. SQLite then
    // gets the default path again.
    QStringList items{item(QStringLiteral("Driver"), params.QtDriverName())};
    if (!params.database.isEmpty())
        items << item(QStringLiteral("Database"), params.database);
    if (!params.host.isEmpty())
        items << item(QStringLiteral("Host"), params.host);
    if (params.port > 0)
        items << item(QStringLiteral("Port"), QString::number(params.port));
    if (!params.user.isEmpty())
        items << item(QStringLiteral("User"), params.user);
    if (!params.password.isEmpty())
        items << item(QStringLiteral("Password"), params.password);
    if (!params.schema.isEmpty())
        items << item(QStringLiteral("Schema"), params.schema);
    if (params.connectTimeoutSeconds)
        items << item(QStringLiteral("ConnectTimeout"), QString::number(*params.connectTimeoutSeconds));
    if (params.commandTimeoutSeconds)
        items << item(QStringLiteral("CommandTimeout"), QString::number(*params.commandTimeoutSeconds));
    return items.join(u';');
}
