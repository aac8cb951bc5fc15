#pragma once

#include "store/db/db_connection_string.h"

#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

// One row as the item readers and writers of the adapters see it.
//
// Reading: each getter takes the field's current value as fallback and
// returns it for NULL, so a NULL column keeps what the object had. A column
// that the row lacks, or a value that does not convert, also returns the
// fallback and marks the row failed; the reader then returns Ok().
// Column names compare without regard to case (PostgreSQL folds them).
//
// Writing: the writer sets columns in order; the adapter turns them into
// one INSERT or UPDATE with every value bound.
class TVDBRow {
public:
    TVDBRow() = default;
    TVDBRow(const QSqlRecord &record, TVDBDriver driver);

    bool Contains(const QString &column) const;
    bool IsNull(const QString &column) const;
    // The raw value; invalid (and the row failed) when the column is missing.
    QVariant Value(const QString &column);

    QString Text(const QString &column, const QString &fallback);
    // 8-bit text columns written as Latin-1 bytes read back unchanged.
    QByteArray Latin1(const QString &column, const QByteArray &fallback);
    int Int(const QString &column, int fallback);
    double Double(const QString &column, double fallback);
    // Non-zero is true.
    bool Flag(const QString &column, bool fallback);
    QDateTime DateTime(const QString &column, const QDateTime &fallback);

    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }

    void Set(const QString &column, const QVariant &value);
    void SetText(const QString &column, const QString &value) { Set(column, value); }
    void SetInt(const QString &column, int value) { Set(column, value); }
    void SetFlag(const QString &column, bool value) { Set(column, value ? 1 : 0); }
    void SetDateTime(const QString &column, const QDateTime &value) { Set(column, value); }
    void SetLatin1(const QString &column, const QByteArray &value) { Set(column, QString::fromLatin1(value)); }

    const std::vector<std::pair<QString, QVariant>> &Written() const { return m_written; }
    TVDBDriver GetDriver() const { return m_driver; }

private:
    int IndexOf(const QString &column);

    QSqlRecord m_record;
    TVDBDriver m_driver = TVDBDriver::SQLite;
    std::vector<std::pair<QString, QVariant>> m_written;
    bool m_ok = true;
};
