#pragma once

#include "store/db/db_connection_string.h"

#include <QDateTime>
#include <QVariant>

// The one place where date-times cross into and out of the database.
//
// Date-times are local wall-clock times. SQLite keeps them as text in one
// fixed format whose text order is time order; PostgreSQL keeps them in
// `timestamp` (without time zone) and is handed the same text, which it
// parses. A null QDateTime ("never") is stored as NULL.
class TVDBDateTime {
public:
    // "yyyy-MM-dd HH:mm:ss.zzz"
    static const QString &StorageFormat();

    static QVariant ToDb(TVDBDriver driver, const QDateTime &value);
    // NULL, an empty text or an unreadable value gives a null QDateTime.
    static QDateTime FromDb(TVDBDriver driver, const QVariant &value);
};
