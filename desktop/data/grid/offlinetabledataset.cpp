/*
 * Builds an in-memory table's fields and a grid's columns from a table description.
 * SetTableInstance comes first: it stores the description and resets the table's fields.
 * SetupGridColumns reads the same stored description and returns no columns while none is set.
 */
#include "desktop/data/grid/offlinetabledataset.h"

#include "core/tableinstance.h"

// The table starts with no fields and is a child of this object, so it is deleted along with it.
TVOfflineDataSet::TVOfflineDataSet(QObject *parent) : QObject(parent), m_table(new TVMemoryTable({}, this)) {}

void TVOfflineDataSet::SetTableInstance(const TVTableInstance *table)
{
    m_tableInstance = table;
    TVMemoryFields fields;
    // A null description leaves the table with no fields.
    if (table) {
        const TVFieldTableProp &description = table->GetFieldTableProp();
        for (int i = 0; i < description.GetFieldCount(); ++i) {
            const TVFieldProp *field = description.GetField(i);
            // Integer fields stay integers; every other data type becomes wide text of the field's
            // declared size.
            if (field->GetDataType() == TVFieldProp::DataTypeInteger)
                fields.append({field->GetFieldName(), TVFieldKind::Integer, 0});
            else
                fields.append({field->GetFieldName(), TVFieldKind::WideText, field->GetSize()});
        }
    }
    m_table->SetFields(fields);
}

TVGridColumns TVOfflineDataSet::SetupGridColumns() const
{
    TVGridColumns columns;
    if (!m_tableInstance)
        return columns;
    const TVFieldTableProp &description = m_tableInstance->GetFieldTableProp();
    for (int i = 0; i < description.GetFieldCount(); ++i) {
        const TVFieldProp *field = description.GetField(i);
        const TVFieldGridProp &grid = field->GetGridProp();
        if (grid.GetHidden())
            continue;
        const QString &caption = grid.GetTitle().GetCaption();
        // An empty caption falls back to the field name; hidden fields were skipped above.
        columns.append({field->GetFieldName(), caption.isEmpty() ? field->GetFieldName() : caption, grid.GetWidth()});
    }
    return columns;
}
