#pragma once

#include "core/messages/folder_codes.h"
#include "desktop/data/views/view_source.h"
#include "store/db/db_connection_string.h"
#include "store/db/db_statement.h"
#include "store/dbitemlist.h"

#include <utility>

// The SELECT of a set of message folders: a UNION ALL of an INBOX part, an
// OUTBOXMASTER part and one part per recipient folder (11 to 15), all
// reduced to the same twenty columns (RECIPIENTCOUNT, RECIPIENTDISPLAY_0..2,
// PDU, CONTACTGROUPNAME, OUTBOXID, SCHEDULEDSENT, SCHEDULE, DEVICECODE,
// SMSDATE, SMSID, MOBILENUMBER, CONTACTNAME, SMSMESSAGE, SMSSUBJECT,
// SMSSTATUS, IMSI, SMSTYPE, SMSTYPENAME), wrapped in an outer select T1.
//
// Every part's columns carry the same type on PostgreSQL too: a column that
// is NULL in one part and a number or time stamp in another is a typed NULL,
// since PostgreSQL reads an untyped NULL of a derived table as text and then
// refuses the UNION.
//
// The folder sets of the parts are disjoint, so their rows are simply put
// together (UNION ALL): nothing to sort out twice.
namespace TVFolderSQL {

// The text of the folders of mask; empty (no text, no values) when the mask
// selects no folder. searchForm fills the PDU column of INBOX rows. The
// dialect decides how the one-row subqueries of the outbox part are limited
// and how texts are joined (+ with TOP, || otherwise).
TVBoundSQL Build(FolderMask mask, bool searchForm, SQLDialect dialect);

// The folder view's statement: the text of Build with the outer condition
// and the newest rows first; empty when the mask selects no folder. SMSID
// and the number follow the date, so that the order is total (a group
// recipient's members share their SMSID) and the view can read it page by
// page. The phonebook name is no sort key: sorting by it would look it up
// for every row of the folder before the first page.
TVBoundSQL FolderViewStatement(FolderMask mask, SQLDialect dialect);

// The columns after the date by which rows of the same time stamp follow
// each other, for an ORDER BY over the view's columns.
QString TieBreakColumns();
// "ORDER BY" over T1: newest first, then the tie-break columns.
QString NewestFirst();

// How Source builds the parts of a view.
struct SourceOptions {
    bool searchForm = false;
    TVDBDriver driver = TVDBDriver::SQLite;
    // The condition or the order uses a column that is looked up
    // (LooksUp): each part then looks its rows' values up. Otherwise only
    // the rows of a page do, after the parts are merged.
    bool namesInParts = false;
    // SQLite: an FTS5 MATCH expression that every row meeting the
    // condition meets (TVSearchSMSParam::TrigramMatch), and the tables
    // whose trigram table is there; such tables' parts get indexed rows.
    QString trigramMatch;
    QStringList indexedTables;
    // With trigramMatch: the trigram tables find exactly the rows meeting
    // the text condition, and besides it the condition only keeps the rows
    // of these folders. The count parts of the indexed tables then count
    // through the index (see TVViewPart::indexedTotal); the caller sets the
    // source's indexedCondition.
    bool trigramExact = false;
    QList<int> conditionFolders;
    // The received folders make one part, and so do the sent ones (not
    // their recipients): PostgreSQL then reads a table's matches once,
    // through its trigram index or along its date, instead of once per
    // folder.
    bool partPerTable = false;
};

// The folders of mask as the model reads them page by page: one part per
// folder code (INBOX and OUTBOXMASTER rows of one code come newest first
// along their folder index), in the columns of Build plus the key columns
// QV_DATEKEY (the date exactly as stored, for positions) and QV_ROWKEY
// (which member of a group a recipient row is). Ordered newest first by
// NewestFirstOrder; counted a table at a time (the received folders, the
// sent ones, the recipients). Empty when the mask selects no folder. For
// dialect Limit only.
TVViewSource Source(FolderMask mask, const SourceOptions &options);

// The column's value is looked up in other tables (a sender's name, a
// message's recipients): costly for every row of a folder.
bool LooksUp(const QString &column);

// SMSDATE newest first (undated rows last), then SMSID, SMSTYPE,
// MOBILENUMBER and QV_ROWKEY: a total order of the view's rows.
QList<TVViewSortTerm> NewestFirstOrder();
// The order of a grid's sort columns (checked names of the view, each with
// its direction), completed by NewestFirstOrder into a total order.
QList<TVViewSortTerm> OrderBy(const QList<std::pair<QString, bool>> &columnsDescending);

} // namespace TVFolderSQL
