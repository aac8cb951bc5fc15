#pragma once

#include "desktop/data/importexport/import_report.h"
#include "desktop/data/row_source.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

class TVProgressStatus;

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
    bool stopped = false; // a stop was asked for; the rows before it stay written
};

// Writes found messages into a table of another database, one INSERT with
// bound values per row; a row that fails is passed over and reported. The
// rows are written in transactions of a few hundred (each row a savepoint of
// its own, so a failing row leaves the others), which a database on a disk
// commits far faster than one row at a time.
namespace TVSmsDatabaseExport {

// A message date however the search gave it: a date-time, an ISO text or a
// day number; invalid when it is none of these.
QDateTime DateOf(const QVariant &value);
// How a date goes into a field of that type: a date-time field takes the
// date-time, a text field the text in the user's format (the time only
// below one day, the date only for a whole day), a floating-point field the
// day number; any other type gives an invalid QVariant (left unset).
QVariant DateValueFor(int metaTypeId, const QDateTime &date);

// Exports every row of rows (columns found by name, without regard to
// case). False, with error, when nothing could be exported at all (no link,
// no such table, a linked field the table does not have), and when reading
// the rows or committing broke off (result then says what was written
// before). With a status, it shows the rows written against total (when
// above 0) and stops between two rows when asked.
bool Export(TVRowSource &rows, const TVSmsExportLinks &links, const QSqlDatabase &db, const QString &table,
            TVSmsDatabaseExportResult &result, QString &error, TVProgressStatus *status = nullptr, int total = 0);

QString ReportText(const TVSmsDatabaseExportResult &result);

} // namespace TVSmsDatabaseExport
