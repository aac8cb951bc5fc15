#pragma once

#include "core/base.h"
#include "core/itemlist.h"
#include "store/db/db_statement.h"

#include <QString>
#include <QStringList>

#include <optional>

// One condition of a record count: a column equal to a value.
class TVFieldQuery : public TVBase {
public:
    // Value kind 1: the value is a number; any other kind: a text.
    static constexpr int kNumber = 1;
    static constexpr int kText = 2;

    const QString &GetFieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name) { m_fieldName = name; }
    const QString &GetValue() const { return m_value; }
    void SetValue(const QString &value) { m_value = value; }
    int GetValueKind() const { return m_valueKind; }
    void SetValueKind(int kind) { m_valueKind = kind; }

private:
    QString m_fieldName;
    QString m_value;
    int m_valueKind = kText;
};

using TVItemList_FieldQuery = TVTypedItemList<TVFieldQuery>;

namespace TVRecordCount {

// "SELECT COUNT(<key>) AS RECORDCOUNT FROM <table>  WHERE a=? AND b=?" with
// one bound value per condition (a number for kind 1, else the text); the
// table and key come from code. nullopt, with why filled, when a condition
// names no column of known (compared without regard to case) or a kind-1
// value is not a number: nothing the user typed is pasted into the text.
std::optional<TVBoundSQL> BuildSQL(const TVItemList_FieldQuery &conditions, const QString &table,
                                   const QString &keyField, const QStringList &known, QString *why = nullptr);

} // namespace TVRecordCount
