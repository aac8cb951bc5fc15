/*
 * Implements the mapper's value comparison and its record containers. Field lists look names up
 * without regard to case. Records keep their current values beside the values last loaded or
 * written. RomValuesEqual underlies state tracking, record equality and filter matching. Each
 * SetValue on a record compares current values with loaded ones to choose between clean and
 * changed, and MarkWritten makes the current values the new loaded ones. Two text builders render
 * a record as filter or order terms for showing.
 */
#include "desktop/data/rom/romobject.h"

#include "desktop/data/variant_types.h"

#include <QStringList>

namespace {

bool IsNumber(const QVariant &value, double &number)
{
    const int type = value.typeId();
    // Bool counts as a number too, so true compares equal to 1.
    if (!IsIntegerMetaType(type) && !IsFloatMetaType(type) && type != QMetaType::Bool)
        return false;
    number = value.toDouble();
    return true;
}

QString ValueText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QChar) {
        QString text = value.toString();
        // Inner quotes are doubled as SQL writes them: O'Brien becomes 'O''Brien'.
        text.replace(u'\'', QStringLiteral("''"));
        return u'\'' + text + u'\'';
    }
    return value.toString();
}

} // namespace

bool RomValuesEqual(const QVariant &a, const QVariant &b)
{
    // Unassigned is tested before NULL, so an unassigned value never equals a NULL one.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    double x = 0;
    double y = 0;
    const bool aNumber = IsNumber(a, x);
    const bool bNumber = IsNumber(b, y);
    if (aNumber || bNumber) {
        bool ok = true;
        if (!aNumber)
            x = a.toString().trimmed().toDouble(&ok);
        if (!bNumber)
            y = b.toString().trimmed().toDouble(&ok);
        return ok && x == y;
    }
    return a == b;
}

bool TVromArray::Add(std::unique_ptr<TVromObject> &&object)
{
    // Null objects are refused as well. An accepted kind of 0 takes objects of any kind.
    if (!object || (m_acceptedKind != 0 && object->GetKind() != m_acceptedKind))
        return false;
    m_items.push_back(std::move(object));
    return true;
}

TVromObject *TVromArray::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[static_cast<size_t>(index)].get();
}

void TVromArray::Delete(int index)
{
    // Later items move down one index.
    if (index >= 0 && index < GetCount())
        m_items.erase(m_items.begin() + index);
}

TVromFieldValue *TVromRecordArray::Find(const QString &name) const
{
    // Names are unique here; the last would count were they not.
    for (int i = GetCount() - 1; i >= 0; --i) {
        TVromFieldValue *field = GetField(i);
        if (field->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

void TVromRecordArray::SetValue(const QString &name, const QVariant &value)
{
    TVromFieldValue *field = Find(name);
    if (!field) {
        auto fresh = std::make_unique<TVromFieldValue>();
        fresh->SetName(name);
        // The pointer is taken before the move, because the move leaves fresh empty. The new field
        // goes last, which keeps the order of first assignment.
        field = fresh.get();
        Add(std::move(fresh));
    }
    field->SetValue(value);
}

QVariant TVromRecordArray::GetValue(const QString &name) const
{
    const TVromFieldValue *field = Find(name);
    return field ? field->GetValue() : QVariant();
}

QString TVromRecordArray::GetNameAt(int index) const
{
    const TVromFieldValue *field = GetField(index);
    return field ? field->GetName() : QString();
}

bool TVromRecordArray::Equals(const TVromRecordArray &other) const
{
    if (GetCount() != other.GetCount())
        return false;
    for (int i = 0; i < GetCount(); ++i) {
        const QString mine = GetNameAt(i);
        const QString theirs = other.GetNameAt(i);
        // Each field is looked up by name on both sides, so order does not matter: {a:1, b:2}
        // equals {B:2, A:1}. Checking the names of both sides catches a name present on only one
        // side, where it reads as unassigned.
        if (!RomValuesEqual(GetValue(mine), other.GetValue(mine)) ||
            !RomValuesEqual(GetValue(theirs), other.GetValue(theirs)))
            return false;
    }
    return true;
}

bool TVromRecordArray::Matches(const TVromRecordArray &filter) const
{
    for (int i = 0; i < filter.GetCount(); ++i) {
        const TVromFieldValue *condition = filter.GetField(i);
        // A filter field whose value is unassigned matches a record that lacks that field, since
        // both read as unassigned.
        if (!RomValuesEqual(GetValue(condition->GetName()), condition->GetValue()))
            return false;
    }
    return true;
}

void TVromRecordObject::SetValue(const QString &name, const QVariant &value)
{
    m_values.SetValue(name, value);
    // Equals also needs the same field count, so setting a field that was never loaded makes the
    // record changed.
    if (m_state == rsClean || m_state == rsChanged)
        m_state = m_values.Equals(m_loaded) ? rsClean : rsChanged;
}

void TVromRecordObject::LoadValue(const QString &name, const QVariant &value)
{
    m_values.SetValue(name, value);
    m_loaded.SetValue(name, value);
    // The record becomes clean whatever its state was before, new or deleted included.
    m_state = rsClean;
}

void TVromRecordObject::CopyValuesFrom(const TVromRecordObject &other)
{
    for (int i = 0; i < other.GetFieldCount(); ++i) {
        const TVromFieldValue *field = other.m_values.GetField(i);
        // Copies go through SetValue, so they update the record's state as any assignment does.
        SetValue(field->GetName(), field->GetValue());
    }
}

void TVromRecordObject::MarkWritten()
{
    // The loaded set is cleared first so that it ends up holding exactly the current fields, in
    // their order.
    m_loaded.Clear();
    for (int i = 0; i < m_values.GetCount(); ++i) {
        const TVromFieldValue *field = m_values.GetField(i);
        m_loaded.SetValue(field->GetName(), field->GetValue());
    }
    m_state = rsClean;
}

QString TVromRecordObject::GetFilterText() const
{
    QStringList terms;
    for (int i = 0; i < m_values.GetCount(); ++i) {
        const TVromFieldValue *field = m_values.GetField(i);
        terms << field->GetName() + u'=' + ValueText(field->GetValue());
    }
    return terms.join(QStringLiteral(" and "));
}

QString TVromRecordObject::GetOrderText() const
{
    QStringList terms;
    for (int i = 0; i < m_values.GetCount(); ++i) {
        const TVromFieldValue *field = m_values.GetField(i);
        // Values are written as their text without quoting, unlike in GetFilterText.
        terms << field->GetName() + u' ' + field->GetValue().toString();
    }
    return terms.join(QStringLiteral(" , "));
}
