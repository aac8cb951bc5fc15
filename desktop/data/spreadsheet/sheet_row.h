#pragma once

#include <QVariant>

#include <functional>

// One row of a sheet as it is read: its number (from 1), its cells from
// column A up to its last cell (holes are invalid QVariants) and how much
// of the sheet has been read, in percent.
struct TVSheetRow {
    int number = 0;
    QVariantList cells;
    int percentRead = 0;
};

// Takes each row as it is read; false stops the reading (not a failure).
// The row's cells may be moved from.
using TVSheetRowSink = std::function<bool(TVSheetRow &row)>;
