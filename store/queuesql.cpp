/*
 * Writes the send-queue SELECT for a mode and a dialect, and binds it to one call's values.
 * Builder joins six UNION branches: numbers, contacts and group members, each either never
 * attempted or attempted. Each branch is a stack of nested levels, from the recipient-message join
 * up to the 33 output columns. TemplateOf builds that text once per mode and dialect pair under a
 * mutex, and records which role fills each "?". TVQueueSQL::Build then takes the template and
 * lists the caller's values role by role in text order, so the number of values matches the number
 * of "?" in the text.
 */
#include "store/queuesql.h"

#include "core/messages/folder_codes.h"
#include "store/db/sqltext.h"

#include <QStringList>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Builder and the template key hold the dialect as a plain int, so the dialects it compares
// against are kept as ints too.
constexpr int kDialectTop = static_cast<int>(SQLDialect::Top);
constexpr int kDialectLimit = static_cast<int>(SQLDialect::Limit);
constexpr int kDialectRownum = static_cast<int>(SQLDialect::RowNum);

// Columns the innermost query takes: 20 of the message, 4 of the recipient.
const QStringList kMasterColumns = {
    QStringLiteral("SMSSTATUS"),     QStringLiteral("OUTBOXID"),         QStringLiteral("SUBJECT"),
    QStringLiteral("SCHEDULE"),      QStringLiteral("SCHEDULEDSENT"),    QStringLiteral("VALIDITYPERIOD"),
    QStringLiteral("CREATEDDATE"),   QStringLiteral("PRIORITY"),         QStringLiteral("SMSTYPE"),
    QStringLiteral("SMSMESSAGE"),    QStringLiteral("FLASHSMS"),         QStringLiteral("LONGSMS"),
    QStringLiteral("CHARENCODING"),  QStringLiteral("MAXRETRY"),         QStringLiteral("DEVICECODE"),
    QStringLiteral("USEVARIABLE"),   QStringLiteral("USECUSTOMSMSC"),    QStringLiteral("CUSTOMSMSCNUMBER"),
    QStringLiteral("STATUSREQUEST"), QStringLiteral("REQUESTREPLY"),
};
// RECIPIENT holds a number, a contact id or a group id depending on RECIPIENTTYPE. Every level
// passes it up for the joins above, but the output leaves it out.
const QStringList kRecipientColumns = {
    QStringLiteral("OUTBOXRECIPIENTID"),
    QStringLiteral("RECIPIENTTYPE"),
    QStringLiteral("COPY"),
    QStringLiteral("RECIPIENT"),
};
// Per-destination columns each level computes, in order.
const QStringList kDerivedColumns = {
    QStringLiteral("MOBILENUMBER"),   QStringLiteral("SENT"),           QStringLiteral("RETRY"),
    QStringLiteral("MODIFIEDDATE"),   QStringLiteral("SENTSMSMESSAGE"), QStringLiteral("DELIVERYREPORT"),
    QStringLiteral("MESSAGEREF"),     QStringLiteral("CONTACTID"),      QStringLiteral("CONTACTNAME"),
    QStringLiteral("CONTACTGROUPNAME"),
};

// The 24 columns every level copies unchanged from the level below it.
QStringList BaseColumns()
{
    return kMasterColumns + kRecipientColumns;
}

// 20 message columns, 3 recipient columns (RECIPIENT is dropped) and the 10 derived ones make the
// 33 output columns.
QStringList BuildOutputColumns()
{
    QStringList cols = kMasterColumns;
    cols << QStringLiteral("OUTBOXRECIPIENTID") << QStringLiteral("RECIPIENTTYPE") << QStringLiteral("COPY");
    cols += kDerivedColumns;
    return cols;
}

// For example ({"COPY","RECIPIENT"}, "T1") gives "T1.COPY,T1.RECIPIENT".
QString Prefixed(const QStringList &cols, const QString &alias)
{
    QStringList out;
    out.reserve(cols.size());
    for (const QString &c : cols)
        out << alias + QLatin1Char('.') + c;
    return out.join(QLatin1Char(','));
}

// The ten expressions of one level, in kDerivedColumns order.
struct LevelExpressions {
    // Must hold exactly as many entries as kDerivedColumns, because LevelColumns pairs index i of
    // both for i = 0 to 9.
    const char *exprs[10];
};

