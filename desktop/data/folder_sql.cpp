/*
 * Builds the SQL that shows a set of message folders as one table. Each selected folder code adds
 * a part: INBOX rows, OUTBOXMASTER rows, or the recipient rows of the send-queue adapter. Every
 * part is reduced to the same twenty columns. Build and FolderViewStatement join the parts with
 * UNION ALL inside an outer select T1. Source keeps the parts apart in a TVViewSource, each with
 * two key columns and sort terms, with optional trigram-narrowed variants on SQLite and, when
 * names are not looked up inside the parts, expressions that fill them in over the merged rows T2.
 * Flavour holds the dialect differences. Lookups and OneRow make the correlated one-row subqueries
 * for an outbox message's recipient columns. Bound values travel with their text in TVBoundSQL,
 * appended in the same order as the text.
 */
#include "desktop/data/folder_sql.h"

#include "store/sendqueue_adapter.h"

#include <QStringList>

namespace {

// The twenty columns read from T1. The names match those each part gives its derived table TX.
const QString kOuterColumns = QStringLiteral(
    "T1.RECIPIENTCOUNT,T1.RECIPIENTDISPLAY_0,T1.RECIPIENTDISPLAY_1,T1.RECIPIENTDISPLAY_2,T1.PDU,T1.CONTACTGROUPNAME,"
    "T1.OUTBOXID,T1.SCHEDULEDSENT,T1.SCHEDULE, T1.DEVICECODE,T1.SMSDATE,T1.SMSID,T1.MOBILENUMBER,T1.CONTACTNAME,"
    "T1.SMSMESSAGE,T1.SMSSUBJECT,T1.SMSSTATUS,T1.IMSI,T1.SMSTYPE,T1.SMSTYPENAME");

// Each part reselects its derived table TX in this fixed order. UNION ALL pairs columns by
// position, so the inner selects may list their columns in any order while the parts still line
// up.
const QString kPartColumns = QStringLiteral(
    "TX.RECIPIENTCOUNT,TX.RECIPIENTDISPLAY_0,TX.RECIPIENTDISPLAY_1,TX.RECIPIENTDISPLAY_2,TX.PDU,TX.CONTACTGROUPNAME,"
    "TX.OUTBOXID,TX.SCHEDULEDSENT,TX.SCHEDULE, TX.DEVICECODE,TX.SMSDATE,TX.SMSID,TX.MOBILENUMBER,TX.CONTACTNAME,"
    "TX.SMSMESSAGE,TX.SMSSUBJECT,TX.SMSSTATUS,TX.IMSI,TX.SMSTYPE,TX.SMSTYPENAME");

// INBOX and OUTBOXMASTER parts carry no type name; only recipient parts fill SMSTYPENAME, through
// RecipientName.
const QString kNoName = QStringLiteral("NULL AS SMSTYPENAME");

// What differs between the databases in the texts below.
struct Flavour {
    QString concat;     // joins two texts
    QString noCount;    // RECIPIENTCOUNT of rows that have none
    QString noSchedule; // SCHEDULE of received rows
};

// Only Top gets "+" with a bare NULL and 0; every other dialect, None included, gets "||" and
// typed NULLs. Under Top, RECIPIENTDISPLAY_1 reads R.CONTACTNAME+' '+R.MOBILENUMBER.
Flavour FlavourOf(SQLDialect dialect)
{
    if (dialect == SQLDialect::Top)
        return {QStringLiteral("+"), QStringLiteral("NULL"), QStringLiteral("0")};
    return {QStringLiteral("||"), QStringLiteral("CAST(NULL AS INTEGER)"), QStringLiteral("CAST(NULL AS TIMESTAMP)")};
}

// One phonebook name per sender even when two contacts share the number:
// a scalar subquery that finds two rows makes the whole view fail.
const QString kSenderName =
    QStringLiteral("(SELECT MIN(CONTACTNAME) FROM PHONEBOOK WHERE PHONEBOOK.MOBILENUMBER=INBOX.ANUMBER)");

// Gives the first nineteen columns, RECIPIENTCOUNT through SMSTYPE, of INBOX rows; the caller
// appends SMSTYPENAME. searchForm picks INBOX.PDU over NULL. withName false leaves CONTACTNAME
// NULL so that Source can look the name up after the merge.
QString InboxColumns(bool searchForm, const Flavour &flavour, bool withName = true)
{
    return flavour.noCount +
           QStringLiteral(" AS RECIPIENTCOUNT, NULL AS RECIPIENTDISPLAY_0,NULL AS RECIPIENTDISPLAY_1,"
                          "NULL AS RECIPIENTDISPLAY_2,") +
           (searchForm ? QStringLiteral(" INBOX.PDU") : QStringLiteral("NULL AS PDU")) +
           QStringLiteral(",NULL AS CONTACTGROUPNAME,NULL AS OUTBOXID,0 AS SCHEDULEDSENT,") + flavour.noSchedule +
           QStringLiteral(" AS SCHEDULE,INBOX.DEVICECODE ,SMSCTIMESTAMP AS SMSDATE,INBOXID AS SMSID,ANUMBER AS "
                          "MOBILENUMBER, ") +
           (withName ? kSenderName : QStringLiteral("NULL")) +
           QStringLiteral(" AS CONTACTNAME,SMSMESSAGE,NULL AS SMSSUBJECT,SMSSTATUS, INBOX.IMSI,SMSTYPE");
}

// PDU through SMSTYPE for OUTBOXMASTER rows. The four columns before them come from
// RecipientPrefix or NoRecipientColumns. MOBILENUMBER and CONTACTNAME stay NULL here; the
// recipient lookups carry who a message goes to.
const QString kOutboxColumns = QStringLiteral(
    "NULL AS PDU,NULL AS CONTACTGROUPNAME,OUTBOXMASTER.OUTBOXID,OUTBOXMASTER.SCHEDULEDSENT,OUTBOXMASTER.SCHEDULE,"
    "OUTBOXMASTER.DEVICECODE, OUTBOXMASTER.CREATEDDATE AS SMSDATE, OUTBOXMASTER.OUTBOXID AS SMSID, NULL AS "
    "MOBILENUMBER, NULL AS CONTACTNAME, OUTBOXMASTER.SMSMESSAGE, OUTBOXMASTER.SUBJECT AS SMSSUBJECT,SMSSTATUS, NULL "
    "AS IMSI,SMSTYPE");

// Columns RECIPIENTCOUNT through IMSI over the derived table TR of the adapter's targets. The
// caller adds SMSTYPE as the recipient folder's code, plus its name. SMSID is the target's own
// OUTBOXRECIPIENTID, not the message id.
QString RecipientColumns(const Flavour &flavour)
{
    return flavour.noCount +
           QStringLiteral(
               " AS RECIPIENTCOUNT,NULL AS RECIPIENTDISPLAY_0,NULL AS RECIPIENTDISPLAY_1,NULL AS RECIPIENTDISPLAY_2,"
               "NULL AS PDU,TR.CONTACTGROUPNAME,TR.OUTBOXID,TR.SCHEDULEDSENT AS SCHEDULEDSENT,TR.SCHEDULE AS "
               "SCHEDULE,TR.DEVICECODE AS DEVICECODE,TR.CREATEDDATE AS SMSDATE,TR.OUTBOXRECIPIENTID AS SMSID,"
               "TR.MOBILENUMBER AS MOBILENUMBER,TR.CONTACTNAME AS CONTACTNAME,TR.SMSMESSAGE AS SMSMESSAGE,"
               "TR.SUBJECT AS SMSSUBJECT, TR.SMSSTATUS, NULL AS IMSI");
}

// One recipient column of an outbox message: "expression AS alias FROM ...".
struct RecipientLookup {
    QString expression;
    QString alias;
    QString from;
    // True for the COUNT(*) lookup, which already yields one row, so OneRow's aggregate fallback
    // leaves it unwrapped.
    bool counts;
};

// The lookups of the message whose id is messageId.
QList<RecipientLookup> Lookups(const Flavour &flavour, const QString &messageId = QStringLiteral("OUTBOXMASTER.OUTBOXID"))
{
    // messageId ties each subquery to the outer row: OUTBOXMASTER.OUTBOXID inside a part,
    // T2.OUTBOXID after the merge.
    const QString ofMessage = QStringLiteral("WHERE S.OUTBOXID=") + messageId;
    // Each RECIPIENTTYPE has its own column. Type 0 shows S.RECIPIENT as stored. Type 1 joins a
    // phonebook contact by CONTACTID and shows its name and number. Type 2 joins a contact group
    // by id. The count takes every recipient of the message.
    return {
        {QStringLiteral("S.RECIPIENT"), QStringLiteral("RECIPIENTDISPLAY_0"),
         QStringLiteral("FROM OUTBOXRECIPIENT S ") + ofMessage + QStringLiteral(" and S.RECIPIENTTYPE=0"), false},
        {QStringLiteral("R.CONTACTNAME") + flavour.concat + QStringLiteral("' '") + flavour.concat +
             QStringLiteral("R.MOBILENUMBER"),
         QStringLiteral("RECIPIENTDISPLAY_1"),
         QStringLiteral("FROM OUTBOXRECIPIENT S INNER JOIN PHONEBOOK R ON S.RECIPIENT=R.CONTACTID ") + ofMessage +
             QStringLiteral(" and S.RECIPIENTTYPE=1"),
         false},
        {QStringLiteral("R.CONTACTNAME"), QStringLiteral("RECIPIENTDISPLAY_2"),
         QStringLiteral("FROM OUTBOXRECIPIENT S INNER JOIN CONTACTGROUP R ON S.RECIPIENT=R.CONTACTGROUPID ") +
             ofMessage + QStringLiteral(" and S.RECIPIENTTYPE=2"),
         false},
        {QStringLiteral("COUNT(*)"), QStringLiteral("RECIPIENTCOUNT"), QStringLiteral("FROM OUTBOXRECIPIENT S ") + ofMessage,
         true},
    };
}

// The lookup as a subquery of at most one row.
QString OneRow(const RecipientLookup &lookup, SQLDialect dialect)
{
    // For RECIPIENTDISPLAY_0 under Limit this gives "SELECT S.RECIPIENT AS RECIPIENTDISPLAY_0 FROM
    // OUTBOXRECIPIENT S WHERE S.OUTBOXID=OUTBOXMASTER.OUTBOXID and S.RECIPIENTTYPE=0 LIMIT 1 ".
    const QString plain = lookup.expression + QStringLiteral(" AS ") + lookup.alias + u' ' + lookup.from;
    switch (dialect) {
    case SQLDialect::Top:
        return QStringLiteral("SELECT TOP 1 ") + plain;
    case SQLDialect::Limit:
        return QStringLiteral("SELECT ") + plain + QStringLiteral(" LIMIT 1 ");
    case SQLDialect::RowNum:
        // Appending with AND works because every lookup's FROM text ends in a WHERE condition.
        return QStringLiteral("SELECT ") + plain + QStringLiteral(" AND") + QStringLiteral(" ROWNUM<=1 ");
    case SQLDialect::None:
        break;
    }
    // No row-limiting clause: an aggregate gives one row as well.
    const QString expression = lookup.counts ? lookup.expression : QStringLiteral("MIN(") + lookup.expression + u')';
    return QStringLiteral("SELECT ") + expression + QStringLiteral(" AS ") + lookup.alias + u' ' + lookup.from;
}

// Four "(subquery) AS alias," items, each ending in a comma, so kOutboxColumns can follow
// directly.
QString RecipientPrefix(SQLDialect dialect, const Flavour &flavour)
{
    QString prefix;
    for (const RecipientLookup &lookup : Lookups(flavour))
        prefix += u'(' + OneRow(lookup, dialect) + QStringLiteral(") AS ") + lookup.alias + u',';
    return prefix;
}

// " SMSTYPE=a OR  SMSTYPE=b" for the codes of mask, in the order given.
QString FolderCondition(FolderMask mask, std::initializer_list<int> codes)
{
    QStringList terms;
    for (int code : codes) {
        // Codes absent from the mask add no term, so a mask without any of them gives an empty
        // text and the caller drops the part.
        if (TVFolderCodes::Has(mask, code))
            terms << QStringLiteral("  SMSTYPE=") + QString::number(code);
    }
    return terms.join(QStringLiteral(" OR "));
}

// The four listed codes get their own names; any other code, fcRecipientDeletedOutbox among them,
// gets the deleted-outbox name.
QString RecipientName(int code)
{
    switch (code) {
    case fcRecipientOutbox: return QStringLiteral("'Recipient Outbox' AS SMSTYPENAME");
    case fcRecipientArchive: return QStringLiteral("'Recipient Archive' AS SMSTYPENAME");
    case fcRecipientDraft: return QStringLiteral("'Recipient Draft' AS SMSTYPENAME");
    case fcRecipientTemplate: return QStringLiteral("'Recipient Template' AS SMSTYPENAME");
    default: return QStringLiteral("'Deleted Recipient Outbox' AS SMSTYPENAME");
    }
}

} // namespace

