/*
 * Builds the CONTACTEXTENDEDPROP description from a fixed list of text fields and looks up contact
 * properties by keyword. A TVTableInstance owns its field description and its row set.
 * TVExtendedContactProp owns one such table and reads its values through TVRowsInstance::FindRow.
 */
#include "core/tableinstance.h"

TVTableInstance::TVTableInstance(const QString &tableName, const QString &caption)
    : m_fieldTableProp(std::make_unique<TVFieldTableProp>(tableName, caption)),
      m_rows(std::make_unique<TVRowsInstance>())
{
}

TVTableInstance::~TVTableInstance() = default;

TVTableInstance_ContactExtend::TVTableInstance_ContactExtend()
    : TVTableInstance(QStringLiteral("CONTACTEXTENDEDPROP"), QStringLiteral("Contact Extended Record"))
{
    struct FieldRow {
        const char *name;
        const char *caption;
        int size;
        bool hidden;
    };
    // All fields are text. The two ID columns are created hidden, so a grid built from this
    // description does not show them.
    static const FieldRow kFields[] = {
        {"CONTACTEXTENDEDID", "Contact Extended ID", 64, true},
        {"CONTACTID", "Contact ID", 255, true},
        {"KEYWORD", "Keyword", 64, false},
        {"NETT", "NETT", 64, false},
        {"GROSS", "GROSS", 64, false},
    };
    for (const FieldRow &row : kFields) {
        auto field = std::make_unique<TVFieldProp>(QString::fromLatin1(row.name), QString::fromLatin1(row.caption),
                                                   TVFieldProp::DataTypeText, row.size);
        field->GetGridProp().SetHidden(row.hidden);
        GetFieldTableProp().AddField(std::move(field));
    }
}

TVExtendedContactProp::TVExtendedContactProp() : m_table(std::make_unique<TVTableInstance_ContactExtend>()) {}

TVExtendedContactProp::~TVExtendedContactProp() = default;

TVRecordInstance *TVExtendedContactProp::FindByKeyword(const QString &keyword) const
{
    // With a one-field pattern, FindRow returns the first row that holds KEYWORD with a value
    // equal to QVariant(keyword). Rows without KEYWORD never match.
    TVRecordInstance pattern;
    pattern.SetValue(QStringLiteral("KEYWORD"), QVariant(keyword));
    return m_table->GetRows().FindRow(pattern);
}

QString TVExtendedContactProp::GetValue(const QString &keyword, const QString &fieldName) const
{
    const TVRecordInstance *row = FindByKeyword(keyword);
    if (!row)
        return QString();
    const QVariant value = row->GetValue(fieldName);
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toString();
}
