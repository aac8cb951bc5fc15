#pragma once

#include <QList>
#include <QString>

// The database connection string is a key=value list of our own, separated by
// ";", for example
//   Driver=QSQLITE;Database=/var/lib/quelvo/quelvo.db
//   Driver=QPSQL;Host=localhost;Port=5432;Database=quelvo;User=quelvo;Password=...
// An empty string means the embedded SQLite database in its default file.
// A value that must hold ";" is written in double quotes; a quote inside such
// a value is doubled ("a""b" is a"b). Keys compare without regard to case.
struct TVConnectionStringItem {
    QString key;
    QString value;
    // A segment without "=". Nothing reads it, and a log never shows it: it
    // is most likely the tail of a secret that held an unquoted ";".
    bool bare = false;
};

class TVConnectionString {
public:
    // Items in the order written; blank segments are skipped, a segment
    // without "=" becomes a key with an empty value. Never fails.
    static QList<TVConnectionStringItem> Parse(const QString &text);

    // Value of the first item with that key (case-insensitive); empty when none.
    static QString Value(const QString &text, const QString &key);

    // True for the keys whose value is a secret: Password, Pwd, PassWd.
    static bool IsSecretKey(const QString &key);

    // The string with every secret value (and every bare segment) replaced
    // by "****", safe for a log line or a status screen. Other items keep
    // their text.
    static QString Masked(const QString &text);
    // Whether a secret of the string is the mask Masked puts in its place:
    // the string came from a log or a status report, and its password is
    // not the database's.
    static bool HasMaskedSecret(const QString &text);
};
