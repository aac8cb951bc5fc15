#pragma once

#include "desktop/data/json/json_value.h"
#include "store/db/db_connection_string.h"
#include "store/db/db_error.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// How one value of a table crosses into a backup file and back. The restore
// reads a file value for its column (FileValueToColumn: the check every
// value of a file passes); the backup writes a stored value as the file
// form that this check turns back into the same value, and where there is
// none, as the nearest form the check takes, saying why (ColumnToFileValue).

// A date and a time of day as the database keeps it: local wall-clock
// digits without a time zone, to the microsecond. A time that a
// daylight-saving change skips or repeats is one value like any other.
struct TVWallClock {
    QDate date;
    qint64 micros = 0; // since the date's midnight

    bool operator==(const TVWallClock &) const = default;

    // "yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss" with up to six
    // fraction digits (a "T" may stand for the blank, an " AD" follow);
    // nothing for any other text, or a date outside the years 1 to 9999.
    static std::optional<TVWallClock> FromText(const QString &text);
    // The digits of a date-time in local time.
    static std::optional<TVWallClock> FromDateTime(const QDateTime &value);
    // A day number: days since 30 December 1899, the time of day as the
    // fraction (taken from the days before that date, as they count back);
    // exactly to the microsecond when written in plain decimals.
    static std::optional<TVWallClock> FromDayNumberText(const QString &text);

    // The day number as a backup writes it: the shortest text of the
    // floating-point value when that reads back to this very value (every
    // time to the millisecond), else twelve decimals.
    QString DayNumberText() const;
    // Rounded to fraction digits (3 or 6).
    TVWallClock Rounded(int fractionDigits) const;
    // "yyyy-MM-dd HH:mm:ss." and the fraction digits.
    QString Text(int fractionDigits) const;
};

// The kind of a table column, as a backup treats it.
enum class BackupColumnKind { Text, Integer, Real, Boolean, DateTime, Other };

struct TVBackupColumn {
    QString name; // as the database reports it
    BackupColumnKind kind = BackupColumnKind::Other;
    // The whole numbers an integer column takes.
    qint64 minimum = 0;
    qint64 maximum = 0;
};

// The table's columns in table order; false (error set) when they cannot be
// read.
bool ReadBackupColumns(const QSqlDatabase &db, const QString &table, QList<TVBackupColumn> &columns, TVDBError &error);

// Fraction digits a date-time keeps in the database: SQLite's text holds
// milliseconds, PostgreSQL's time stamp microseconds.
int DateTimeDigits(TVDBDriver driver);

// Restore's reading of a file value for its column: the value to bind (an
// invalid QVariant for NULL), or nothing with why (it holds no date-time, a
// fraction or an out-of-range number where an integer belongs, an object or
// array). Number texts take "." as decimal separator whatever the locale.
std::optional<QVariant> FileValueToColumn(const TVJSONValue &value, const TVBackupColumn &column, TVDBDriver driver,
                                          QString &why);

// Backup's writing of a stored value (not NULL). value is what goes into
// the row object (null: the member is left out, the column restores as its
// default); problem is empty when the restore brings the stored value back
// as it is, and otherwise says what the backup wrote instead and why.
struct TVFileValue {
    std::unique_ptr<TVJSONValue> value;
    QString problem;
};
TVFileValue ColumnToFileValue(const QVariant &stored, const TVBackupColumn &column, TVDBDriver driver);