// clang-format off
const LevelExpressions kN0 = {{"T1.RECIPIENT", "0", "0", "OUTBOXLOG.MODIFIEDDATE", "OUTBOXLOG.SMSMESSAGE", "-1", "OUTBOXLOG.MESSAGEREF", "T1.RECIPIENT", "NULL", "NULL"}};
// A plain-number recipient with a log row. Its counters come from OUTBOXLOG, and CONTACTID carries
// the number itself, as in kN0.
const LevelExpressions kN1 = {{"T1.RECIPIENT", "OUTBOXLOG.SENT", "OUTBOXLOG.RETRY", "OUTBOXLOG.MODIFIEDDATE", "OUTBOXLOG.SMSMESSAGE", "OUTBOXLOG.DELIVERYREPORT", "OUTBOXLOG.MESSAGEREF", "T1.RECIPIENT", "NULL", "NULL"}};
// A contact's number is unknown until the level above joins PHONEBOOK, so MOBILENUMBER is NULL
// here and CONTACTID takes the recipient's contact id.
const LevelExpressions kC0 = {{"NULL", "0", "0", "OUTBOXLOG.MODIFIEDDATE", "OUTBOXLOG.SMSMESSAGE", "-1", "OUTBOXLOG.MESSAGEREF", "T1.RECIPIENT", "NULL", "NULL"}};
const LevelExpressions kC1 = {{"NULL", "OUTBOXLOG.SENT", "OUTBOXLOG.RETRY", "OUTBOXLOG.MODIFIEDDATE", "OUTBOXLOG.SMSMESSAGE", "OUTBOXLOG.DELIVERYREPORT", "OUTBOXLOG.MESSAGEREF", "T1.RECIPIENT", "NULL", "NULL"}};
// Above a contact level, the log values already computed in T2 are kept, and only the number and
// the name come from PHONEBOOK.
const LevelExpressions kCP = {{"PHONEBOOK.MOBILENUMBER", "T2.SENT", "T2.RETRY", "T2.MODIFIEDDATE", "T2.SENTSMSMESSAGE", "T2.DELIVERYREPORT", "T2.MESSAGEREF", "T2.CONTACTID", "PHONEBOOK.CONTACTNAME", "NULL"}};
// A group member has no log columns yet at this level; the level above takes
// them from OUTBOXLOG, so none of these placeholders reaches the output.
const LevelExpressions kGM = {{"NULL", "0", "0", "NULL", "NULL", "-1", "NULL", "CONTACTGROUPMEMBER.CONTACTID", "NULL", "NULL"}};
// Group members never attempted: counters 0 and DELIVERYREPORT -1, as in the other never-attempted
// levels, with CONTACTID taken from the member row in T2.
const LevelExpressions kG0 = {{"NULL", "0", "0", "OUTBOXLOG.MODIFIEDDATE", "NULL", "-1", "NULL", "T2.CONTACTID", "NULL", "NULL"}};
const LevelExpressions kG1 = {{"NULL", "OUTBOXLOG.SENT", "OUTBOXLOG.RETRY", "OUTBOXLOG.MODIFIEDDATE", "OUTBOXLOG.SMSMESSAGE", "OUTBOXLOG.DELIVERYREPORT", "OUTBOXLOG.MESSAGEREF", "T2.CONTACTID", "NULL", "NULL"}};
// The number and name of each group member come from PHONEBOOK. Its log values pass through from
// T3.
const LevelExpressions kGP = {{"PHONEBOOK.MOBILENUMBER", "T3.SENT", "T3.RETRY", "T3.MODIFIEDDATE", "T3.SENTSMSMESSAGE", "T3.DELIVERYREPORT", "T3.MESSAGEREF", "T3.CONTACTID", "PHONEBOOK.CONTACTNAME", "NULL"}};
// The group's own name is read from CONTACTGROUP.CONTACTNAME into CONTACTGROUPNAME; everything
// else passes through from T4.
const LevelExpressions kGG = {{"T4.MOBILENUMBER", "T4.SENT", "T4.RETRY", "T4.MODIFIEDDATE", "T4.SENTSMSMESSAGE", "T4.DELIVERYREPORT", "T4.MESSAGEREF", "T4.CONTACTID", "T4.CONTACTNAME", "CONTACTGROUP.CONTACTNAME"}};
// clang-format on

