#pragma once

#include "core/base.h"
#include "core/tablemeta.h"
#include "core/tablerows.h"

#include <QString>

#include <memory>

// A table description with its rows.
class TVTableInstance : public TVBase {
public:
    TVTableInstance(const QString &tableName, const QString &caption);
    TVTableInstance(const TVTableInstance &) = delete;
    TVTableInstance &operator=(const TVTableInstance &) = delete;
    ~TVTableInstance() override;

    TVFieldTableProp &GetFieldTableProp() { return *m_fieldTableProp; }
    const TVFieldTableProp &GetFieldTableProp() const { return *m_fieldTableProp; }
    TVRowsInstance &GetRows() { return *m_rows; }
    const TVRowsInstance &GetRows() const { return *m_rows; }

    // Name of the QSqlDatabase connection the rows would come from; kept for
    // the caller, not used here.
    const QString &GetConnection() const { return m_connectionName; }
    void SetConnection(const QString &connectionName) { m_connectionName = connectionName; }

private:
    std::unique_ptr<TVFieldTableProp> m_fieldTableProp;
    std::unique_ptr<TVRowsInstance> m_rows;
    QString m_connectionName;
};

// Description of CONTACTEXTENDEDPROP: keyword rows with NETT and GROSS values
// per contact.
class TVTableInstance_ContactExtend : public TVTableInstance {
public:
    TVTableInstance_ContactExtend();
};

// The extended properties of one contact, behind the "<#CONTACTEXT#" tag.
// Nothing loads rows into it yet, so every lookup gives the empty text.
class TVExtendedContactProp : public TVBase {
public:
    TVExtendedContactProp();
    TVExtendedContactProp(const TVExtendedContactProp &) = delete;
    TVExtendedContactProp &operator=(const TVExtendedContactProp &) = delete;
    ~TVExtendedContactProp() override;

    TVTableInstance_ContactExtend &GetTable() { return *m_table; }
    const TVTableInstance_ContactExtend &GetTable() const { return *m_table; }

    // The first row whose KEYWORD equals the keyword; null when none.
    TVRecordInstance *FindByKeyword(const QString &keyword) const;
    // That row's value of the field as text; empty when there is no such
    // row, the row lacks the field, or the value is NULL.
    QString GetValue(const QString &keyword, const QString &fieldName) const;

private:
    std::unique_ptr<TVTableInstance_ContactExtend> m_table;
};
