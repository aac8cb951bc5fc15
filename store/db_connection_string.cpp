/*
 * Turns a semicolon-separated Key=Value connection string into connection parameters, and also
 * produces a copy of such a string with its password hidden. SplitPairs does the lexing (quoting,
 * separators) for both; ParseDBConnectionString then maps known keys case-insensitively onto
 * TVDBConnectionParams and checks ports, schema names and timeouts. Blank text selects the default
 * SQLite file, whose path an environment variable can override.
 */
#include "store/db_connection_string.h"

#include <QRegularExpression>

#include <utility>
#include <vector>

namespace {

struct KeyValue {
    QString key;   // as written
    QString value; // unquoted
};

// Splits "K=V;K=\"v;v\"" into pairs. Returns false on an unterminated quote
// or a pair without '='.
bool SplitPairs(const QString &text, std::vector<KeyValue> &pairs, QString &error)
{
    // Trace: `Driver=QPSQL; Password="a;""b"` gives the pairs (Driver, QPSQL) and (Password,
    // a;"b); the ';' inside the quotes does not split.
    int pos = 0;
    const int n = int(text.size());
    while (pos < n) {
        // Separators and blanks between pairs are skipped, so ";;", leading or trailing semicolons
        // and trailing blanks add no empty pair.
        while (pos < n && (text[pos] == u';' || text[pos].isSpace()))
            ++pos;
        if (pos >= n)
            break;
        const int eq = int(text.indexOf(u'=', pos));
        const int semi = int(text.indexOf(u';', pos));
        // A ';' before the next '=' means the current pair has none, e.g. "abc;Host=x" fails at
        // "abc".
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            error = QStringLiteral("expected Key=Value near \"%1\"").arg(text.mid(pos, 12));
            return false;
        }
        KeyValue kv;
        kv.key = text.mid(pos, eq - pos).trimmed();
        pos = eq + 1;
        // Only plain spaces are skipped here, so a value starting with a tab before its quote is
        // read as unquoted text.
        while (pos < n && text[pos] == u' ')
            ++pos;
        if (pos < n && text[pos] == u'"') {
            ++pos;
            bool closed = false;
            while (pos < n) {
                if (text[pos] == u'"') {
                    // Inside quotes a doubled quote stands for one literal quote and does not
                    // close the value.
                    if (pos + 1 < n && text[pos + 1] == u'"') {
                        kv.value += u'"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    closed = true;
                    break;
                }
                kv.value += text[pos++];
            }
            if (!closed) {
                error = QStringLiteral("unterminated quoted value of %1").arg(kv.key);
                return false;
            }
            // After the closing quote only whitespace may come before the next ';' or the end.
            while (pos < n && text[pos] != u';') {
                if (!text[pos].isSpace()) {
                    error = QStringLiteral("text after the quoted value of %1").arg(kv.key);
                    return false;
                }
                ++pos;
            }
        } else {
            // semi was searched from the pair's start, but the check above puts it after '=', so
            // it marks the end of this value; with no ';' the value runs to the end.
            const int end = semi < 0 ? n : semi;
            kv.value = text.mid(pos, end - pos).trimmed();
            pos = end;
        }
        pairs.push_back(std::move(kv));
    }
    return true;
}

bool IsPasswordKey(const QString &key)
{
    return key.compare(u"Password", Qt::CaseInsensitive) == 0 || key.compare(u"PWD", Qt::CaseInsensitive) == 0;
}

std::optional<int> ParseSeconds(const QString &value)
{
    bool ok = false;
    // toInt fails on empty or non-numeric text; 0 is accepted, negatives are not.
    const int v = value.toInt(&ok);
    if (!ok || v < 0)
        return std::nullopt;
    return v;
}

} // namespace

QString TVDBConnectionParams::QtDriverName() const
{
    // Every driver value other than PostgreSQL maps to the SQLite driver name.
    return driver == TVDBDriver::PostgreSQL ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

QString DefaultSQLiteDatabasePath()
{
    // An unset or empty variable falls back to the fixed path.
    const QString fromEnv = qEnvironmentVariable("QUELVO_DB");
    return fromEnv.isEmpty() ? QStringLiteral("/var/lib/quelvo/quelvo.db") : fromEnv;
}

TVDBConnectionStringResult ParseDBConnectionString(const QString &text)
{
    TVDBConnectionStringResult result;
    TVDBConnectionParams params;
    // Blank text needs no Driver key: the params keep their default driver and only take the
    // default SQLite path.
    if (text.trimmed().isEmpty()) {
        params.database = DefaultSQLiteDatabasePath();
        result.params = params;
        return result;
    }

    std::vector<KeyValue> pairs;
    // SplitPairs has written result.error; params stays unset, which marks the failure.
    if (!SplitPairs(text, pairs, result.error))
        return result;

    bool driverSeen = false;
    for (const KeyValue &kv : pairs) {
        // Keys match case-insensitively, and a repeated key simply overwrites the earlier value.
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
            bool ok = false;
            const int port = kv.value.toInt(&ok);
            // Only 1 to 65535 is accepted; "0", "70000" or "5432x" all fail.
            if (!ok || port <= 0 || port > 65535) {
                result.error = QStringLiteral("invalid port \"%1\"").arg(kv.value);
                return result;
            }
            params.port = port;
        } else if (key == u"user" || key == u"uid" || key == u"username") {
            params.user = kv.value;
        } else if (IsPasswordKey(kv.key)) {
            params.password = kv.value;
        } else if (key == u"schema") {
            // Goes into "SET search_path", so only a plain identifier passes.
            static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
            if (!identifier.match(kv.value).hasMatch()) {
                result.error = QStringLiteral("invalid schema name \"%1\"").arg(kv.value);
                return result;
            }
            params.schema = kv.value;
        } else if (key == u"connecttimeout" || key == u"connect_timeout") {
            // 0 passes as a valid timeout; only text that is not a non-negative integer leaves the
            // optional empty.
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
        } else {
            result.error = QStringLiteral("unknown key \"%1\"").arg(kv.key);
            return result;
        }
    }
    // A non-blank string must name its driver; there is no default here, unlike the blank case.
    if (!driverSeen) {
        result.error = QStringLiteral("no Driver given (use Driver=QSQLITE or Driver=QPSQL)");
        return result;
    }
    // SQLite can fall back to the default file, but PostgreSQL has no default database and fails.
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
    std::vector<KeyValue> pairs;
    QString error;
    // Text that does not split is hidden entirely, as no part of it can be told apart from a
    // password.
    if (!SplitPairs(text, pairs, error))
        return QStringLiteral("***");
    QStringList parts;
    for (const KeyValue &kv : pairs) {
        QString value = IsPasswordKey(kv.key) ? QStringLiteral("***") : kv.value;
        // Values that would break the pairs on a new split are quoted with quotes doubled, e.g.
        // a;"b becomes "a;""b".
        if (value.contains(u';') || value.contains(u'"') || value.contains(u'='))
            value = u'"' + QString(value).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        parts << kv.key + u'=' + value;
    }
    // Keys keep their spelling; blank and empty pairs of the input are dropped from the output.
    return parts.join(u';');
}