QString LevelColumns(const QString &alias, const LevelExpressions &level)
{
    // For alias T1 this gives 34 columns, for example "T1.SMSSTATUS,...,T1.RECIPIENT,T1.RECIPIENT
    // AS MOBILENUMBER,0 AS SENT,...".
    QStringList out;
    out << Prefixed(BaseColumns(), alias);
    for (int i = 0; i < 10; ++i)
        out << QString::fromLatin1(level.exprs[i]) + QStringLiteral(" AS ") + kDerivedColumns.at(i);
    return out.join(QLatin1Char(','));
}

// What each "?" of a queue text takes. The text itself depends on the mode
// and the dialect only, so it is written once per pair and kept (see
// Template); a text's values are its roles filled in anew for each call.
enum class ValueRole : int { Now, OutboxId, DeviceCode, RowLimit, FolderCode };

// The QVariant holds the role's number, not a real value; TemplateOf reads it back and Build puts
// the caller's value in its place.
QVariant Role(ValueRole role)
{
    return QVariant(static_cast<int>(role));
}

// Writes the text of one mode and dialect. Its output carries role numbers as values and is meant
// to be built once, through TemplateOf.
class Builder {
public:
    Builder(int mode, int dialect) : m_mode(mode), m_dialect(dialect) {}

    // The shape is "SELECT [TOP] TU.<33 columns> FROM (branch1 UNION ... branch6)TU [ORDER BY ...
    // LIMIT]". Plain UNION also drops rows that are identical across branches.
    TVSQLText Build() const
    {
        TVSQLText sql;
        sql.Add(QStringLiteral("SELECT"));
        if (Limited() && m_dialect == kDialectTop)
            sql.Add(QStringLiteral("TOP (?)"), {Role(ValueRole::RowLimit)});
        sql.Add(Prefixed(TVQueueSQL::OutputColumns(), QStringLiteral("TU")));
        sql.Add(QStringLiteral("FROM"));
        sql.Add(QStringLiteral("("));
        // Branch numbers map to 1/2 numbers, 3/4 contacts, 5/6 group members, where odd means
        // never attempted and even means attempted.
        for (int branch = 1; branch <= 6; ++branch) {
            if (branch > 1)
                sql.Add(QStringLiteral("UNION"));
            sql.Append(Branch(branch));
        }
        sql.Add(QStringLiteral(")TU"));
        // Only the device modes are ordered and cut. The outer query carries just the TOP and
        // LIMIT forms, and ROWNUM limits only inside each branch. Example: a limit of 10 lets each
        // branch give at most 10 rows, at most 60 together, and TOP or LIMIT keeps the first 10 of
        // them.
        if (Limited()) {
            sql.Add(QStringLiteral(
                "ORDER BY PRIORITY DESC,SCHEDULEDSENT DESC,SCHEDULE ASC,CREATEDDATE ASC,CONTACTID"));
            if (m_dialect == kDialectLimit)
                sql.Add(QStringLiteral("LIMIT ?"), {Role(ValueRole::RowLimit)});
        }
        return sql;
    }

private:
    // Modes 1 and 4 are the only ones that order and limit the rows.
    bool Limited() const { return m_mode == QueueDevice || m_mode == QueueAllDevices; }
    // Modes that keep only recipients with copies and passes left (LogFilter).
    bool Filtered() const { return Limited() || m_mode == QueuePending; }
    // Per-branch limits apply only to a limited mode whose dialect value lies in the Top..RowNum
    // range.
    bool Dialected() const { return Limited() && m_dialect >= kDialectTop && m_dialect <= kDialectRownum; }

