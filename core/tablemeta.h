#pragma once

#include "core/base.h"
#include "core/itemlist.h"

#include <QString>

#include <memory>

// In-memory description of a table: its fields with data type, size and the
// grid column each one gets. Grids build their columns from it.

class TVTitle : public TVBase {
public:
    const QString &GetCaption() const { return m_caption; }
    void SetCaption(const QString &value) { m_caption = value; }

private:
    QString m_caption;
};

class TVFieldGridProp : public TVBase {
public:
    static constexpr int DefaultWidth = 60;

    TVFieldGridProp();
    TVFieldGridProp(const TVFieldGridProp &) = delete;
    TVFieldGridProp &operator=(const TVFieldGridProp &) = delete;
    ~TVFieldGridProp() override;

    int GetWidth() const { return m_width; }
    TVTitle &GetTitle() { return *m_title; }
    const TVTitle &GetTitle() const { return *m_title; }
    bool GetHidden() const { return m_hidden; }
    void SetHidden(bool value) { m_hidden = value; }

private:
    int m_width = DefaultWidth;
    std::unique_ptr<TVTitle> m_title;
    bool m_hidden = false;
};

class TVFieldProp : public TVBase {
public:
    enum DataType { DataTypeText = 0, DataTypeInteger = 1 };

    // The caption becomes the title of the field's grid column.
    TVFieldProp(const QString &fieldName, const QString &caption, int dataType, int size);
    TVFieldProp(const TVFieldProp &) = delete;
    TVFieldProp &operator=(const TVFieldProp &) = delete;
    ~TVFieldProp() override;

    const QString &GetFieldName() const { return m_fieldName; }
    int GetDataType() const { return m_dataType; }
    // Length of a text field.
    int GetSize() const { return m_size; }
    TVFieldGridProp &GetGridProp() { return *m_gridProp; }
    const TVFieldGridProp &GetGridProp() const { return *m_gridProp; }

private:
    QString m_fieldName;
    int m_dataType;
    int m_size;
    std::unique_ptr<TVFieldGridProp> m_gridProp;
};

using TVItemList_FieldProp = TVTypedItemList<TVFieldProp>;

class TVFieldTableProp : public TVBase {
public:
    TVFieldTableProp(const QString &tableName, const QString &caption);

    const QString &GetTableName() const { return m_tableName; }
    const QString &GetCaption() const { return m_caption; }

    // Appends the field; the description owns it from then on.
    void AddField(std::unique_ptr<TVFieldProp> field);
    int GetFieldCount() const { return m_fields.GetCount(); }
    // Null when index is outside the list.
    TVFieldProp *GetField(int index) const;

private:
    QString m_tableName;
    QString m_caption;
    TVItemList_FieldProp m_fields;
};
