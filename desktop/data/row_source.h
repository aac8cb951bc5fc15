#pragma once

#include "store/db/db_connection_string.h"

#include <QString>
#include <QVariant>

// Rows read one after the other, their values found by column name: what
// an export writes out, whichever way the rows are read.
class TVRowSource {
public:
    virtual ~TVRowSource() = default;
    // Moves to the next row; false at the end, or when reading failed
    // (then GetErrorText says why).
    virtual bool Next() = 0;
    // A value of the current row by column name (any case); invalid when
    // there is none.
    virtual QVariant Value(const QString &column) const = 0;
    // The database the values come from (how its dates are written).
    virtual TVDBDriver GetDriver() const = 0;
    virtual QString GetErrorText() const = 0;
};
