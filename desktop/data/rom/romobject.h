#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// The record-object mapper: rows of one table as records of named values,
// without a model class per table. Field names compare without regard to
// case (PostgreSQL folds column names). A value is a QVariant: invalid is
// "unassigned", a null one is the database's NULL.

enum RomKind : int {
    rkFieldValue = 1,
    rkArray = 2,
    rkProxy = 4,
    rkModel = 5,
    rkRecordArray = 7,
    rkRecordObject = 8,
    rkStore = 9,
    rkGridFieldDef = 10,
    rkGrid = 11,
};

// What a record is to its table, and so what writing it back does.
enum RecordState : int {
    rsCreated = 0, // not classified yet: written as nothing
    rsClean = 1,   // as in the table: nothing
    rsNew = 2,     // INSERT
    rsChanged = 3, // UPDATE of the row with the record's key
    rsDeleted = 4, // DELETE of the row with the record's key
};

// Two values as the mapper compares them: unassigned equals unassigned,
// NULL equals NULL, numbers by value (a number text counts as its number),
// anything else as QVariant compares it.
bool RomValuesEqual(const QVariant &a, const QVariant &b);

class TVromObject {
public:
    explicit TVromObject(int kind) : m_kind(kind) {}
    TVromObject(const TVromObject &) = delete;
    TVromObject &operator=(const TVromObject &) = delete;
    virtual ~TVromObject() = default;

    int GetKind() const { return m_kind; }

private:
    int m_kind;
};

class TVromFieldValue : public TVromObject {
public:
    TVromFieldValue() : TVromObject(rkFieldValue) {}
    const QString &GetName() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    const QVariant &GetValue() const { return m_value; }
    void SetValue(const QVariant &value) { m_value = value; }

private:
    QString m_name;
    QVariant m_value;
};

// Owning list that takes only objects of one kind (0: any).
class TVromArray : public TVromObject {
public:
    explicit TVromArray(int acceptedKind = 0) : TVromObject(rkArray), m_acceptedKind(acceptedKind) {}

    // False, and object left with the caller, for an object of another kind.
    bool Add(std::unique_ptr<TVromObject> &&object);
    // Null when index is outside the list.
    TVromObject *GetItem(int index) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetAcceptedKind() const { return m_acceptedKind; }
    void Clear() { m_items.clear(); }
    // Ignored out of range.
    void Delete(int index);

protected:
    TVromArray(int kind, int acceptedKind) : TVromObject(kind), m_acceptedKind(acceptedKind) {}

private:
    int m_acceptedKind;
    std::vector<std::unique_ptr<TVromObject>> m_items;
};

// The fields of one record, one value per name, in the order the names
// were first set.
class TVromRecordArray : public TVromArray {
public:
    TVromRecordArray() : TVromArray(rkRecordArray, rkFieldValue) {}

    void SetValue(const QString &name, const QVariant &value);
    // Unassigned when there is no such field.
    QVariant GetValue(const QString &name) const;
    TVromFieldValue *Find(const QString &name) const;
    TVromFieldValue *GetField(int index) const { return static_cast<TVromFieldValue *>(GetItem(index)); }
    // Empty when index is out of range.
    QString GetNameAt(int index) const;
    // Both empty, or the same number of fields with equal values under the
    // names of either.
    bool Equals(const TVromRecordArray &other) const;
    // Every field of filter has an equal value here; a filter without fields
    // matches everything.
    bool Matches(const TVromRecordArray &filter) const;
};

class TVromRecordObject : public TVromObject {
public:
    TVromRecordObject() : TVromObject(rkRecordObject) {}

    // Sets the current value. A clean or changed record becomes clean when
    // its values equal the loaded ones again and changed otherwise; new,
    // deleted and unclassified records keep their state.
    void SetValue(const QString &name, const QVariant &value);
    QVariant GetValue(const QString &name) const { return m_values.GetValue(name); }
    // Current and loaded value at once; the record is clean.
    void LoadValue(const QString &name, const QVariant &value);
    bool HasField(const QString &name) const { return m_values.Find(name) != nullptr; }
    int GetFieldCount() const { return m_values.GetCount(); }
    QString GetFieldName(int index) const { return m_values.GetNameAt(index); }
    const TVromRecordArray &GetValues() const { return m_values; }
    const TVromRecordArray &GetLoadedValues() const { return m_loaded; }
    void SetState(int state) { m_state = state; }
    int GetState() const { return m_state; }
    // SetValue of every current field of other.
    void CopyValuesFrom(const TVromRecordObject &other);
    bool Matches(const TVromRecordObject &filter) const { return m_values.Matches(filter.m_values); }
    // After a successful write: the loaded values are the current ones.
    void MarkWritten();

    // name=value joined by " and ", text values quoted with inner quotes
    // doubled; for showing and logging. The store builds its SQL from the
    // fields themselves, with every value bound.
    QString GetFilterText() const;
    // name + " " + value joined by " , ".
    QString GetOrderText() const;

private:
    TVromRecordArray m_values;
    TVromRecordArray m_loaded;
    int m_state = rsCreated;
};
