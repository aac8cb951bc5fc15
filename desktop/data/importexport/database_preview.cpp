/*
 * Builds a preview of a database table for the import dialogs. Each call opens a connection of its
 * own. With no table named, the preview lists the table names; otherwise it holds up to maxRecords
 * rows and tells whether the table has more. CountRecords gives a table's row count as an int.
 */
#include "desktop/data/importexport/database_preview.h"

#include "desktop/data/importexport/database_table.h"

#include "store/db/db_connection.h"

#include <limits>

namespace {

const QString kPurpose = QStringLiteral("import-preview");

} // namespace

namespace TVDatabasePreviews {

TVSourcePreview Read(const QString &connectionString, const QString &table, int maxRecords)
{
    TVSourcePreview preview;
    TVDBConnection connection;
    if (!connection.Open(connectionString, kPurpose)) {
        preview.error = connection.GetLastError().text;
        return preview;
    }
    preview.opened = true;
    if (table.isEmpty()) {
        preview.sheetNames = TVDatabaseTable::TableNames(connection.Database());
        return preview;
    }
    // One row past the preview tells that the table holds more.
    bool more = false;
    if (!TVDatabaseTable::ReadRecords(connection.Database(), table, PreviewSink(preview, maxRecords, more),
                                      preview.error, 0, qint64(maxRecords) + 1)) {
        // A failed read leaves no partial rows in the preview, only the error.
        preview.table = {};
        return preview;
    }
    preview.whole = !more;
    return preview;
}

std::optional<int> CountRecords(const QString &connectionString, const QString &table)
{
    TVDBConnection connection;
    if (!connection.Open(connectionString, kPurpose))
        return std::nullopt;
    QString error;
    const std::optional<qint64> count = TVDatabaseTable::CountRows(connection.Database(), table, error);
    // A failed count, or one larger than an int can hold, returns nullopt in both cases.
    if (!count || *count > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*count);
}

} // namespace TVDatabasePreviews
