#pragma once

#include <QList>
#include <QString>

// A source row an import passed over, and why. Rows count as the user sees
// them in the sheet: the header is row 1, the first record row 2.
struct TVImportSkip {
    int row = 0;
    QString reason;

    bool operator==(const TVImportSkip &) const = default;
};
using TVImportSkips = QList<TVImportSkip>;

namespace TVImportReport {

// The sheet row of record index (from 0).
inline int SheetRowOf(int recordIndex) { return recordIndex + 2; }

// How far an import that was stopped got: "\nThe import was stopped after
// row 7; the rows after it were not imported." (lastRow is the last sheet
// row it reached; before the first record row it says so).
QString StoppedText(int lastRow);

// "\n3 row(s) skipped:\nrow 4: ...\n..." listing at most maxListed rows
// (then "... and N more"); empty when nothing was skipped.
QString SkippedText(const TVImportSkips &skips, int maxListed = 10);

} // namespace TVImportReport
