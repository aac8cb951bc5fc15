/*
 * Maps OUTBOXRECIPIENT rows to TGOutboxRecipient and builds the view they are read through.
 * RecipientView assembles one SQL text: an inner selection of recipients joined to PHONEBOOK,
 * optionally filtered by message and capped by a dialect-specific row limit. That selection is
 * wrapped in an outer join to CONTACTGROUP for group names. Writes go to the table, while reads
 * use the view. InsertRecipients writes a whole list in one transaction, and
 * OpenRecipientsOfOutbox reads one message's rows through the filtered view.
 */
#include "store/outboxrecipient_adapter.h"

#include "core/messages/contact.h"
#include "store/db/sqltext.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

TGOutboxRecipient *AsRecipient(TVBase *item)
{
    return dynamic_cast<TGOutboxRecipient *>(item);
}

// The view; outboxId empty leaves the inner selection unfiltered.
TVSQLText RecipientView(const QString *outboxId, int rowLimit, SQLDialect dialect)
{
    TVSQLText sql;
    sql.Glue(QStringLiteral(" "));
    sql.Add(QStringLiteral("SELECT"));
    sql.Add(QStringLiteral("T1.OUTBOXRECIPIENTID,T1.OUTBOXID,T1.COPY,T1.RECIPIENT,T1.RECIPIENTTYPE,T1.CONTACTNAME,"
                           "T1.MOBILENUMBER,T1.EMAIL,CONTACTGROUP.CONTACTNAME AS CONTACTGROUPNAME"));
    sql.Add(QStringLiteral("FROM"));
    sql.Add(QStringLiteral("("));
    sql.Add(QStringLiteral("SELECT"));
    // The row cap goes where each dialect needs it: TOP right after SELECT (only when rowLimit is
    // positive), ROWNUM as a condition, LIMIT at the end of the inner selection. SQLDialect::None
    // adds no cap. For example, rowLimit 50 under Top gives SELECT TOP (?) with 50 bound.
    if (dialect == SQLDialect::Top && rowLimit > 0)
        sql.Add(QStringLiteral("TOP (?)"), {rowLimit});
    sql.Add(QStringLiteral("OUTBOXRECIPIENT.OUTBOXRECIPIENTID,OUTBOXRECIPIENT.OUTBOXID,OUTBOXRECIPIENT.COPY,"
                           "OUTBOXRECIPIENT.RECIPIENT,OUTBOXRECIPIENT.RECIPIENTTYPE,PHONEBOOK.CONTACTNAME,"
                           "PHONEBOOK.MOBILENUMBER,PHONEBOOK.EMAIL"));
    sql.Add(QStringLiteral(" FROM OUTBOXRECIPIENT"));
    // The outer join keeps recipients that are not phonebook contacts, such as plain numbers;
    // their contact columns come back NULL.
    sql.Add(QStringLiteral("LEFT OUTER JOIN PHONEBOOK ON OUTBOXRECIPIENT.RECIPIENT=PHONEBOOK.CONTACTID"));
    if (outboxId)
        sql.Add(QStringLiteral("WHERE OUTBOXID=?"), {*outboxId});
    // AND is used when the WHERE for the message id was already added; otherwise ROWNUM starts the
    // WHERE.
    if (dialect == SQLDialect::RowNum)
        sql.Add(outboxId ? QStringLiteral("AND ROWNUM<=?") : QStringLiteral("WHERE ROWNUM<=?"), {rowLimit});
    if (dialect == SQLDialect::Limit)
        sql.Add(QStringLiteral("LIMIT ?"), {rowLimit});
    sql.Add(QStringLiteral(")"));
    sql.Add(QStringLiteral("T1"));
    sql.Add(QStringLiteral("LEFT OUTER JOIN CONTACTGROUP ON T1.RECIPIENT=CONTACTGROUP.CONTACTGROUPID"));
    return sql;
}

} // namespace

TVDBItemList_OutboxRecipient::TVDBItemList_OutboxRecipient()
{
    SetKeyFieldName(QStringLiteral("OUTBOXRECIPIENTID"));
    SetTableName(QStringLiteral("OUTBOXRECIPIENT"));
    SetTableCommandType(TVCommandType::Table);
    // Reads use the unfiltered view as text, while writes address the OUTBOXRECIPIENT table.
    SetSQL(AllRecipientsViewSQL());
    SetSQLCommandType(TVCommandType::Text);
    SetCheckDuplicate(false);
    SetFilterInsertByKey(true);
}

QString TVDBItemList_OutboxRecipient::AllRecipientsViewSQL()
{
    return RecipientView(nullptr, 0, SQLDialect::None).Text();
}

TVBoundSQL TVDBItemList_OutboxRecipient::BuildRecipientViewSQL(const QString &outboxId, int rowLimit,
                                                                SQLDialect dialect)
{
    return RecipientView(&outboxId, rowLimit, dialect).Bound();
}

std::unique_ptr<TVBase> TVDBItemList_OutboxRecipient::NewItem() const
{
    return std::make_unique<TGOutboxRecipient>();
}

