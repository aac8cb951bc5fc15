/*
 * Keeps a row as an ordered list of named QVariant values, each found by a linear name search
 * through IndexOf. A row set matches its rows against a pattern row in FindRow.
 */
#include "core/tablerows.h"

void TVRecordInstance::SetValue(const QString &fieldName, const QVariant &value)
{
    // Updating in place keeps each name at most once in a row, at the position where it was first
    // set.
    const int index = IndexOf(fieldName);
    if (index >= 0) {
        m_values.GetItem(index)->SetValue(value);
        return;
    }
    auto fieldValue = std::make_unique<TVFieldValue>(fieldName);
    fieldValue->SetValue(value);
    m_values.Add(std::move(fieldValue));
}

QVariant TVRecordInstance::GetValue(const QString &fieldName) const
{
    const int index = IndexOf(fieldName);
    return index < 0 ? QVariant() : m_values.GetItem(index)->GetValue();
}

QString TVRecordInstance::GetFieldName(int index) const
{
    const TVFieldValue *value = GetFieldValue(index);
    return value ? value->GetFieldName() : QString();
}

int TVRecordInstance::IndexOf(const QString &fieldName) const
{
    for (int i = 0; i < m_values.GetCount(); ++i) {
        if (m_values.GetItem(i)->GetFieldName() == fieldName)
            return i;
    }
    return -1;
}

TVFieldValue *TVRecordInstance::GetFieldValue(int index) const
{
    return index < 0 ? nullptr : m_values.GetItem(index);
}

void TVRowsInstance::AddRow(std::unique_ptr<TVRecordInstance> row)
{
    if (row)
        m_rows.Add(std::move(row));
}

TVRecordInstance *TVRowsInstance::GetRow(int index) const { return index < 0 ? nullptr : m_rows.GetItem(index); }

TVRecordInstance *TVRowsInstance::FindRow(const TVRecordInstance &pattern) const
{
    const int last = pattern.GetCount() - 1;
    if (last < 0)
        return nullptr;
    for (int r = 0; r < m_rows.GetCount(); ++r) {
        TVRecordInstance *row = m_rows.GetItem(r);
        // Pattern fields the row lacks are skipped, but a row is returned only on reaching the
        // last pattern field, so a row lacking that field never matches. For the pattern {A=1,
        // B=2}, row {B=2} matches, row {A=1} does not, and row {A=1, B=3} breaks at B.
        for (int p = 0; p <= last; ++p) {
            const TVFieldValue *wanted = pattern.GetFieldValue(p);
            const int column = row->IndexOf(wanted->GetFieldName());
            if (column < 0)
                continue;
            if (row->GetFieldValue(column)->GetValue() != wanted->GetValue())
                break;
            if (p == last)
                return row;
        }
    }
    return nullptr;
}
