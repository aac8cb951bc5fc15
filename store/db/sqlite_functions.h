#pragma once

#include <QSqlDatabase>
#include <QString>

// SQL functions of the gateway's own that SQLite lacks, added to every
// SQLite connection the gateway opens (TVDBConnection). Nothing stored in
// the database refers to them (no trigger, view or index), so other
// programs can still read and write the file.
//
//   quelvo_contains(text, part)  1 when text holds part without regard to
//                                case, for every alphabet (SQLite's own LIKE
//                                folds ASCII letters only); 0 otherwise, also
//                                when either is NULL. No character of part is
//                                a wildcard.
//   quelvo_hash(value, ...)      a number from 0 to 2^31 - 1 that changes
//                                with any of the values (their kind
//                                included); the message views sum it over
//                                rows to notice which rows changed.
namespace TVSQLiteFunctions {

// The names the message views call.
inline constexpr char kContains[] = "quelvo_contains";
inline constexpr char kHash[] = "quelvo_hash";

// Adds the functions to an open SQLite connection, on its thread. False
// (why in error) when the connection's SQLite library is not the one the
// gateway is linked with, so the functions cannot be added.
bool Register(const QSqlDatabase &db, QString &error);

// What quelvo_contains computes, for the other databases' rows and tests.
bool Contains(const QString &text, const QString &part);

} // namespace TVSQLiteFunctions
