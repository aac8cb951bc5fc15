#include "desktop/data/views/folder_sql.h"

#include "store/db/search_index_schema.h"
#include "store/sendqueue_adapter.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kOuterColumns = QStringLiteral(
    "T1.RECIPIENTCOUNT,T1.RECIPIENTDISPLAY_0,T1.RECIPIENTDISPLAY_1,T1.RECIPIENTDISPLAY_2,T1.PDU,T1.CONTACTGROUPNAME,"
    "T1.OUTBOXID,T1.SCHEDULEDSENT,T1.SCHEDULE, T1.DEVICECODE,T1.SMSDATE,T1.SMSID,T1.MOBILENUMBER,T1.CONTACTNAME,"
    "T1.SMSMESSAGE,T1.SMSSUBJECT,T1.SMSSTATUS,T1.IMSI,T1.SMSTYPE,T1.SMSTYPENAME");

const QString kPartColumns = QStringLiteral(
    "TX.RECIPIENTCOUNT,TX.RECIPIENTDISPLAY_0,TX.RECIPIENTDISPLAY_1,TX.RECIPIENTDISPLAY_2,TX.PDU,TX.CONTACTGROUPNAME,"
    "TX.OUTBOXID,TX.SCHEDULEDSENT,TX.SCHEDULE, TX.DEVICECODE,TX.SMSDATE,TX.SMSID,TX.MOBILENUMBER,TX.CONTACTNAME,"
    "TX.SMSMESSAGE,TX.SMSSUBJECT,TX.SMSSTATUS,TX.IMSI,TX.SMSTYPE,TX.SMSTYPENAME");

const QString kNoName = QStringLiteral("NULL AS SMSTYPENAME");

// What differs between the databases in the texts below.
struct Flavour {
    QString concat;     // joins two texts
    QString noCount;    // RECIPIENTCOUNT of rows that have none
    QString noSchedule; // SCHEDULE of received rows
};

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

const QString kOutboxColumns = QStringLiteral(
    "NULL AS PDU,NULL AS CONTACTGROUPNAME,OUTBOXMASTER.OUTBOXID,OUTBOXMASTER.SCHEDULEDSENT,OUTBOXMASTER.SCHEDULE,"
    "OUTBOXMASTER.DEVICECODE, OUTBOXMASTER.CREATEDDATE AS SMSDATE, OUTBOXMASTER.OUTBOXID AS SMSID, NULL AS "
    "MOBILENUMBER, NULL AS CONTACTNAME, OUTBOXMASTER.SMSMESSAGE, OUTBOXMASTER.SUBJECT AS SMSSUBJECT,SMSSTATUS, NULL "
    "AS IMSI,SMSTYPE");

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
    bool counts;
};

// The lookups of the message whose id is messageId.
QList<RecipientLookup> Lookups(const Flavour &flavour, const QString &messageId = QStringLiteral("OUTBOXMASTER.OUTBOXID"))
{
    const QString ofMessage = QStringLiteral("WHERE S.OUTBOXID=") + messageId;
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
    const QString plain = lookup.expression + QStringLiteral(" AS ") + lookup.alias + u' ' + lookup.from;
    switch (dialect) {
    case SQLDialect::Top:
        return QStringLiteral("SELECT TOP 1 ") + plain;
    case SQLDialect::Limit:
        return QStringLiteral("SELECT ") + plain + QStringLiteral(" LIMIT 1 ");
    case SQLDialect::RowNum:
        return QStringLiteral("SELECT ") + plain + QStringLiteral(" AND") + QStringLiteral(" ROWNUM<=1 ");
    case SQLDialect::None:
        break;
    }
    // No row-limiting clause: an aggregate gives one row as well.
    const QString expression = lookup.counts ? lookup.expression : QStringLiteral("MIN(") + lookup.expression + u')';
    return QStringLiteral("SELECT ") + expression + QStringLiteral(" AS ") + lookup.alias + u' ' + lookup.from;
}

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
        if (TVFolderCodes::Has(mask, code))
            terms << QStringLiteral("  SMSTYPE=") + QString::number(code);
    }
    return terms.join(QStringLiteral(" OR "));
}

