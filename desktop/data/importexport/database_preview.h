#pragma once

#include "desktop/data/importexport/source_preview.h"

#include <QString>

#include <optional>

// The preview of another database (TVSourcePreview: its tables as the
// sheets), read on a thread of its own through a connection that the
// reading opens there and closes before it returns: a slow server or a
// table of millions of rows never holds up the window.
namespace TVDatabasePreviews {

constexpr int kRecords = TVSourcePreview::kRecords;

// Connects with the connection string and, when table is empty, lists the
// user tables; otherwise reads the table's field names and at most
// maxRecords of its rows. opened says whether the connection opened, error
// why not or why the table could not be read.
TVSourcePreview Read(const QString &connectionString, const QString &table = QString(),
                     int maxRecords = kRecords);

// How many rows the table holds; nullopt when it cannot be counted.
std::optional<int> CountRecords(const QString &connectionString, const QString &table);

} // namespace TVDatabasePreviews