TVBoundSQL TVFolderSQL::Build(FolderMask mask, bool searchForm, SQLDialect dialect)
{
    const Flavour flavour = FlavourOf(dialect);
    TVBoundSQL unionText;
    // The first part gets a leading space and later ones " UNION ALL ". Values are appended in the
    // same order, so each ? meets its own value.
    const auto addPart = [&](const TVBoundSQL &part) {
        unionText.text += unionText.text.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" UNION ALL ");
        unionText.text += part.text;
        unionText.values += part.values;
    };

    const QString inbox = FolderCondition(mask, {fcBlockedSender, fcInbox, fcDeletedInbox, fcStatusReport,
                                                 fcDeletedStatusReport});
    // A single INBOX part covers every selected inbox code through the OR condition.
    if (!inbox.isEmpty())
        addPart({QStringLiteral("SELECT ") + kPartColumns + QStringLiteral(" FROM (SELECT ") +
                     InboxColumns(searchForm, flavour) + u',' + kNoName + QStringLiteral(" FROM INBOX WHERE ") + inbox +
                     QStringLiteral(")TX"),
                 {}});

    const QString outbox = FolderCondition(mask, {fcOutbox, fcArchive, fcTemplate, fcDraft, fcDeletedOutbox});
    // The outbox part's recipient subqueries correlate on OUTBOXMASTER.OUTBOXID of each row.
    if (!outbox.isEmpty())
        addPart({QStringLiteral("SELECT ") + kPartColumns + QStringLiteral(" FROM (SELECT ") +
                     RecipientPrefix(dialect, flavour) + kOutboxColumns + u',' + kNoName +
                     QStringLiteral(" FROM OUTBOXMASTER  WHERE ") + outbox + QStringLiteral(")TX"),
                 {}});

    // The recipient texts come from the send-queue adapter, as the message
    // window's log does: one row per delivery target, sent or not.
    const TVDBItemList_SMSOutboxRecipient recipients;
    // One part per selected recipient folder, each over the adapter's targets of the master folder
    // MasterOf gives, with those targets' bound values.
    for (int code : {fcRecipientOutbox, fcRecipientArchive, fcRecipientDraft, fcRecipientTemplate,
                     fcRecipientDeletedOutbox}) {
        if (!TVFolderCodes::Has(mask, code))
            continue;
        const TVBoundSQL targets = recipients.GetRecipientDisplaySQL(TVFolderCodes::MasterOf(code));
        addPart({QStringLiteral("SELECT ") + kPartColumns + QStringLiteral(" FROM (SELECT ") +
                     RecipientColumns(flavour) + u',' + QString::number(code) + QStringLiteral(" AS SMSTYPE") + u',' +
                     RecipientName(code) + QStringLiteral(" FROM (") + targets.text + QStringLiteral(")TR )TX"),
                 targets.values});
    }

    // No folder selected: an empty text and no values, not a bare outer select.
    if (unionText.text.isEmpty())
        return {};
    return {QStringLiteral("SELECT ") + kOuterColumns + QStringLiteral(" FROM (") + unionText.text +
                QStringLiteral(")T1 "),
            unionText.values};
}

