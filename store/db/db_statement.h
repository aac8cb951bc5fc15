#pragma once

#include "store/db/db_error.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// An SQL text with '?' placeholders and the values that go into them, in
// order. Table and column names are part of the text and come from code;
// every value is bound, never written into the text.
struct TVBoundSQL {
    QString text;
    QVariantList values;

    bool IsEmpty() const { return text.isEmpty(); }
};

// Prepares, binds and executes on a forward-only query. QDateTime values are
// converted by TVDBDateTime for the query's driver. False (with the driver's
// text in error) when anything failed.
bool RunSQL(QSqlQuery &query, const TVBoundSQL &sql, TVDBError &error);

// Binds values to the positional placeholders of a query already prepared
// (replacing what the last run bound) and executes it, QDateTime values
// converted as RunSQL does.
bool ExecPrepared(QSqlQuery &query, const QVariantList &values, TVDBError &error);

// Runs a statement that returns no rows; affected receives the row count
// (-1 when the driver cannot tell).
bool ExecSQL(const QSqlDatabase &db, const TVBoundSQL &sql, TVDBError &error, int *affected = nullptr);