    // The innermost query: recipients of kind k joined with their message,
    // narrowed by the mode.
    TVSQLText Core(int kind) const
    {
        // The WHERE on RECIPIENTTYPE is always present, so each mode filter below is appended with
        // AND.
        TVSQLText sql;
        sql.Add(QStringLiteral("SELECT ") + Prefixed(kMasterColumns, QStringLiteral("OUTBOXMASTER")) +
                QLatin1Char(',') + Prefixed(kRecipientColumns, QStringLiteral("OUTBOXRECIPIENT")) +
                QStringLiteral(" FROM ") +
                QStringLiteral("OUTBOXRECIPIENT INNER JOIN OUTBOXMASTER ON OUTBOXRECIPIENT.OUTBOXID=OUTBOXMASTER.OUTBOXID") +
                QStringLiteral(" WHERE OUTBOXRECIPIENT.RECIPIENTTYPE=") + QString::number(kind));
        // Unscheduled messages are due at once, and scheduled ones once SCHEDULE is earlier than
        // the bound Now value.
        const auto schedule = [&] {
            sql.Add(QStringLiteral("AND (SCHEDULEDSENT=0 OR (SCHEDULEDSENT=1 AND SCHEDULE<?))"), {Role(ValueRole::Now)});
        };
        switch (m_mode) {
        case QueueMessageLog:
            sql.Add(QStringLiteral("AND OUTBOXMASTER.OUTBOXID=?"), {Role(ValueRole::OutboxId)});
            break;
        case QueueDevice:
            // The folder is written into the text as a literal here, while mode 3 binds its folder
            // as a FolderCode value.
            sql.Add(QStringLiteral("AND OUTBOXMASTER.SMSTYPE=") + QString::number(fcOutbox));
            schedule();
            sql.Add(QStringLiteral("AND DEVICECODE=?"), {Role(ValueRole::DeviceCode)});
            break;
        case QueuePending:
            sql.Add(QStringLiteral("AND OUTBOXMASTER.SMSTYPE=") + QString::number(fcOutbox));
            schedule();
            sql.Add(QStringLiteral("AND OUTBOXMASTER.OUTBOXID=?"), {Role(ValueRole::OutboxId)});
            break;
        case QueueFolderRecipients:
            sql.Add(QStringLiteral("AND OUTBOXMASTER.SMSTYPE=?"), {Role(ValueRole::FolderCode)});
            break;
        case QueueAllDevices:
        // Any mode outside 0–3 takes the all-devices filter here. Only mode 4, though, is Limited
        // and Filtered, so another mode gets no log filter, order or limit.
        default:
            sql.Add(QStringLiteral("AND OUTBOXMASTER.SMSTYPE=") + QString::number(fcOutbox));
            schedule();
            break;
        }
        return sql;
    }

    // "SELECT <level columns> FROM ( below )alias". The top level of a
    // branch carries the TOP form of the row limit.
    TVSQLText Level(const LevelExpressions &level, const QString &belowAlias, const TVSQLText &below,
                     bool top = false) const
    {
        TVSQLText sql;
        sql.Add(QStringLiteral("SELECT"));
        // TOP must come straight after SELECT, so it is added before the columns. Only a branch's
        // top level gets it.
        if (top && Dialected() && m_dialect == kDialectTop)
            sql.Add(QStringLiteral("TOP (?)"), {Role(ValueRole::RowLimit)});
        sql.Add(LevelColumns(belowAlias, level));
        sql.Add(QStringLiteral("FROM"));
        sql.Add(QStringLiteral("("));
        sql.Append(below);
        // The subquery alias is what every LevelColumns expression of the next level refers to.
        sql.Add(QStringLiteral(")") + belowAlias);
        return sql;
    }

    // The log filter: still something to send and passes left.
    void LogFilter(TVSQLText &sql, bool qualified) const
    {
        // Modes 0 and 3 list every attempted row, whatever its counters.
        if (!Filtered())
            return;
        sql.Add(QStringLiteral("WHERE"));
        // In the group branch, T2 already has SENT and RETRY placeholder columns from kGM, so bare
        // names would be ambiguous against OUTBOXLOG. In the number and contact levels, T1 has
        // none. Example: COPY 2 and MAXRETRY 3 keep the row while SENT < 2 and RETRY < 6.
        if (qualified)
            sql.Add(QStringLiteral("OUTBOXLOG.SENT<COPY AND OUTBOXLOG.RETRY <MAXRETRY*COPY"));
        else
            sql.Add(QStringLiteral("SENT<COPY AND RETRY <MAXRETRY*COPY"));
    }

    // Top-level row limit and order of one branch. hasWhere tells whether the
    // level already carries a condition (for the ROWNUM form).
    void BranchLimit(TVSQLText &sql, const QString &alias, const QString &lastKey, bool hasWhere) const
    {
        if (!Dialected())
            return;
        // ROWNUM goes into the WHERE clause, so the level must say whether it already has one.
        // Example: a level with IS NULL gets "AND ROWNUM<=?", and a level with only a join gets
        // "WHERE ROWNUM<=?".
        if (m_dialect == kDialectRownum)
            sql.Add(hasWhere ? QStringLiteral("AND ROWNUM<=?") : QStringLiteral("WHERE ROWNUM<=?"), {Role(ValueRole::RowLimit)});
        // lastKey ends the order with OUTBOXRECIPIENTID for numbers and contacts, and with
        // CONTACTID for groups, where many member rows share one recipient id.
        sql.Add(QStringLiteral("ORDER BY %1.PRIORITY DESC,%1.SCHEDULEDSENT DESC,%1.SCHEDULE ASC,%1.CREATEDDATE ASC,%1.%2")
                    .arg(alias, lastKey));
        if (m_dialect == kDialectLimit)
            sql.Add(QStringLiteral("LIMIT ?"), {Role(ValueRole::RowLimit)});
    }