QString TVFolderSQL::TieBreakColumns()
{
    return QStringLiteral("SMSID,MOBILENUMBER");
}

QString TVFolderSQL::NewestFirst()
{
    // Pairs with TieBreakColumns: the same SMSID and MOBILENUMBER follow the date, here qualified
    // by T1.
    return QStringLiteral("ORDER BY  T1.SMSDATE DESC,T1.SMSID,T1.MOBILENUMBER");
}

TVBoundSQL TVFolderSQL::FolderViewStatement(FolderMask mask, SQLDialect dialect)
{
    // Always the plain form: the view never fills the PDU column.
    const TVBoundSQL folders = Build(mask, false, dialect);
    if (folders.IsEmpty())
        return {};
    // Rows whose SMSID is NULL are left out of the view.
    return {u' ' + folders.text + QStringLiteral(" WHERE T1.SMSID IS NOT NULL ") + NewestFirst() + u' ', folders.values};
}

namespace {

// The same twenty names, in the order of kPartColumns. Source uses them as its column list and
// builds one final expression per name.
const QStringList kViewColumns = {
    QStringLiteral("RECIPIENTCOUNT"), QStringLiteral("RECIPIENTDISPLAY_0"), QStringLiteral("RECIPIENTDISPLAY_1"),
    QStringLiteral("RECIPIENTDISPLAY_2"), QStringLiteral("PDU"), QStringLiteral("CONTACTGROUPNAME"),
    QStringLiteral("OUTBOXID"), QStringLiteral("SCHEDULEDSENT"), QStringLiteral("SCHEDULE"),
    QStringLiteral("DEVICECODE"), QStringLiteral("SMSDATE"), QStringLiteral("SMSID"), QStringLiteral("MOBILENUMBER"),
    QStringLiteral("CONTACTNAME"), QStringLiteral("SMSMESSAGE"), QStringLiteral("SMSSUBJECT"),
    QStringLiteral("SMSSTATUS"), QStringLiteral("IMSI"), QStringLiteral("SMSTYPE"), QStringLiteral("SMSTYPENAME"),
};

// Two key columns follow the twenty on each part. The date key is the date exactly as stored. The
// row key separates rows that share date and SMSID: it is '' for INBOX and OUTBOXMASTER rows and
// the contact id for recipient rows.
const QString kDateKey = QStringLiteral("QV_DATEKEY");
const QString kRowKey = QStringLiteral("QV_ROWKEY");

// Folder codes whose rows come from INBOX, and from OUTBOXMASTER.
constexpr int kInboxCodes[] = {fcBlockedSender, fcInbox, fcDeletedInbox, fcStatusReport, fcDeletedStatusReport};
constexpr int kOutboxCodes[] = {fcOutbox, fcArchive, fcTemplate, fcDraft, fcDeletedOutbox};
// Each recipient code becomes a part of its own, over the adapter's targets.
constexpr int kRecipientCodes[] = {fcRecipientOutbox, fcRecipientArchive, fcRecipientDraft, fcRecipientTemplate,
                                   fcRecipientDeletedOutbox};

// The date of a row as its key column: exactly as stored. PostgreSQL's
// time stamps hold microseconds that a QDateTime drops; their text in the
// session's own style reads back to the same value.
QString DateKey(const QString &expression, TVDBDriver driver)
{
    // On other drivers the column is passed through as it is.
    if (driver == TVDBDriver::PostgreSQL)
        return QStringLiteral("CAST(") + expression + QStringLiteral(" AS TEXT) AS ") + kDateKey;
    return expression + QStringLiteral(" AS ") + kDateKey;
}

// A part's rows in the view's column order, then its keys.
QString WithKeys(const QString &inner)
{
    // The inner select must name QV_DATEKEY and QV_ROWKEY along with the twenty columns, since
    // they are read from TX by name.
    return QStringLiteral("SELECT ") + kPartColumns + QStringLiteral(",TX.") + kDateKey + QStringLiteral(",TX.") +
           kRowKey + QStringLiteral(" FROM (") + inner + QStringLiteral(")TX");
}

// The rows of table found through its trigram table: only the rowids whose
// text the match expression finds, each looked up in the table.
QString IndexedFrom(const QString &table)
{
    // For INBOX the search table is INBOX_SEARCH. The match text is bound to the ? rather than
    // pasted into the text.
    const QString search = table + QStringLiteral("_SEARCH");
    // CROSS JOIN keeps SQLite from walking the whole table instead.
    return QStringLiteral("(SELECT rowid AS QV_MATCH FROM %1 WHERE %1 MATCH ?) F CROSS JOIN %2 ON %2.rowid=F.QV_MATCH")
        .arg(search, table);
}

// The sender's name of a received row, found by name: a phonebook lookup
// per row, or a column of kNamesByNumber.
QString SenderNameAfterMerge(const QString &name)
{
    // Only received rows get the looked-up name. Any other row keeps the CONTACTNAME of its part:
    // the target's contact for recipient rows, NULL for outbox rows.
    QStringList codes;
    for (int code : kInboxCodes)
        codes << QString::number(code);
    return QStringLiteral("CASE WHEN T2.SMSTYPE IN (%1) THEN %2 ELSE T2.CONTACTNAME END").arg(codes.join(u','), name);
}

// The recipient columns of a message after the merge, for the rows of a
// page only: its id is T2.OUTBOXID.
QString RecipientAfterMerge(const RecipientLookup &lookup)
{
    // Only outbox rows, whose parts left these columns NULL, run the subquery. It uses the LIMIT 1
    // form, like the rest of Source's text. Other rows keep their part's value of the same alias.
    QStringList codes;
    for (int code : kOutboxCodes)
        codes << QString::number(code);
    return QStringLiteral("CASE WHEN T2.SMSTYPE IN (%1) THEN (%2) ELSE T2.%3 END")
        .arg(codes.join(u','), OneRow(lookup, SQLDialect::Limit), lookup.alias);
}

// The recipient columns of a message left for after the merge.
QString NoRecipientColumns(const Flavour &flavour)
{
    // Fills the slots of RecipientPrefix with NULLs. RECIPIENTCOUNT is typed, so the UNION still
    // agrees on its type.
    return flavour.noCount + QStringLiteral(" AS RECIPIENTCOUNT,NULL AS RECIPIENTDISPLAY_0,NULL AS RECIPIENTDISPLAY_1,"
                                            "NULL AS RECIPIENTDISPLAY_2,");
}

// One correlated subquery per row, for the rows of a page. MIN keeps one name when two contacts
// share a number.
const QString kNameLookup =
    QStringLiteral("(SELECT MIN(PHONEBOOK.CONTACTNAME) FROM PHONEBOOK WHERE PHONEBOOK.MOBILENUMBER=T2.MOBILENUMBER)");
// The same names for many rows: each number is looked up once, in one pass
// over the phonebook, instead of an index lookup per row.
const QString kNamesByNumber = QStringLiteral(
    "LEFT JOIN (SELECT MOBILENUMBER AS QV_NUMBER, MIN(CONTACTNAME) AS QV_NAME FROM PHONEBOOK GROUP BY MOBILENUMBER) QN "
    "ON QN.QV_NUMBER=T2.MOBILENUMBER");

// Only SMSID, SMSTYPE and the row key are marked not nullable. Only SMSDATE names a key column,
// kDateKey, the date as stored.
TVViewSortTerm Term(const QString &column, bool descending)
{
    // SMSID, SMSTYPE and the row key are never NULL in a part.
    const bool nullable = column != QLatin1String("SMSID") && column != QLatin1String("SMSTYPE") && column != kRowKey;
    return {column, descending, nullable, column == QLatin1String("SMSDATE") ? kDateKey : QString()};
}

} // namespace

