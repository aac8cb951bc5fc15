/*
 * Opens a connection of its own named "fieldnames" with a ten-second connect limit, then lists the
 * query's columns through TVQueryFieldList's helper TVQueryColumns. The result holds either the
 * fields or the error text, from the open or from the listing.
 */
#include "desktop/dialogs/tasks/query_field_lookup.h"

#include "desktop/dialogs/sql/query_columns.h"
#include "store/db/db_connection.h"

#include <chrono>

TVQueryFieldList TVQueryFieldList::Look(const QString &connectionString, const QString &sql)
{
    TVQueryFieldList result;
    if (connectionString.trimmed().isEmpty())
        return result;
    TVDBConnection connection;
    TVDBTimeouts timeouts;
    timeouts.connect = std::chrono::seconds(10);
    if (!connection.Open(connectionString, QStringLiteral("fieldnames"), timeouts)) {
        result.error = connection.GetLastError().text;
        return result;
    }
    TVDBError error;
    result.listed = TVQueryColumns::List(connection.Database(), sql, result.fields, error);
    if (!result.listed)
        result.error = error.text;
    return result;
}
