/*
 * Checks that the connection can be written by inserting one send-log row inside a transaction and
 * rolling it back. A failure to begin the transaction or to insert becomes a Refused error that
 * keeps the cause's details.
 */
#include "store/db/write_probe.h"

#include "store/db/db_statement.h"
#include "store/db/db_transaction.h"

#include <QSqlQuery>

TVDBError ProbeWrite(const QSqlDatabase &db)
{
    // Copies the cause and only changes its kind and prefixes its text, so the caller sees both
    // the refusal and the driver's reason.
    const auto refused = [](const TVDBError &cause) {
        TVDBError error = cause;
        error.kind = TVDBErrorKind::Refused;
        error.text = QStringLiteral("the database cannot be written, so nothing is sent until it can: ") + cause.text;
        return error;
    };
    TVDBTransaction transaction(db);
    if (!transaction.IsActive())
        return refused(transaction.GetError());
    // A key no recipient has, in the table the engine writes after every
    // send; the transaction is rolled back whatever happens.
    QSqlQuery query(db);
    TVDBError error;
    const bool written = RunSQL(query,
                                {QStringLiteral("INSERT INTO OUTBOXLOG(OUTBOXRECIPIENTID,CONTACTID,SENT,RETRY,"
                                                "DELIVERYREPORT) VALUES(?,?,0,0,-1)"),
                                 {QStringLiteral("{write probe}"), QStringLiteral("{write probe}")}},
                                error);
    // The statement is finished while the transaction is still open, before the rollback ends it.
    query.finish();
    transaction.Rollback();
    return written ? TVDBError() : refused(error);
}
