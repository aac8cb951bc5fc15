#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSettings;

// Which program's file: the daemon keeps its settings in the system-wide file,
// the desktop program in the user's own file (reading the system file while
// the user has none yet).
enum class TVSettingsScope { System, User };

// Where the settings file lives. The environment variable QUELVO_CONFIG, when
// set and not empty, names the file for every scope (tests and packaged
// installs use it).
class TVSettingsLocation {
public:
    static const char *EnvironmentVariable() { return "QUELVO_CONFIG"; }
    static QString SystemFilePath();   // /etc/quelvo/quelvo.conf
    static QString UserFilePath();     // $XDG_CONFIG_HOME/quelvo/quelvo.conf
    static QString PathForReading(TVSettingsScope scope);
    static QString PathForWriting(TVSettingsScope scope);
};

// Where a value stands in the file as written, and what is wrong with its
// raw text (see TVSettingsFile::ScanValues).
struct TVSettingsLine {
    int line = 0;                 // 1-based
    bool cut = false;             // an unquoted ";" after some text
    // The cut follows a quoted part: a double quote inside the value closed
    // the quotes early (it had to be written \").
    bool cutAfterQuote = false;
    bool unbalancedQuote = false; // a double quote that is never closed
    // Not 0: the same key stood on this earlier line too (the file's last
    // value is the one read).
    int earlierLine = 0;
};

// Every value line of a file by full key path ("Group/Sub/Name", as QSettings
// names it); a key given more than once keeps its last line.
using TVSettingsScan = QHash<QString, TVSettingsLine>;

// A value the reader could not take: the key (full path), its line in the
// file (0 when unknown) and why.
struct TVSettingsRefusal {
    QString key;
    int line = 0;
    QString reason;

    // "Services/ConnectPassword (line 4): <reason>"
    QString Describe() const;
};

// Reads single values with the keep rule: a value that is absent or of the
// wrong kind leaves the target as it was. The file is INI text, so an integer
// is any value that parses as a 32-bit decimal number (an unsigned one above
// 2^31-1 wraps as a DWORD would); a flag is on for every integer but 0.
//
// scan (see TVSettingsFile::ScanValues) tells which text values the file
// holds with an unquoted ";" (QSettings reads only the part before it) or
// with a quote that is never closed: such a value is refused like one of the
// wrong kind, and a line goes into warnings. Every refused value, of either
// kind, is also listed in refusals with its line, for readers that must not
// run on a kept default (the daemon).
class TVSettingsValueReader {
public:
    explicit TVSettingsValueReader(const QSettings &settings, const TVSettingsScan *scan = nullptr,
                                   QStringList *warnings = nullptr, QList<TVSettingsRefusal> *refusals = nullptr)
        : m_settings(settings), m_scan(scan), m_warnings(warnings), m_refusals(refusals)
    {
    }

    bool ReadInteger(const QString &name, int &target) const;
    bool ReadFlag(const QString &name, bool &target) const;
    // A missing value keeps the target too (not emptied), so a hand-written
    // file that lacks a line never wipes a default.
    bool ReadText(const QString &name, QString &target) const;

    // Pure conversions behind the reads, for values already in hand.
    static bool ToInteger(const QVariant &value, int &target);
    static bool ToText(const QVariant &value, QString &target);

private:
    QString FullKey(const QString &name) const;
    void Refuse(const QString &name, const QString &reason) const;
    // False (and the value refused) when the raw text cannot be read whole;
    // text: a value cut at an unquoted ";" counts too.
    bool CheckRawText(const QString &name, bool text) const;

    const QSettings &m_settings;
    const TVSettingsScan *m_scan;
    QStringList *m_warnings;
    QList<TVSettingsRefusal> *m_refusals;
};

// Opening and saving the file. Loading never asks for write access; saving
// creates the folder and the file (owner read and write only, since the file
// holds passwords), never widens the mode of an existing file, and takes
// away any access for others that an existing file had.
class TVSettingsFile {
public:
    enum class Status { Ok, Missing, AccessError, FormatError };

    // Missing when the file does not exist; AccessError when it cannot be
    // read (also when a folder on its way may not be entered, so whether it
    // exists is unknown); FormatError when QSettings cannot parse it.
    static Status CheckReadable(const QString &fileName);
    // Creates the folder and, when absent, an empty file with mode 0600.
    static Status PrepareForWriting(const QString &fileName, QString *errorText);
    // Every value line of the file (keys as full paths, "Group/Sub/Name")
    // with its line number, and whether its raw text is cut or has a quote
    // that is never closed. In an INI file ";" starts a comment, so a
    // hand-written
    //   DBConnectionString=Driver=QPSQL;Host=db;Password=x
    // reads back as "Driver=QPSQL" alone; the value must be quoted. A
    // comment after a quoted value ("x" ; note) is fine. Empty when the file
    // cannot be read.
    static TVSettingsScan ScanValues(const QString &fileName);
    // Removes group-write and every "other" bit from an existing file.
    static bool RestrictPermissions(const QString &fileName);
    static QString StatusText(Status status);
};