    // Numbers (kind 0) or contacts (kind 1), never attempted or attempted.
    TVSQLText NumberOrContactLevel(int kind, bool attempted, bool top) const
    {
        // Kind 0 uses kN0/kN1 and kind 1 uses kC0/kC1. The choice only changes where MOBILENUMBER
        // comes from.
        const LevelExpressions &exprs = kind == 0 ? (attempted ? kN1 : kN0) : (attempted ? kC1 : kC0);
        TVSQLText sql = Level(exprs, QStringLiteral("T1"), Core(kind), top);
        // A never-attempted level always ends with WHERE ... IS NULL. An attempted one has a WHERE
        // only when LogFilter wrote one.
        bool hasWhere = true;
        if (attempted) {
            sql.Add(QStringLiteral("INNER"));
            sql.Add(QStringLiteral("JOIN OUTBOXLOG ON T1.OUTBOXRECIPIENTID=OUTBOXLOG.OUTBOXRECIPIENTID"));
            LogFilter(sql, false);
            hasWhere = Filtered();
        } else {
            // A left join with no matching row is how "no log row yet" is found.
            sql.Add(QStringLiteral("LEFT OUTER"));
            sql.Add(QStringLiteral("JOIN OUTBOXLOG ON T1.OUTBOXRECIPIENTID=OUTBOXLOG.OUTBOXRECIPIENTID"));
            sql.Add(QStringLiteral("WHERE"));
            sql.Add(QStringLiteral("OUTBOXLOG.OUTBOXRECIPIENTID IS NULL"));
        }
        // Only number branches are limited here. Contact levels are limited one level up, after
        // the PHONEBOOK join has removed contacts it cannot match.
        if (top)
            BranchLimit(sql, QStringLiteral("T1"), QStringLiteral("OUTBOXRECIPIENTID"), hasWhere);
        return sql;
    }

    TVSQLText ContactBranch(bool attempted) const
    {
        // The inner contact level is not top, so the TOP, the ROWNUM clause and the order all go
        // on this outer level.
        TVSQLText sql = Level(kCP, QStringLiteral("T2"), NumberOrContactLevel(1, attempted, false), true);
        sql.Add(QStringLiteral("INNER JOIN PHONEBOOK ON T2.RECIPIENT=PHONEBOOK.CONTACTID"));
        // This level has only a join and no WHERE, so ROWNUM opens one.
        BranchLimit(sql, QStringLiteral("T2"), QStringLiteral("OUTBOXRECIPIENTID"), false);
        return sql;
    }

    TVSQLText GroupBranch(bool attempted) const
    {
        // One row per group recipient and member. CONTACTID becomes the member's contact id, and
        // the log columns wait for the next level.
        TVSQLText members = Level(kGM, QStringLiteral("T1"), Core(2));
        members.Add(QStringLiteral(" INNER JOIN CONTACTGROUPMEMBER ON T1.RECIPIENT=CONTACTGROUPMEMBER.CONTACTGROUPID"));

        // The log is joined per member as well, on both OUTBOXRECIPIENTID and CONTACTID, so each
        // member of a group has its own counters.
        TVSQLText logged = Level(attempted ? kG1 : kG0, QStringLiteral("T2"), members);
        logged.Add(attempted ? QStringLiteral("INNER") : QStringLiteral("LEFT OUTER"));
        logged.Add(QStringLiteral(
            "JOIN OUTBOXLOG ON T2.OUTBOXRECIPIENTID=OUTBOXLOG.OUTBOXRECIPIENTID AND T2.CONTACTID=OUTBOXLOG.CONTACTID"));
        if (attempted) {
            LogFilter(logged, true);
        } else {
            logged.Add(QStringLiteral("WHERE"));
            logged.Add(QStringLiteral("OUTBOXLOG.OUTBOXRECIPIENTID IS NULL"));
        }

        // Members missing from PHONEBOOK drop out here, because of the inner join.
        TVSQLText named = Level(kGP, QStringLiteral("T3"), logged);
        named.Add(QStringLiteral("INNER JOIN PHONEBOOK ON T3.CONTACTID=PHONEBOOK.CONTACTID"));

        // The group name joins last, and the branch's limit and order apply to this outermost
        // level.
        TVSQLText sql = Level(kGG, QStringLiteral("T4"), named, true);
        sql.Add(QStringLiteral("INNER JOIN CONTACTGROUP ON T4.RECIPIENT=CONTACTGROUP.CONTACTGROUPID"));
        BranchLimit(sql, QStringLiteral("T4"), QStringLiteral("CONTACTID"), false);
        return sql;
    }

