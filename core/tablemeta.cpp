/*
 * Builds field descriptions whose caption is kept in the title of their grid settings, and
 * collects them in order in a table description that owns them.
 */
#include "core/tablemeta.h"

TVFieldGridProp::TVFieldGridProp() : m_title(std::make_unique<TVTitle>()) {}

TVFieldGridProp::~TVFieldGridProp() = default;

TVFieldProp::TVFieldProp(const QString &fieldName, const QString &caption, int dataType, int size)
    : m_fieldName(fieldName), m_dataType(dataType), m_size(size), m_gridProp(std::make_unique<TVFieldGridProp>())
{
    m_gridProp->GetTitle().SetCaption(caption);
}

TVFieldProp::~TVFieldProp() = default;

TVFieldTableProp::TVFieldTableProp(const QString &tableName, const QString &caption)
    : m_tableName(tableName), m_caption(caption)
{
}

void TVFieldTableProp::AddField(std::unique_ptr<TVFieldProp> field)
{
    // A null field is dropped, so every stored field is non-null.
    if (field)
        m_fields.Add(std::move(field));
}

TVFieldProp *TVFieldTableProp::GetField(int index) const
{
    if (index < 0)
        return nullptr;
    return m_fields.GetItem(index);
}
