#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// One value to put into a settings file: its path below the version's group
// ("Services/SMSServerPort") and the value (a text or a whole number).
struct TVSettingsChange {
    QString path;
    QVariant value;

    bool operator==(const TVSettingsChange &other) const { return path == other.path && value == other.value; }
};

// Changes single values of an INI file where they stand, the way a person
// edits it: every other line (comments, keys of other programs or versions,
// blank lines, the order, the layout of sections and keys) stays byte for
// byte. Rewriting the file through QSettings would sort it and drop its
// comments: a file an administrator or scripts/run.sh wrote and commented
// must not change behind them.
//
// A key is recognised in both layouts QSettings reads, a section named
// after the whole group ("[SOFTWARE/Quelvo/PC Vantrel/2.5.8]" with
// "Services\SMSServerPort=") and QSettings' own ("[SOFTWARE]" with
// "Quelvo\PC%20Vantrel\2.5.8\Services\SMSServerPort="): names as QSettings
// unescapes them. A value that stands on several lines is changed on each.
// A comment after a value ("2026 ; the link") stays. A key the file lacks is
// added after the last value line of the section that holds the group (the
// most specific one), else in a new section named after the group at the
// end.
class TVSettingsText {
public:
    // The text with the changes made; group: "SOFTWARE/Quelvo/PC Vantrel/2.5.8".
    static QByteArray Apply(const QByteArray &text, const QString &group, const QList<TVSettingsChange> &changes);

    // The value as it goes after "=": numbers as they are; texts escaped as
    // QSettings reads them back ("\\" and "\"" escaped, control characters
    // as "\x.."), in double quotes when they hold ";", ",", "=", a double
    // quote, a backslash or blanks at either end (an unquoted ";" would cut
    // the value, and the daemon refuses a quote it cannot pair).
    static QByteArray ValueText(const QVariant &value);
    // A key name in QSettings' escaping: "/" as "\", characters other than
    // letters, digits, "_", "-" and "." as "%XX".
    static QByteArray KeyText(const QString &path);

    // Makes the changes in the file: read, changed, written to a temporary
    // file beside it with the old file's owner, group and access rights
    // (a new file: owner only), read back through QSettings to check every
    // changed value, and only then renamed over it. A file QSettings cannot
    // read is left alone. False with the reason in error.
    static bool Write(const QString &fileName, const QString &group, const QList<TVSettingsChange> &changes,
                      QString &error);
};
