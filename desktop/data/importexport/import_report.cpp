/*
 * Builds the texts an import adds to its report, telling where a stop left it and which rows were
 * skipped, with rows counted in sheet rows as SheetRowOf gives them.
 */
#include "desktop/data/importexport/import_report.h"

#include <QCoreApplication>

namespace TVImportReport {

QString StoppedText(int lastRow)
{
    // SheetRowOf(0) is 2, so a lastRow of 1 or less (the header, or nothing at all) means no
    // record row was reached.
    if (lastRow < SheetRowOf(0))
        return QCoreApplication::translate("TVImportReport", "\nThe import was stopped before its first row.");
    return QCoreApplication::translate("TVImportReport",
                                       "\nThe import was stopped after row %1; the rows after it were not imported.")
        .arg(lastRow);
}

QString SkippedText(const TVImportSkips &skips, int maxListed)
{
    if (skips.isEmpty())
        return QString();
    QString text = QCoreApplication::translate("TVImportReport", "\n%1 row(s) skipped:").arg(skips.size());
    // With 25 skips and maxListed 10, skips 0 to 9 are listed and "... and 15 more" follows.
    const int listed = qMin<int>(maxListed, skips.size());
    for (int i = 0; i < listed; ++i)
        text += QCoreApplication::translate("TVImportReport", "\nrow %1: %2").arg(skips[i].row).arg(skips[i].reason);
    if (skips.size() > listed)
        text += QCoreApplication::translate("TVImportReport", "\n... and %1 more").arg(skips.size() - listed);
    return text;
}

} // namespace TVImportReport
