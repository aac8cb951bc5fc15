#pragma once

#include "desktop/data/importexport/import_report.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

class QAbstractItemModel;

// Which field of the destination table each exported value goes to; an
// empty name leaves that value out.
struct TVSmsExportLinks {
    static constexpr int Count = 9;
    std::array<QString, Count> destination;

    // The found messages' fields, in link order: "MOBILENUMBER",
    // "SMSMESSAGE", "SMSDATE", "SMSSUBJECT", "CONTACTNAME",
    // "CONTACTGROUPNAME", "SMSTYPE", "DEVICECODE", "IMSI".
    static const QStringList &SourceFields();
    // The texts beside the lists: "MOBILENUMBER", "SMSMESSAGE", "DATE",
    // "SUBJECT", "CONTACTNAME", "GROUPNAME", "SMSTYPE", "DEVICECODE", "IMSI".
    static const QStringList &Captions();
    static constexpr int DateLink = 2;

    bool Any() const;
};

struct TVSmsDatabaseExportResult {
    int written = 0;
    TVImportSkips failed; // row: 1 for the first exported row
};

// Writes found messages into a table of another database, one INSERT with
// bound values per row; a row that fails is passed over and reported.
namespace TVSmsDatabaseExport {

// A message date however the search gave it: a date-time, an ISO text or a
// day number; invalid when it is none of these.
QDateTime DateOf(const QVariant &value);
// How a date goes into a field of that type: a date-time field takes the
// date-time, a text field the text in the user's format (the time only
// below one day, the date only for a whole day), a floating-point field the
// day number; any other type gives an invalid QVariant (left unset).
QVariant DateValueFor(int metaTypeId, const QDateTime &date);

// Exports every row of rows (columns found by their header names, without
// regard to case). False, with error, when nothing could be exported at all
// (no link, no such table, a linked field the table does not have).
bool Export(const QAbstractItemModel &rows, const TVSmsExportLinks &links, const QSqlDatabase &db,
            const QString &table, TVSmsDatabaseExportResult &result, QString &error);

QString ReportText(const TVSmsDatabaseExportResult &result);

} // namespace TVSmsDatabaseExport
