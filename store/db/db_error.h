#pragma once

#include <QSqlError>
#include <QString>

// Why a database operation failed. The driver's own text and native code are
// kept so that a log line can say what the server said.
enum class TVDBErrorKind {
    None,
    NoConnection,  // no connection, or it is closed
    Statement,     // the database refused or failed a statement
    NotFound,      // no row carried the key, or a query gave no row
    Refused,       // duplicate or validation refused the item
    Unsupported,   // the operation does not apply to this adapter
    Item,          // the item could not be read from or written into a row
};

struct TVDBError {
    TVDBErrorKind kind = TVDBErrorKind::None;
    QString text;
    QString nativeCode;

    bool IsError() const { return kind != TVDBErrorKind::None; }

    static TVDBError From(const QSqlError &error, const QString &context = {})
    {
        TVDBError e;
        e.kind = TVDBErrorKind::Statement;
        const QString detail = error.text().trimmed();
        e.text = context.isEmpty() ? detail : context + QStringLiteral(": ") + detail;
        e.nativeCode = error.nativeErrorCode();
        return e;
    }
    static TVDBError Make(TVDBErrorKind kind, const QString &text)
    {
        TVDBError e;
        e.kind = kind;
        e.text = text;
        return e;
    }
};
