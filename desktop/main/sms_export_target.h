#pragma once

class QAbstractItemModel;

// A dialog that exports found messages: the main window hands it the rows
// of its search result (which stay the window's) before showing it.
class TVSmsExportTarget {
public:
    virtual ~TVSmsExportTarget() = default;
    virtual void SetExportDataSet(const QAbstractItemModel *rows) = 0;
};
