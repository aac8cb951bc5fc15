#pragma once

#include "desktop/data/folder_codes.h"
#include "store/db/db_statement.h"
#include "store/dbitemlist.h"

// The SELECT of a set of message folders: a UNION of an INBOX part, an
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

} // namespace TVFolderSQL
