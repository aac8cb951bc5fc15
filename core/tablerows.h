#pragma once

#include "core/base.h"
#include "core/itemlist.h"

#include <QString>
#include <QVariant>

// Rows of named values for a table description. A value is a QVariant: an
// invalid QVariant is "unassigned", a null one (QVariant::isNull on a typed
// variant, or QVariant::fromValue(nullptr)) is the database's NULL.
// Field names compare exactly, case included.

class TVFieldValue : public TVBase {
public:
    explicit TVFieldValue(const QString &fieldName) : m_fieldName(fieldName) {}

    const QString &GetFieldName() const { return m_fieldName; }
    const QVariant &GetValue() const { return m_value; }
    void SetValue(const QVariant &value) { m_value = value; }

private:
    QString m_fieldName;
    QVariant m_value;
};

using TVItemList_FieldValue = TVTypedItemList<TVFieldValue>;

// One row.
class TVRecordInstance : public TVBase {
public:
    // Sets the first value of that name, or appends one.
    void SetValue(const QString &fieldName, const QVariant &value);
    // The first value of that name; an invalid QVariant when there is none.
    QVariant GetValue(const QString &fieldName) const;
    // Empty when index is outside the row.
    QString GetFieldName(int index) const;
    int IndexOf(const QString &fieldName) const;
    int GetCount() const { return m_values.GetCount(); }
    TVFieldValue *GetFieldValue(int index) const;

private:
    TVItemList_FieldValue m_values;
};

using TVItemList_RecordInstance = TVTypedItemList<TVRecordInstance>;

class TVRowsInstance : public TVBase {
public:
    void AddRow(std::unique_ptr<TVRecordInstance> row);
    int GetCount() const { return m_rows.GetCount(); }
    TVRecordInstance *GetRow(int index) const;

    // The first row that holds the pattern's last field and agrees with the
    // pattern on every field of it that the row holds (fields the row lacks
    // are passed over). Null for an empty pattern or when no row matches.
    TVRecordInstance *FindRow(const TVRecordInstance &pattern) const;

private:
    TVItemList_RecordInstance m_rows;
};