bool TVFolderSQL::LooksUp(const QString &column)
{
    static const QStringList looked = {QStringLiteral("CONTACTNAME"), QStringLiteral("RECIPIENTCOUNT"),
                                       QStringLiteral("RECIPIENTDISPLAY_0"), QStringLiteral("RECIPIENTDISPLAY_1"),
                                       QStringLiteral("RECIPIENTDISPLAY_2")};
    // Compared in upper case, so "contactname" counts as well.
    return looked.contains(column.toUpper());
}

QList<TVViewSortTerm> TVFolderSQL::NewestFirstOrder()
{
    // Newest date first, then SMSID, SMSTYPE, number and row key ascending. The row key comes last
    // because a group's members share SMSID and number only through their contact.
    return {Term(QStringLiteral("SMSDATE"), true), Term(QStringLiteral("SMSID"), false),
            Term(QStringLiteral("SMSTYPE"), false), Term(QStringLiteral("MOBILENUMBER"), false), Term(kRowKey, false)};
}

// The caller's columns come first, upper-cased. A repeated column keeps its first direction. The
// default terms the caller did not name follow. [("smsid",true),("SMSID",false)] gives SMSID
// descending, then SMSDATE descending, SMSTYPE, MOBILENUMBER and QV_ROWKEY.
QList<TVViewSortTerm> TVFolderSQL::OrderBy(const QList<std::pair<QString, bool>> &columnsDescending)
{
    QList<TVViewSortTerm> order;
    QStringList taken;
    for (const auto &[column, descending] : columnsDescending) {
        const QString name = column.toUpper();
        if (taken.contains(name))
            continue;
        order << Term(name, descending);
        taken << name;
    }
    for (const TVViewSortTerm &term : NewestFirstOrder()) {
        if (!taken.contains(term.column))
            order << term;
    }
    return order;
}

