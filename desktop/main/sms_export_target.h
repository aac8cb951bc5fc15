#pragma once

struct TVViewQuery;

// A dialog that exports found messages: the main window hands it every row
// its search found, as a query the dialog's job reads again on a
// connection of its own (not the rows the grid happens to hold), before
// showing it.
class TVSmsExportTarget {
public:
    virtual ~TVSmsExportTarget() = default;
    virtual void SetExportDataSet(const TVViewQuery &rows) = 0;
};
