#pragma once

#include "core/base.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Type codes of a JSON value; the numbers are the stored form.
enum class JSONValueType : int {
    Unset = 0,
    String = 1,
    Boolean = 2,
    Number = 3,
    Object = 4,
    Array = 5,
    Null = 6,
};

// Set by another thread (a progress job's stop request) to make the reader
// and the writer stop early.
using TVJSONAbortFlag = std::atomic<bool>;

class TVBaseJSONClass : public TVSuperBase {
public:
    // The value's JSON text.
    virtual QString Serialize(const TVJSONAbortFlag &abort, bool lineBreaks) const = 0;
};

class TVJSONFileText;
class TVJSONObjectProperties;
class TVJSONValue;

// What a reader does with an item of an array it has just read: keep it in
// the array, or hand it on (the sink now owns it and the array stays
// without it), or fail the reading. A restore takes a backup's rows one by
// one this way instead of holding the whole table in the tree.
enum class JSONItemUse { Keep, Taken, Fail };
// path: the member names from the root object down to the array.
using TVJSONItemSink = std::function<JSONItemUse(const QStringList &path, std::unique_ptr<TVJSONValue> &item)>;

// One node of a JSON tree. A value owns its members (objects) and items
// (arrays); a member owns its value, so freeing the root frees the tree.
//
// The scalar holds: for a string a text, or a database value whose text is
// written (a date-time is kept as its day number); for a boolean a bool; for
// a number a number, or the number's text as the reader found it; nothing for
// the other types.
//
// The reader accepts exactly the forms this gateway's backup files have
// always been read with, quirks included: a number runs up to the next ","
// or closing bracket, stray characters after a literal are passed over, a
// missing final "}" keeps the members read so far. It only adds a nesting
// limit so that hostile input cannot exhaust the stack.
class TVJSONValue : public TVBaseJSONClass {
public:
    // Deeper texts are refused by the reader.
    static constexpr int MaxNesting = 256;

    explicit TVJSONValue(JSONValueType type = JSONValueType::Unset);
    TVJSONValue(const TVJSONValue &) = delete;
    TVJSONValue &operator=(const TVJSONValue &) = delete;
    ~TVJSONValue() override;

    JSONValueType GetType() const { return m_type; }
    void SetScalar(const QVariant &value, JSONValueType type);
    // The type follows the value: NULL (and an unassigned value) null, text
    // string, bool boolean, integral and floating-point numbers number;
    // a date-time becomes a string holding its day number; binary data
    // has no text form here and becomes null; any other kind a string.
    void SetFromVariant(const QVariant &value);
    QVariant GetScalar() const { return m_scalar; }

    // Appends when this value is an array and returns true; otherwise value
    // is left untouched with the caller.
    bool AddItem(std::unique_ptr<TVJSONValue> &&value);
    void ClearItems();
    // Null when index is outside the items.
    TVJSONValue *GetItem(int index) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }

    // Adds when this value is an object and no member has that name (exact
    // comparison); otherwise member is left untouched with the caller. A
    // member keeps the name it was added with (the object indexes it).
    bool AddMember(std::unique_ptr<TVJSONObjectProperties> &&member);
    void ClearMembers();
    TVJSONObjectProperties *GetMember(int index) const;
    int GetMemberCount() const { return static_cast<int>(m_members.size()); }
    // Index of the first member whose name equals name exactly; -1 when none.
    int IndexOfMember(const QString &name) const;
    // The named member's value, or null.
    TVJSONValue *MemberValue(const QString &name) const;
    // Refills the named member's value, or adds a new member (objects only).
    void SetMemberFromVariant(const QString &name, const QVariant &value);
    // The named member's scalar; an invalid QVariant when there is none.
    QVariant GetMemberScalar(const QString &name) const;

    QString Serialize(const TVJSONAbortFlag &abort, bool lineBreaks) const override;
    QString Serialize(bool lineBreaks = true) const;
    // Appends the text to out; what Serialize returns.
    void SerializeTo(QString &out, const TVJSONAbortFlag &abort, bool lineBreaks) const;

    // Replaces this value by the one the text holds; false when the text is
    // refused, and an object or array then ends empty. A set abort flag ends
    // the reading early without error, keeping what was complete.
    bool Parse(const QString &text, const TVJSONAbortFlag &abort);
    bool Parse(const QString &text);
    // The same, offering every array item to sink as soon as it is read.
    bool Parse(const QString &text, const TVJSONAbortFlag &abort, const TVJSONItemSink &sink);
    // The same over a file read a piece at a time: an object or array is
    // never held whole (a single value longer than a MiB is refused). After
    // a failure of the file's own (text.Failed()) the result is not the
    // file's.
    bool Parse(TVJSONFileText &text, const TVJSONAbortFlag &abort, const TVJSONItemSink &sink);

private:
    template <class Text>
    friend class TVJSONReader;

    void Reset(JSONValueType type);

    JSONValueType m_type = JSONValueType::Unset;
    QVariant m_scalar;
    std::vector<std::unique_ptr<TVJSONObjectProperties>> m_members;
    // Member positions by name, once an object has more than a few members:
    // a reader checks every new name against all before it, which would
    // otherwise take quadratic time on a wide object.
    std::unique_ptr<QHash<QString, int>> m_memberIndex;
    std::vector<std::unique_ptr<TVJSONValue>> m_items;
};

class TVBaseJSONObjectProperties : public TVBaseJSONClass {
public:
    const QString &GetName() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

private:
    QString m_name;
};

// One member of an object: a name and the value it owns.
class TVJSONObjectProperties : public TVBaseJSONObjectProperties {
public:
    TVJSONObjectProperties() = default;
    TVJSONObjectProperties(const QString &name, std::unique_ptr<TVJSONValue> value);
    TVJSONObjectProperties(const TVJSONObjectProperties &) = delete;
    TVJSONObjectProperties &operator=(const TVJSONObjectProperties &) = delete;
    ~TVJSONObjectProperties() override;

    TVJSONValue *GetValue() const { return m_value.get(); }
    // Frees the value held before.
    void SetValue(std::unique_ptr<TVJSONValue> value) { m_value = std::move(value); }

    // "\"name\":" and the value's text ("null" without a value).
    QString Serialize(const TVJSONAbortFlag &abort, bool lineBreaks) const override;
    void SerializeTo(QString &out, const TVJSONAbortFlag &abort, bool lineBreaks) const;

private:
    std::unique_ptr<TVJSONValue> m_value;
};