TVViewSource TVFolderSQL::Source(FolderMask mask, const SourceOptions &options)
{
    // Source always writes the Limit flavour: || and typed NULLs, whatever the driver.
    const Flavour flavour = FlavourOf(SQLDialect::Limit);
    TVViewSource source;
    source.driver = options.driver;
    source.columns = kViewColumns;
    source.keyColumns = {kDateKey, kRowKey};
    source.order = NewestFirstOrder();
    // Trigram narrowing applies only on SQLite and only with a non-empty match text.
    const bool narrows = options.driver == TVDBDriver::SQLite && !options.trigramMatch.isEmpty();
    const auto part = [&](const QString &table, const QString &columns, const QString &where, const QString &date,
                          int code) {
        TVViewPart p;
        // Along the folder index, without the rows.
        p.extent = {QStringLiteral("SELECT %1 AS SMSDATE FROM %2 WHERE SMSTYPE=%3").arg(date, table).arg(code), {}};
        p.occupancy = p.extent;
        // A message's creation date is required; a received one may lack
        // its time stamp.
        if (table == QLatin1String("OUTBOXMASTER"))
            p.neverNull << QStringLiteral("SMSDATE");
        p.rows = {WithKeys(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table + where), {}};
        // A table outside indexedTables keeps only its plain rows. The indexed text binds the
        // match text as its one value. fewIndexed comes from fewMatchTables.
        if (narrows && options.indexedTables.contains(table)) {
            p.indexedRows = {WithKeys(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + IndexedFrom(table) +
                                      where),
                             {options.trigramMatch}};
            p.fewIndexed = options.fewMatchTables.contains(table);
        }
        source.parts << p;
    };

    // Nineteen columns, the absent type name, the date key and an empty row key. Without
    // namesInParts, CONTACTNAME stays NULL here and is filled after the merge.
    const QString inboxColumns = InboxColumns(options.searchForm, flavour, options.namesInParts) + u',' + kNoName +
                                 u',' + DateKey(QStringLiteral("SMSCTIMESTAMP"), options.driver) +
                                 QStringLiteral(",'' AS ") + kRowKey;
    // Unlike Build, each inbox code is a part of its own, filtered on a single SMSTYPE, with rows
    // lacking INBOXID left out.
    for (int code : kInboxCodes) {
        if (TVFolderCodes::Has(mask, code))
            part(QStringLiteral("INBOX"), inboxColumns, QStringLiteral(" WHERE SMSTYPE=%1 AND INBOXID IS NOT NULL").arg(code),
                 QStringLiteral("SMSCTIMESTAMP"), code);
    }
    // With namesInParts each row runs the recipient subqueries; otherwise NoRecipientColumns
    // leaves them for RecipientAfterMerge.
    const QString outboxColumns =
        (options.namesInParts ? RecipientPrefix(SQLDialect::Limit, flavour) : NoRecipientColumns(flavour)) +
        kOutboxColumns + u',' + kNoName + u',' + DateKey(QStringLiteral("OUTBOXMASTER.CREATEDDATE"), options.driver) +
        QStringLiteral(",'' AS ") + kRowKey;
    for (int code : kOutboxCodes) {
        if (TVFolderCodes::Has(mask, code))
            part(QStringLiteral("OUTBOXMASTER"), outboxColumns,
                 QStringLiteral(" WHERE SMSTYPE=%1 AND OUTBOXMASTER.OUTBOXID IS NOT NULL").arg(code),
                 QStringLiteral("CREATEDDATE"), code);
    }
    const TVDBItemList_SMSOutboxRecipient recipients;
    for (int code : kRecipientCodes) {
        if (!TVFolderCodes::Has(mask, code))
            continue;
        // The same targets Build uses, bound values included.
        const TVBoundSQL targets = recipients.GetRecipientDisplaySQL(TVFolderCodes::MasterOf(code));
        // A group's members share their recipient's id: the member's
        // contact tells them apart.
        const QString columns = RecipientColumns(flavour) + u',' + QString::number(code) + QStringLiteral(" AS SMSTYPE,") +
                                RecipientName(code) + u',' + DateKey(QStringLiteral("TR.CREATEDDATE"), options.driver) +
                                QStringLiteral(",COALESCE(TR.CONTACTID,'') AS ") + kRowKey;
        TVViewPart p;
        // The targets' bound values go with the text.
        p.rows = {WithKeys(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM (") + targets.text +
                           QStringLiteral(")TR WHERE TR.OUTBOXRECIPIENTID IS NOT NULL")),
                  targets.values};
        p.neverNull << QStringLiteral("SMSDATE"); // the message's creation date
        // Every target is one of a message in the folder the recipients'
        // folder belongs to.
        p.occupancy = {QStringLiteral("SELECT OUTBOXID FROM OUTBOXMASTER WHERE SMSTYPE=%1")
                           .arg(TVFolderCodes::MasterOf(code)),
                       {}};
        source.parts << p;
    }
    // Nothing selected gives an empty source, not one with no parts.
    if (source.parts.isEmpty())
        return {};

    // Each view column gets two expressions over the merged rows T2: page, for the rows of one
    // page, and many, for many rows at once. Most columns are T2.<column> in both. CONTACTNAME is
    // a per-row lookup in page and the kNamesByNumber join in many. The four recipient columns use
    // the same correlated subquery in both.
    if (!options.namesInParts) {
        // Correlated on T2.OUTBOXID, since after the merge the message id is a column of T2.
        const QList<RecipientLookup> lookups = Lookups(flavour, QStringLiteral("T2.OUTBOXID"));
        for (const QString &column : kViewColumns) {
            QString page = QStringLiteral("T2.") + column;
            QString many = page;
            if (column == QLatin1String("CONTACTNAME")) {
                page = SenderNameAfterMerge(kNameLookup);
                many = SenderNameAfterMerge(QStringLiteral("QN.QV_NAME"));
            }
            for (const RecipientLookup &lookup : lookups) {
                if (lookup.alias == column)
                    page = many = RecipientAfterMerge(lookup);
            }
            source.finalExpressions << page;
            source.manyRowsExpressions << many;
        }
        source.manyRowsJoins = kNamesByNumber;
    }
    return source;
}
