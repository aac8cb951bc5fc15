/*
 * Converts between a connection string and the connection dialog's fields. FromString sorts the
 * parsed items into fields by key. Bare items, unknown keys and unusable ports go to others, in
 * their original order. ToString writes the fields for the chosen driver, then appends others,
 * quoting every value through QuoteValue. The Database value is held until all items are read,
 * because the driver decides whether it becomes sqliteFile or database.
 */
#include "desktop/dialogs/settings/connection_form.h"

#include <QStringList>

namespace {

// Matches the key against any of the names, ignoring case: "dbname" matches u"DbName", "UID"
// matches u"Uid".
bool IsKey(const QString &key, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names) {
        if (key.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

TVConnectionForm TVConnectionForm::FromString(const QString &text)
{
    TVConnectionForm form;
    QString database;
    for (const TVConnectionStringItem &item : TVConnectionString::Parse(text)) {
        // Only the key is trimmed; values are used exactly as parsed.
        const QString key = item.key.trimmed();
        if (item.bare) {
            form.others << item;
        } else if (IsKey(key, {u"Driver"})) {
            // Upper-casing makes "psql" and "PostgreSQL" count too; any other driver value, even
            // an unknown one, becomes SQLite.
            const QString driver = item.value.toUpper();
            form.driver = driver == u"QPSQL" || driver == u"POSTGRESQL" || driver == u"PSQL" ? TVDBDriver::PostgreSQL
                                                                                              : TVDBDriver::SQLite;
        } else if (IsKey(key, {u"Database", u"DbName"})) {
            // Held back because Driver may come later in the string: "Database=sms;Driver=QPSQL"
            // still puts "sms" into database.
            database = item.value;
        } else if (IsKey(key, {u"Host", u"Server"})) {
            form.host = item.value;
        } else if (IsKey(key, {u"Port"})) {
            bool ok = false;
            const int port = item.value.toInt(&ok);
            // "0", "-1" or "abc" is not taken as a port but kept among others, so ToString writes
            // it back unchanged after the main fields.
            if (ok && port > 0)
                form.port = port;
            else
                form.others << item;
        } else if (IsKey(key, {u"User", u"Uid", u"UserName"})) {
            form.user = item.value;
        } else if (TVConnectionString::IsSecretKey(key)) {
            form.password = item.value;
        } else {
            form.others << item;
        }
    }
    if (form.driver == TVDBDriver::SQLite)
        form.sqliteFile = database;
    else
        form.database = database;
    return form;
}

QString TVConnectionForm::QuoteValue(const QString &value)
{
    // "a;b" becomes "\"a;b\"", x"y becomes "\"x\"\"y\"", " a" keeps its blank inside quotes; "ab"
    // stays as it is.
    const bool quote = value.contains(u';') || value.contains(u'"') ||
                       (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!quote)
        return value;
    QString inner = value;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString TVConnectionForm::ToString() const
{
    QStringList parts;
    // Empty values are left out entirely, so an empty user or password writes no key at all.
    const auto add = [&parts](const QString &key, const QString &value) {
        if (!value.isEmpty())
            parts << key + u'=' + QuoteValue(value);
    };
    if (driver == TVDBDriver::SQLite) {
        // Gives "", which FromString reads back as SQLite in its default file; any kept key forces
        // the Driver=QSQLITE form instead.
        if (sqliteFile.isEmpty() && others.isEmpty())
            return QString();
        add(QStringLiteral("Driver"), QStringLiteral("QSQLITE"));
        add(QStringLiteral("Database"), sqliteFile);
    } else {
        add(QStringLiteral("Driver"), QStringLiteral("QPSQL"));
        add(QStringLiteral("Host"), host);
        // Port 0 means none given, so no Port key is written.
        add(QStringLiteral("Port"), port > 0 ? QString::number(port) : QString());
        add(QStringLiteral("Database"), database);
        add(QStringLiteral("User"), user);
        add(QStringLiteral("Password"), password);
    }
    for (const TVConnectionStringItem &item : others)
        parts << (item.bare ? item.key : item.key + u'=' + QuoteValue(item.value));
    return parts.join(u';');
}