QString RecipientNameLiteral(int code)
{
    switch (code) {
    case fcRecipientOutbox: return QStringLiteral("'Recipient Outbox'");
    case fcRecipientArchive: return QStringLiteral("'Recipient Archive'");
    case fcRecipientDraft: return QStringLiteral("'Recipient Draft'");
    case fcRecipientTemplate: return QStringLiteral("'Recipient Template'");
    default: return QStringLiteral("'Deleted Recipient Outbox'");
    }
}

QString RecipientName(int code)
{
    return RecipientNameLiteral(code) + QStringLiteral(" AS SMSTYPENAME");
}

} // namespace

TVBoundSQL TVFolderSQL::Build(FolderMask mask, bool searchForm, SQLDialect dialect)
{
    const Flavour flavour = FlavourOf(dialect);
    TVBoundSQL unionText;
    const auto addPart = [&](const TVBoundSQL &part) {
        unionText.text += unionText.text.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" UNION ALL ");
        unionText.text += part.text;
        unionText.values += part.values;
    };

    const QString inbox = FolderCondition(mask, {fcBlockedSender, fcInbox, fcDeletedInbox, fcStatusReport,
                                                 fcDeletedStatusReport});
    if (!inbox.isEmpty())
        addPart({QStringLiteral("SELECT ") + kPartColumns + QStringLiteral(" FROM (SELECT ") +
                     InboxColumns(searchForm, flavour) + u',' + kNoName + QStringLiteral(" FROM INBOX WHERE ") + inbox +
                     QStringLiteral(")TX"),
                 {}});

    const QString outbox = FolderCondition(mask, {fcOutbox, fcArchive, fcTemplate, fcDraft, fcDeletedOutbox});
    if (!outbox.isEmpty())
        addPart({QStringLiteral("SELECT ") + kPartColumns + QStringLiteral(" FROM (SELECT ") +
                     RecipientPrefix(dialect, flavour) + kOutboxColumns + u',' + kNoName +
                     QStringLiteral(" FROM OUTBOXMASTER  WHERE ") + outbox + QStringLiteral(")TX"),
                 {}});

    // The recipient texts come from the send-queue adapter, as the message
    // window's log does: one row per delivery target, sent or not.
    const TVDBItemList_SMSOutboxRecipient recipients;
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
    return QStringLiteral("ORDER BY  T1.SMSDATE DESC,T1.SMSID,T1.MOBILENUMBER");
}

TVBoundSQL TVFolderSQL::FolderViewStatement(FolderMask mask, SQLDialect dialect)
{
    const TVBoundSQL folders = Build(mask, false, dialect);
    if (folders.IsEmpty())
        return {};
    return {u' ' + folders.text + QStringLiteral(" WHERE T1.SMSID IS NOT NULL ") + NewestFirst() + u' ', folders.values};
}