    TVSQLText Branch(int branch) const
    {
        // Any branch number past 5 falls to the attempted group branch.
        TVSQLText level;
        switch (branch) {
        case 1: level = NumberOrContactLevel(0, false, true); break;
        case 2: level = NumberOrContactLevel(0, true, true); break;
        case 3: level = ContactBranch(false); break;
        case 4: level = ContactBranch(true); break;
        case 5: level = GroupBranch(false); break;
        default: level = GroupBranch(true); break;
        }
        TVSQLText sql;
        // The wrapper cuts the 34 level columns down to the 33 output columns, the same list in
        // every branch, so UNION can line them up. It also keeps each branch's ORDER BY and LIMIT
        // inside a subquery.
        sql.Add(QStringLiteral("SELECT ") + Prefixed(TVQueueSQL::OutputColumns(), QStringLiteral("TR0")) +
                QStringLiteral(" FROM ("));
        sql.Append(level);
        sql.Add(QStringLiteral(")TR0"));
        return sql;
    }

    int m_mode;
    int m_dialect;
};

// A queue text with the role of each of its values, in order.
struct Template {
    // The finished SQL text with its "?" marks.
    QString text;
    // One role per "?", in the order TVSQLText returned the values.
    std::vector<ValueRole> roles;
};

// The text of a mode and dialect, written at its first use and shared by
// every caller after it (any thread): the six-branch text is long, and the
// engine asks for it for every device on every step.
const Template &TemplateOf(int mode, int dialect)
{
    // A function-local static, so every caller shares one mutex and one cache.
    static std::mutex lock;
    static std::map<std::pair<int, int>, Template> templates;
    const std::lock_guard guard(lock);
    const auto key = std::pair{mode, dialect};
    // The lock is held for the whole lookup, so two first callers of the same pair build the text
    // only once.
    auto found = templates.find(key);
    if (found == templates.end()) {
        const TVSQLText sql = Builder(mode, dialect).Build();
        Template made{sql.Text(), {}};
        made.roles.reserve(static_cast<size_t>(sql.Values().size()));
        // Turns each role number the Builder attached back into its ValueRole.
        for (const QVariant &role : sql.Values())
            made.roles.push_back(static_cast<ValueRole>(role.toInt()));
        // std::map does not move existing entries on insertion, so references given out earlier
        // stay valid.
        found = templates.emplace(key, std::move(made)).first;
    }
    // Entries are never removed: the reference stays valid.
    return found->second;
}

} // namespace

const QStringList &TVQueueSQL::OutputColumns()
{
    // Built once on first use; a function-local static is initialized safely even when first
    // called from several threads.
    static const QStringList cols = BuildOutputColumns();
    return cols;
}

TVBoundSQL TVQueueSQL::Build(int mode, const QString &outboxId, int rowLimit, SQLDialect dialect,
                             const QString &deviceCode, int folderCode, const QDateTime &now)
{
    // Example: QueueDevice with the Limit dialect gives Now, DeviceCode and RowLimit for each of
    // the six branches, plus the outer LIMIT, which makes 19 values. With Top, each branch's
    // RowLimit comes before its Now, and the outer TOP value comes first.
    const Template &shape = TemplateOf(mode, static_cast<int>(dialect));
    TVBoundSQL sql{shape.text, {}};
    sql.values.reserve(static_cast<qsizetype>(shape.roles.size()));
    // Values are appended in the template's role order, so they line up with the "?" marks one by
    // one. An argument whose role the mode's text lacks is never read.
    for (const ValueRole role : shape.roles) {
        switch (role) {
        case ValueRole::Now: sql.values << now; break;
        case ValueRole::OutboxId: sql.values << outboxId; break;
        case ValueRole::DeviceCode: sql.values << deviceCode; break;
        case ValueRole::RowLimit: sql.values << rowLimit; break;
        case ValueRole::FolderCode: sql.values << folderCode; break;
        }
    }
    return sql;
}