TVBoundSQL TVDBItemList_OutboxRecipient::GetFilterText(const TVBase *item) const
{
    // Without an item the filter still applies, bound to an empty id.
    return {QStringLiteral("OUTBOXID=?"), {item ? item->GetID() : QString()}};
}

bool TVDBItemList_OutboxRecipient::ReadItem(TVDBRow &row, TVBase *item)
{
    TGOutboxRecipient *r = AsRecipient(item);
    if (!r)
        return false;
    r->SetID(row.Text(GetKeyFieldName(), r->GetID()));
    r->SetOutboxID(row.Text(QStringLiteral("OUTBOXID"), r->GetOutboxID()));
    r->SetCopy(row.Int(QStringLiteral("COPY"), r->GetCopy()));
    r->SetRecipient(row.Text(QStringLiteral("RECIPIENT"), r->GetRecipient()));
    r->SetRecipientType(row.Int(QStringLiteral("RECIPIENTTYPE"), r->GetRecipientType()));
    TGContact &display = r->GetContact();
    display.SetContactName(row.Text(QStringLiteral("CONTACTNAME"), display.GetContactName()));
    // The phonebook's number is used when the view joined one. Otherwise, for a plain-number
    // recipient (rtMobileNumber), RECIPIENT itself is used, so a number entered directly still
    // shows.
    if (row.Contains(QStringLiteral("MOBILENUMBER")) && !row.IsNull(QStringLiteral("MOBILENUMBER")))
        display.SetMobileNumber(row.Text(QStringLiteral("MOBILENUMBER"), display.GetMobileNumber()));
    else if (r->GetRecipientType() == rtMobileNumber && row.Contains(QStringLiteral("RECIPIENT")))
        display.SetMobileNumber(row.Text(QStringLiteral("RECIPIENT"), display.GetMobileNumber()));
    // For a contact group, the group name replaces the contact name read above.
    if (row.Contains(QStringLiteral("CONTACTGROUPNAME")) && r->GetRecipientType() == rtContactGroup)
        display.SetContactName(row.Text(QStringLiteral("CONTACTGROUPNAME"), display.GetContactName()));
    return row.Ok();
}

bool TVDBItemList_OutboxRecipient::WriteItem(TVDBRow &row, TVBase *item)
{
    TGOutboxRecipient *r = AsRecipient(item);
    if (!r)
        return false;
    // Only the five table columns are written; the display fields come from the view and are not
    // stored here.
    row.SetText(QStringLiteral("OUTBOXRECIPIENTID"), r->GetID());
    row.SetText(QStringLiteral("OUTBOXID"), r->GetOutboxID());
    row.SetInt(QStringLiteral("COPY"), r->GetCopy());
    row.SetText(QStringLiteral("RECIPIENT"), r->GetRecipient());
    row.SetInt(QStringLiteral("RECIPIENTTYPE"), r->GetRecipientType());
    return true;
}

bool TVDBItemList_OutboxRecipient::InsertRecipients(const TVItemList_OutboxRecipient &list)
{
    ClearError();
    // An empty list is an item error, not a success with nothing written.
    if (list.GetCount() == 0) {
        SetError(TVDBErrorKind::Item, QStringLiteral("the recipient list is empty"));
        return false;
    }
    if (!RequireConnection())
        return false;
    const QString insert = QStringLiteral("INSERT INTO ") + GetTableName() +
                           QStringLiteral("(OUTBOXRECIPIENTID,OUTBOXID,COPY,RECIPIENT,RECIPIENTTYPE) VALUES(?,?,?,?,?)");
    // Every row goes under list.GetID() as OUTBOXID, whatever id the recipient object holds. Null
    // entries are skipped, and the first failing insert returns false from the callback.
    return InTransaction([&] {
        for (int i = 0; i < list.GetCount(); ++i) {
            const TGOutboxRecipient *r = list.GetItem(i);
            if (!r)
                continue;
            if (!ExecStatement({insert, {r->GetID(), list.GetID(), r->GetCopy(), r->GetRecipient(), r->GetRecipientType()}}))
                return false;
        }
        return true;
    });
}

bool TVDBItemList_OutboxRecipient::OpenRecipientsOfOutbox(const QString &outboxId, int rowLimit,
                                                          TVItemList_OutboxRecipient &list)
{
    ClearError();
    if (!RequireConnection())
        return false;
    TVSQLText sql(BuildRecipientViewSQL(outboxId, rowLimit, GetSQLDialect()));
    sql.Add(QStringLiteral(" WHERE OUTBOXID=?"), {outboxId});
    QSqlQuery query(Database());
    if (!RunQuery(query, sql.Bound()))
        return false;
    int read = 0;
    // rowLimit is also enforced here, since some dialects return every row; 0 or less reads all. A
    // row that ReadRecord rejects still counts toward the limit but is not appended.
    while ((rowLimit <= 0 || read < rowLimit) && query.next()) {
        ++read;
        auto r = std::make_unique<TGOutboxRecipient>();
        if (ReadRecord(query.record(), r.get()))
            list.Add(std::move(r));
    }
    // query.next() returns false both at the end and on an error, so lastError tells a broken read
    // from a finished one; rows appended before the error stay in list.
    if (query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("reading recipients broke off")));
        return false;
    }
    return true;
}
