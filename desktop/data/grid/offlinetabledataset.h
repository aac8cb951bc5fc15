#pragma once

#include "desktop/data/grid/memorytable.h"
#include "store/dbitemlist.h"

#include <QObject>

class TVTableInstance;

// A grid's in-memory dataset whose fields come from a table description
// (the contact editor's extended records), which also lays out the grid's
// columns.
class TVOfflineDataSet : public QObject {
    Q_OBJECT
public:
    explicit TVOfflineDataSet(QObject *parent = nullptr);

    TVMemoryTable *GetDataSet() const { return m_table; }
    // Keeps the description (not owned) and makes the dataset empty with one
    // field per field of it: type 0 a text of the field's size, 1 an integer.
    void SetTableInstance(const TVTableInstance *table);
    // One column per field that is not hidden: its title when it has one,
    // else the field name, and its width.
    virtual TVGridColumns SetupGridColumns() const;

private:
    const TVTableInstance *m_tableInstance = nullptr;
    TVMemoryTable *m_table; // child
};