namespace {

const QStringList kViewColumns = {
    QStringLiteral("RECIPIENTCOUNT"), QStringLiteral("RECIPIENTDISPLAY_0"), QStringLiteral("RECIPIENTDISPLAY_1"),
    QStringLiteral("RECIPIENTDISPLAY_2"), QStringLiteral("PDU"), QStringLiteral("CONTACTGROUPNAME"),
    QStringLiteral("OUTBOXID"), QStringLiteral("SCHEDULEDSENT"), QStringLiteral("SCHEDULE"),
    QStringLiteral("DEVICECODE"), QStringLiteral("SMSDATE"), QStringLiteral("SMSID"), QStringLiteral("MOBILENUMBER"),
    QStringLiteral("CONTACTNAME"), QStringLiteral("SMSMESSAGE"), QStringLiteral("SMSSUBJECT"),
    QStringLiteral("SMSSTATUS"), QStringLiteral("IMSI"), QStringLiteral("SMSTYPE"), QStringLiteral("SMSTYPENAME"),
};

const QString kDateKey = QStringLiteral("QV_DATEKEY");
const QString kRowKey = QStringLiteral("QV_ROWKEY");

// Folder codes whose rows come from INBOX, and from OUTBOXMASTER.
constexpr int kInboxCodes[] = {fcBlockedSender, fcInbox, fcDeletedInbox, fcStatusReport, fcDeletedStatusReport};
constexpr int kOutboxCodes[] = {fcOutbox, fcArchive, fcTemplate, fcDraft, fcDeletedOutbox};
constexpr int kRecipientCodes[] = {fcRecipientOutbox, fcRecipientArchive, fcRecipientDraft, fcRecipientTemplate,
                                   fcRecipientDeletedOutbox};

// The date of a row as its key column: exactly as stored. PostgreSQL's
// time stamps hold microseconds that a QDateTime drops; their text in the
// session's own style reads back to the same value.
QString DateKey(const QString &expression, TVDBDriver driver)
{
    if (driver == TVDBDriver::PostgreSQL)
        return QStringLiteral("CAST(") + expression + QStringLiteral(" AS TEXT) AS ") + kDateKey;
    return expression + QStringLiteral(" AS ") + kDateKey;
}

// A part's rows in the view's column order, then its keys.
QString WithKeys(const QString &inner)
{
    return QStringLiteral("SELECT ") + kPartColumns + QStringLiteral(",TX.") + kDateKey + QStringLiteral(",TX.") +
           kRowKey + QStringLiteral(" FROM (") + inner + QStringLiteral(")TX");
}

// The rowids of table whose text its trigram table finds for the match
// expression.
QString MatchesOf(const QString &table)
{
    return QStringLiteral("SELECT rowid AS QV_MATCH FROM %1 WHERE %1 MATCH ?")
        .arg(TVSearchIndexSchema::SQLiteSearchTable(table));
}

// The rows of table found through its trigram table: only the rowids of
// matches (MatchesOf), each looked up in the table.
QString IndexedFrom(const QString &matches, const QString &table)
{
    // CROSS JOIN keeps SQLite from walking the whole table instead.
    return QStringLiteral("(%1) F CROSS JOIN %2 ON %2.rowid=F.QV_MATCH").arg(matches, table);
}

// The sender's name of a received row, found by name: a phonebook lookup
// per row, or a column of kNamesByNumber.
QString SenderNameAfterMerge(const QString &name)
{
    QStringList codes;
    for (int code : kInboxCodes)
        codes << QString::number(code);
    return QStringLiteral("CASE WHEN T2.SMSTYPE IN (%1) THEN %2 ELSE T2.CONTACTNAME END").arg(codes.join(u','), name);
}

// The recipient columns of a message after the merge, for the rows of a
// page only: its id is T2.OUTBOXID.
QString RecipientAfterMerge(const RecipientLookup &lookup)
{
    QStringList codes;
    for (int code : kOutboxCodes)
        codes << QString::number(code);
    return QStringLiteral("CASE WHEN T2.SMSTYPE IN (%1) THEN (%2) ELSE T2.%3 END")
        .arg(codes.join(u','), OneRow(lookup, SQLDialect::Limit), lookup.alias);
}

// The recipient columns of a message left for after the merge.
QString NoRecipientColumns(const Flavour &flavour)
{
    return flavour.noCount + QStringLiteral(" AS RECIPIENTCOUNT,NULL AS RECIPIENTDISPLAY_0,NULL AS RECIPIENTDISPLAY_1,"
                                            "NULL AS RECIPIENTDISPLAY_2,");
}

const QString kNameLookup =
    QStringLiteral("(SELECT MIN(PHONEBOOK.CONTACTNAME) FROM PHONEBOOK WHERE PHONEBOOK.MOBILENUMBER=T2.MOBILENUMBER)");
// The same names for many rows: each number is looked up once, in one pass
// over the phonebook, instead of an index lookup per row.
const QString kNamesByNumber = QStringLiteral(
    "LEFT JOIN (SELECT MOBILENUMBER AS QV_NUMBER, MIN(CONTACTNAME) AS QV_NAME FROM PHONEBOOK GROUP BY MOBILENUMBER) QN "
    "ON QN.QV_NUMBER=T2.MOBILENUMBER");

// The delivery targets of a recipient folder, one row each, as the
// recipient display query of the send queue gives them: a number, a contact
// found in the phonebook, each member of a group found in the phonebook.
// Written as one chain of joins from the message (not as that query's union
// of per-kind branches with their send-log rows), so that the database
// walks the folder's messages newest first and stops after a page. A
// target has at most one send-log row, which the view does not show.
const QString kTargetJoins = QStringLiteral(
    "INNER JOIN OUTBOXRECIPIENT R ON R.OUTBOXID=OUTBOXMASTER.OUTBOXID "
    "LEFT JOIN PHONEBOOK RP ON R.RECIPIENTTYPE=1 AND RP.CONTACTID=R.RECIPIENT "
    "LEFT JOIN CONTACTGROUP RG ON R.RECIPIENTTYPE=2 AND RG.CONTACTGROUPID=R.RECIPIENT "
    "LEFT JOIN CONTACTGROUPMEMBER GM ON GM.CONTACTGROUPID=RG.CONTACTGROUPID "
    "LEFT JOIN PHONEBOOK GP ON GP.CONTACTID=GM.CONTACTID");
const QString kTargetCondition = QStringLiteral(
    "R.OUTBOXRECIPIENTID IS NOT NULL AND (R.RECIPIENTTYPE=0 OR RP.CONTACTID IS NOT NULL OR GP.CONTACTID IS NOT NULL)");
// Which member of a group a target is (the number or contact itself for
// the other kinds).
const QString kTargetKey =
    QStringLiteral("COALESCE(CASE WHEN R.RECIPIENTTYPE=2 THEN GM.CONTACTID ELSE R.RECIPIENT END,'') AS QV_ROWKEY");

// The recipient part's columns (RecipientColumns) over the joins above.
QString TargetColumns(const Flavour &flavour)
{
    return flavour.noCount +
           QStringLiteral(
               " AS RECIPIENTCOUNT,NULL AS RECIPIENTDISPLAY_0,NULL AS RECIPIENTDISPLAY_1,NULL AS RECIPIENTDISPLAY_2,"
               "NULL AS PDU,RG.CONTACTNAME AS CONTACTGROUPNAME,OUTBOXMASTER.OUTBOXID AS OUTBOXID,"
               "OUTBOXMASTER.SCHEDULEDSENT AS SCHEDULEDSENT,OUTBOXMASTER.SCHEDULE AS SCHEDULE,"
               "OUTBOXMASTER.DEVICECODE AS DEVICECODE,OUTBOXMASTER.CREATEDDATE AS SMSDATE,R.OUTBOXRECIPIENTID AS SMSID,"
               "CASE R.RECIPIENTTYPE WHEN 0 THEN R.RECIPIENT WHEN 1 THEN RP.MOBILENUMBER ELSE GP.MOBILENUMBER END "
               "AS MOBILENUMBER,"
               "CASE R.RECIPIENTTYPE WHEN 1 THEN RP.CONTACTNAME WHEN 2 THEN GP.CONTACTNAME END AS CONTACTNAME,"
               "OUTBOXMASTER.SMSMESSAGE AS SMSMESSAGE,OUTBOXMASTER.SUBJECT AS SMSSUBJECT,"
               "OUTBOXMASTER.SMSSTATUS AS SMSSTATUS, NULL AS IMSI");
}

// The conditions of a table's rows not in the folders of codes, or without
// a key, each read apart along an index: a range of the folder index
// before, between and after the folders, and the folders' keyless rows
// found by their key's index (the unary plus keeps the folder index out).
QStringList OutsideFolders(QList<int> codes, const QString &key)
{
    std::sort(codes.begin(), codes.end());
    QStringList ranges{QStringLiteral("SMSTYPE IS NULL"), QStringLiteral("SMSTYPE < %1").arg(codes.first())};
    QStringList numbers{QString::number(codes.first())};
    for (qsizetype i = 1; i < codes.size(); ++i) {
        ranges << QStringLiteral("SMSTYPE > %1 AND SMSTYPE < %2").arg(codes.at(i - 1)).arg(codes.at(i));
        numbers << QString::number(codes.at(i));
    }
    ranges << QStringLiteral("SMSTYPE > %1").arg(codes.last())
           << QStringLiteral("%1 IS NULL AND +SMSTYPE IN (%2)").arg(key, numbers.join(u','));
    return ranges;
}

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
    return looked.contains(column.toUpper());
}

