/*
 * Implements the JSON value tree: each TVJSONValue has a type and holds either one QVariant
 * scalar, an ordered list of array items, or an ordered list of named members. Members are looked
 * up by name, first by comparing names one by one and, once there are more than eight, through a
 * hash from name to position that AddMember keeps in step. SetFromVariant maps Qt value types to
 * JSON types for writing. SerializeTo walks the tree depth first into a single output string and
 * checks the abort flag after each child.
 */
#include "desktop/data/json/json_value.h"

#include "core/util.h"
#include "desktop/data/json/json_text.h"
#include "desktop/data/variant_types.h"

#include <QDateTime>

namespace {

// A single static flag that is never set, shared by the overloads that take no abort flag, so
// those calls always run to the end.
const TVJSONAbortFlag &NeverAbort()
{
    static const TVJSONAbortFlag never{false};
    return never;
}

// An invalid QVariant and a null one are both treated as null, and the serializer writes "null"
// for either.
bool IsNullScalar(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// A string scalar's text; day numbers and other numbers with "." whatever
// the locale.
QString StringScalarText(const QVariant &value)
{
    // A number that is not finite makes JSONNumberText return an empty string, so such a String
    // scalar is written as "".
    const int type = value.typeId();
    return IsIntegerMetaType(type) || IsFloatMetaType(type) ? JSONNumberText(value) : value.toString();
}

} // namespace

TVJSONValue::TVJSONValue(JSONValueType type) : m_type(type) {}

TVJSONValue::~TVJSONValue() = default;

namespace {

// Below this many members a look-up compares names one by one.
constexpr size_t kIndexedMembers = 8;

} // namespace

// Members, the name index, items and scalar are all dropped together, so a value that is parsed
// again keeps nothing of its earlier content.
void TVJSONValue::Reset(JSONValueType type)
{
    m_members.clear();
    m_memberIndex.reset();
    m_items.clear();
    m_scalar = QVariant();
    m_type = type;
}

// Members and items are left as they are; Parse calls Reset before setting a scalar.
void TVJSONValue::SetScalar(const QVariant &value, JSONValueType type)
{
    m_scalar = value;
    m_type = type;
}

void TVJSONValue::SetFromVariant(const QVariant &value)
{
    if (IsNullScalar(value)) {
        SetScalar(QVariant(), JSONValueType::Null);
        return;
    }
    // Integer and floating-point values are checked before the switch and are kept unchanged as
    // Number scalars.
    if (IsIntegerMetaType(value.typeId()) || IsFloatMetaType(value.typeId())) {
        SetScalar(value, JSONValueType::Number);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        SetScalar(value, JSONValueType::Boolean);
        return;
    case QMetaType::QDateTime:
        // Dates are stored as day numbers under the String type, so they are written quoted with
        // "." as the separator.
        SetScalar(TVUtil::DateTimeToDayNumber(value.toDateTime()), JSONValueType::String);
        return;
    case QMetaType::QDate:
        SetScalar(TVUtil::DateTimeToDayNumber(value.toDate().startOfDay()), JSONValueType::String);
        return;
    case QMetaType::QTime:
        // A time becomes a fraction of a day: 12:00 gives 43200000 / 86400000 = 0.5.
        SetScalar(value.toTime().msecsSinceStartOfDay() / 86400000.0, JSONValueType::String);
        return;
    case QMetaType::QByteArray:
        // No table of the gateway holds binary data; null keeps the file readable.
        SetScalar(QVariant(), JSONValueType::Null);
        return;
    default:
        SetScalar(value, JSONValueType::String);
    }
}

bool TVJSONValue::AddItem(std::unique_ptr<TVJSONValue> &&value)
{
    // Returns false for a value that is not an array or for a null item, so the reader's item
    // completion fails.
    if (m_type != JSONValueType::Array || !value)
        return false;
    m_items.push_back(std::move(value));
    return true;
}

void TVJSONValue::ClearItems()
{
    m_items.clear();
}

TVJSONValue *TVJSONValue::GetItem(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_items[static_cast<size_t>(index)].get();
}

bool TVJSONValue::AddMember(std::unique_ptr<TVJSONObjectProperties> &&member)
{
    // A duplicate name is refused, which keeps names unique and the index one-to-one.
    if (m_type != JSONValueType::Object || !member || IndexOfMember(member->GetName()) >= 0)
        return false;
    m_members.push_back(std::move(member));
    // The index is built when the ninth member is added, with all nine entered at once; after that
    // each new member adds a single entry.
    if (m_memberIndex) {
        m_memberIndex->insert(m_members.back()->GetName(), static_cast<int>(m_members.size() - 1));
    } else if (m_members.size() > kIndexedMembers) {
        m_memberIndex = std::make_unique<QHash<QString, int>>();
        m_memberIndex->reserve(static_cast<qsizetype>(m_members.size() * 2));
        for (size_t i = 0; i < m_members.size(); ++i)
            m_memberIndex->insert(m_members[i]->GetName(), static_cast<int>(i));
    }
    return true;
}

void TVJSONValue::ClearMembers()
{
    m_members.clear();
    // With the index gone, later look-ups compare names one by one again until there are more than
    // eight members.
    m_memberIndex.reset();
}

TVJSONObjectProperties *TVJSONValue::GetMember(int index) const
{
    if (index < 0 || index >= GetMemberCount())
        return nullptr;
    return m_members[static_cast<size_t>(index)].get();
}

int TVJSONValue::IndexOfMember(const QString &name) const
{
    // The index covers every member, because members are only appended or cleared all at once. A
    // name that is not present gives -1.
    if (m_memberIndex)
        return m_memberIndex->value(name, -1);
    for (size_t i = 0; i < m_members.size(); ++i) {
        if (m_members[i]->GetName() == name)
            return static_cast<int>(i);
    }
    return -1;
}

TVJSONValue *TVJSONValue::MemberValue(const QString &name) const
{
    const int index = IndexOfMember(name);
    return index < 0 ? nullptr : m_members[static_cast<size_t>(index)]->GetValue();
}

void TVJSONValue::SetMemberFromVariant(const QString &name, const QVariant &value)
{
    const int index = IndexOfMember(name);
    // An existing member keeps its position and only its value changes; a member without a value
    // gets a fresh one first.
    if (index >= 0) {
        TVJSONObjectProperties &member = *m_members[static_cast<size_t>(index)];
        if (!member.GetValue())
            member.SetValue(std::make_unique<TVJSONValue>());
        member.GetValue()->SetFromVariant(value);
        return;
    }
    auto fresh = std::make_unique<TVJSONValue>();
    fresh->SetFromVariant(value);
    // On a value that is not an object, AddMember refuses and the new member is not kept.
    AddMember(std::make_unique<TVJSONObjectProperties>(name, std::move(fresh)));
}

QVariant TVJSONValue::GetMemberScalar(const QString &name) const
{
    const TVJSONValue *value = MemberValue(name);
    return value ? value->GetScalar() : QVariant();
}

QString TVJSONValue::Serialize(const TVJSONAbortFlag &abort, bool lineBreaks) const
{
    QString out;
    SerializeTo(out, abort, lineBreaks);
    return out;
}

QString TVJSONValue::Serialize(bool lineBreaks) const
{
    return Serialize(NeverAbort(), lineBreaks);
}

void TVJSONValue::SerializeTo(QString &out, const TVJSONAbortFlag &abort, bool lineBreaks) const
{
    // Line breaks are CRLF, placed after an opening bracket, between children and before the
    // closing bracket, without indentation.
    const QLatin1StringView lineBreak = lineBreaks ? QLatin1StringView("\r\n") : QLatin1StringView();
    switch (m_type) {
    case JSONValueType::String:
        if (IsNullScalar(m_scalar)) {
            out += QLatin1StringView("null");
            return;
        }
        out += u'"';
        out += JSONEscape(JSONRemoveDroppedControls(StringScalarText(m_scalar)));
        out += u'"';
        return;
    case JSONValueType::Boolean: {
        if (IsNullScalar(m_scalar)) {
            out += QLatin1StringView("null");
            return;
        }
        // Both 1 and -1 are written as true and any other number as false, so a scalar of 2 gives
        // "false".
        const int flag = m_scalar.toInt();
        out += (flag == 1 || flag == -1) ? QLatin1StringView("true") : QLatin1StringView("false");
        return;
    }
    case JSONValueType::Number: {
        // A null scalar, or one JSONNumberText cannot turn into a finite number, is written as
        // null.
        const QString text = IsNullScalar(m_scalar) ? QString() : JSONNumberText(m_scalar);
        // A scalar that is no number would make the file unreadable.
        out += text.isEmpty() ? QStringLiteral("null") : text;
        return;
    }
    case JSONValueType::Object:
        if (m_members.empty()) {
            out += QLatin1StringView("{}");
            return;
        }
        out += u'{';
        out += lineBreak;
        for (size_t i = 0; i < m_members.size(); ++i) {
            if (i > 0) {
                out += u',';
                out += lineBreak;
            }
            m_members[i]->SerializeTo(out, abort, lineBreaks);
            // After an abort, the loop stops, but the closing bracket is still appended, so the
            // shortened output stays bracketed.
            if (abort.load(std::memory_order_relaxed))
                break;
        }
        out += lineBreak;
        out += u'}';
        return;
    case JSONValueType::Array:
        if (m_items.empty()) {
            out += QLatin1StringView("[]");
            return;
        }
        out += u'[';
        out += lineBreak;
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (i > 0) {
                out += u',';
                out += lineBreak;
            }
            m_items[i]->SerializeTo(out, abort, lineBreaks);
            if (abort.load(std::memory_order_relaxed))
                break;
        }
        out += lineBreak;
        out += u']';
        return;
    case JSONValueType::Unset:
    case JSONValueType::Null:
        out += QLatin1StringView("null");
        return;
    }
}

bool TVJSONValue::Parse(const QString &text)
{
    return Parse(text, NeverAbort());
}

TVJSONObjectProperties::TVJSONObjectProperties(const QString &name, std::unique_ptr<TVJSONValue> value)
    : m_value(std::move(value))
{
    SetName(name);
}

TVJSONObjectProperties::~TVJSONObjectProperties() = default;

QString TVJSONObjectProperties::Serialize(const TVJSONAbortFlag &abort, bool lineBreaks) const
{
    QString out;
    SerializeTo(out, abort, lineBreaks);
    return out;
}

void TVJSONObjectProperties::SerializeTo(QString &out, const TVJSONAbortFlag &abort, bool lineBreaks) const
{
    out += u'"';
    out += GetName();
    out += QLatin1StringView("\":");
    // A member without a value is written as null, so every name in the output is followed by a
    // value.
    if (m_value)
        m_value->SerializeTo(out, abort, lineBreaks);
    else
        out += QLatin1StringView("null");
}