QList<TVViewSortTerm> TVFolderSQL::NewestFirstOrder()
{
    return {Term(QStringLiteral("SMSDATE"), true), Term(QStringLiteral("SMSID"), false),
            Term(QStringLiteral("SMSTYPE"), false), Term(QStringLiteral("MOBILENUMBER"), false), Term(kRowKey, false)};
}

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
    const Flavour flavour = FlavourOf(SQLDialect::Limit);
    TVViewSource source;
    source.driver = options.driver;
    source.columns = kViewColumns;
    source.keyColumns = {kDateKey, kRowKey};
    source.order = NewestFirstOrder();
    const bool narrows = options.driver == TVDBDriver::SQLite && !options.trigramMatch.isEmpty();
    // The rows of table (with joins) in columns, where the condition holds.
    const auto part = [&](const QString &table, const QString &columns, const QString &joins,
                          const QString &condition) {
        TVViewPart p;
        p.table = table;
        const QString select = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ");
        const QString where = QStringLiteral(" WHERE ") + condition;
        p.rows = {WithKeys(select + table + joins + where), {}};
        if (narrows && options.indexedTables.contains(table)) {
            p.matches = {MatchesOf(table), {options.trigramMatch}};
            p.indexedRows = {WithKeys(select + IndexedFrom(p.matches.text, table) + joins + where), p.matches.values};
            p.matchesName = QStringLiteral("QV_MATCHES_") + table;
            // A list of rowids, each looked up: joined to the relation
            // instead, SQLite may first build a filter of the whole table.
            const QString listed =
                QStringLiteral(" WHERE %1.rowid IN (SELECT QV_MATCH FROM %2) AND ").arg(table, p.matchesName);
            p.rowsOfMatches = WithKeys(select + table + joins + listed + condition);
            p.indexedCount = {QStringLiteral("SELECT COUNT(*) FROM (") + p.matches.text + QStringLiteral(" LIMIT ?) Q"),
                              p.matches.values};
        }
        return p;
    };
    // "SMSTYPE=a" of one folder, "SMSTYPE IN (a,b)" of several.
    const auto folders = [](const QString &column, const QList<int> &codes) {
        if (codes.size() == 1)
            return column + u'=' + QString::number(codes.first());
        QStringList numbers;
        for (int code : codes)
            numbers << QString::number(code);
        return column + QStringLiteral(" IN (") + numbers.join(u',') + u')';
    };
    // The codes of mask among a table's.
    const auto inMask = [mask](const auto &tableCodes) {
        QList<int> codes;
        for (int code : tableCodes) {
            if (TVFolderCodes::Has(mask, code))
                codes << code;
        }
        return codes;
    };
    // A count part of table's rows in columns, in the folders of codes and
    // with a key; counted through the trigram table when it finds exactly
    // what the condition looks for.
    const auto countPart = [&](const QString &table, const QString &columns, const QList<int> &codes,
                               const QString &key) {
        TVViewPart p = part(table, columns, QString(),
                            folders(QStringLiteral("SMSTYPE"), codes) + QStringLiteral(" AND ") + key +
                                QStringLiteral(" IS NOT NULL"));
        QList<int> kept;
        for (int code : codes) {
            if (options.conditionFolders.contains(code))
                kept << code;
        }
        if (options.trigramExact && !p.indexedRows.IsEmpty() && !kept.isEmpty()) {
            p.indexedTotal = {QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1 MATCH ?")
                                  .arg(TVSearchIndexSchema::SQLiteSearchTable(table)),
                              {options.trigramMatch}};
            QStringList outside;
            for (const QString &where : OutsideFolders(kept, key))
                outside << part(table, columns, QString(), where).rows.text;
            p.outside = {outside.join(QStringLiteral(" UNION ALL ")), {}};
        }
        return p;
    };

    const QString inboxColumns = InboxColumns(options.searchForm, flavour, options.namesInParts) + u',' + kNoName +
                                 u',' + DateKey(QStringLiteral("SMSCTIMESTAMP"), options.driver) +
                                 QStringLiteral(",'' AS ") + kRowKey;
    // The parts of a table's folders: one per folder, or one for them all.
    const auto partsOf = [&options](const QList<int> &codes) {
        QList<QList<int>> groups;
        if (options.partPerTable && !codes.isEmpty())
            groups << codes;
        else
            for (int code : codes)
                groups << QList<int>{code};
        return groups;
    };
    const QList<int> inboxCodes = inMask(kInboxCodes);
    for (const QList<int> &codes : partsOf(inboxCodes)) {
        const QString where = folders(QStringLiteral("SMSTYPE"), codes);
        TVViewPart p =
            part(QStringLiteral("INBOX"), inboxColumns, QString(), where + QStringLiteral(" AND INBOXID IS NOT NULL"));
        // Along the folder (or date) index, without the rows.
        p.extent = {QStringLiteral("SELECT SMSCTIMESTAMP AS SMSDATE FROM INBOX WHERE ") + where, {}};
        p.occupancy = p.extent;
        // The message's key: the folder index orders by it after the date.
        p.uniqueColumns << QStringLiteral("SMSID");
        source.parts << p;
    }
    if (!inboxCodes.isEmpty())
        source.countParts << countPart(QStringLiteral("INBOX"), inboxColumns, inboxCodes, QStringLiteral("INBOXID"));

    const QString outboxColumns =
        (options.namesInParts ? RecipientPrefix(SQLDialect::Limit, flavour) : NoRecipientColumns(flavour)) +
        kOutboxColumns + u',' + kNoName + u',' + DateKey(QStringLiteral("OUTBOXMASTER.CREATEDDATE"), options.driver) +
        QStringLiteral(",'' AS ") + kRowKey;
    const QList<int> outboxCodes = inMask(kOutboxCodes);
    for (const QList<int> &codes : partsOf(outboxCodes)) {
        const QString where = folders(QStringLiteral("SMSTYPE"), codes);
        TVViewPart p = part(QStringLiteral("OUTBOXMASTER"), outboxColumns, QString(),
                            where + QStringLiteral(" AND OUTBOXMASTER.OUTBOXID IS NOT NULL"));
        p.extent = {QStringLiteral("SELECT CREATEDDATE AS SMSDATE FROM OUTBOXMASTER WHERE ") + where, {}};
        p.occupancy = p.extent;
        // A message's creation date is required; a received one may lack
        // its time stamp.
        p.neverNull << QStringLiteral("SMSDATE");
        p.uniqueColumns << QStringLiteral("SMSID");
        source.parts << p;
    }
    if (!outboxCodes.isEmpty())
        source.countParts << countPart(QStringLiteral("OUTBOXMASTER"), outboxColumns, outboxCodes,
                                       QStringLiteral("OUTBOXMASTER.OUTBOXID"));

    const QString targetKeys = DateKey(QStringLiteral("OUTBOXMASTER.CREATEDDATE"), options.driver) + u',' + kTargetKey;
    QList<int> masters;
    QString codeOfMaster;
    QString nameOfMaster;
    for (int code : kRecipientCodes) {
        if (!TVFolderCodes::Has(mask, code))
            continue;
        const int master = TVFolderCodes::MasterOf(code);
        masters << master;
        codeOfMaster += QStringLiteral(" WHEN %1 THEN %2").arg(master).arg(code);
        nameOfMaster += QStringLiteral(" WHEN %1 THEN %2").arg(master).arg(RecipientNameLiteral(code));
        // The messages of the folder newest first along its index, each
        // with its targets.
        TVViewPart p = part(QStringLiteral("OUTBOXMASTER"),
                            TargetColumns(flavour) + u',' + QString::number(code) + QStringLiteral(" AS SMSTYPE,") +
                                RecipientName(code) + u',' + targetKeys,
                            u' ' + kTargetJoins,
                            QStringLiteral("OUTBOXMASTER.SMSTYPE=%1 AND ").arg(master) + kTargetCondition);
        p.neverNull << QStringLiteral("SMSDATE"); // the message's creation date
        // Every target is one of a message in the folder: the messages
        // stand for the targets, roughly, and tell whether there are any.
        p.extent = {QStringLiteral("SELECT CREATEDDATE AS SMSDATE FROM OUTBOXMASTER WHERE SMSTYPE=%1").arg(master), {}};
        p.occupancy = {QStringLiteral("SELECT OUTBOXID FROM OUTBOXMASTER WHERE SMSTYPE=%1").arg(master), {}};
        source.parts << p;
    }
    if (!masters.isEmpty())
        source.countParts << part(QStringLiteral("OUTBOXMASTER"),
                                  TargetColumns(flavour) + QStringLiteral(",CASE OUTBOXMASTER.SMSTYPE") + codeOfMaster +
                                      QStringLiteral(" END AS SMSTYPE,CASE OUTBOXMASTER.SMSTYPE") + nameOfMaster +
                                      QStringLiteral(" END AS SMSTYPENAME,") + targetKeys,
                                  u' ' + kTargetJoins,
                                  folders(QStringLiteral("OUTBOXMASTER.SMSTYPE"), masters) + QStringLiteral(" AND ") +
                                      kTargetCondition);
    if (source.parts.isEmpty())
        return {};

    if (!options.namesInParts) {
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
