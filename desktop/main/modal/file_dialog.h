#pragma once

#include <QList>
#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

// The one way the desktop program asks for a file name. An empty result
// means the user cancelled.
//
// The dialog is always Qt's own, never the desktop's (GTK, portal): those
// work out each file's type from its first bytes too. Its list gets its
// icons and types from the file names alone (TVNameOnlyIconProvider), so
// showing a folder opens none of its files: opening and closing the
// program's own SQLite database outside SQLite drops SQLite's locks. A file
// to open or save that belongs to a database the program has open
// (TVOpenDatabaseFiles) is refused with a message, as if cancelled; only
// getDatabaseFileName, which names a database to connect to, takes one. A
// name to save or to create that is a pattern ("*", typed to see the files
// of a kind) is refused the same way.
//
// Filters are written the way the program's texts give them,
// "Description|*.a;*.b" (several pairs joined by "|"); the dialog shows them
// as Qt does, "Description (*.a *.b)".
//
// Tests never wait in a modal loop: setNextFileName queues the answer of the
// next call (an empty name answers "cancelled"), a fixture installs an
// unanswered handler that a call with no queued answer reaches instead, and
// a journey that wants the real dialog installs a dialog runner. Every call
// is recorded. Main thread only.
class FileDialog {
public:
    static QString getOpenFileName(QWidget *parent, const QString &filter, const QString &caption = {},
                                   const QString &directory = {});
    // Asks before overwriting an existing file. defaultSuffix ("qvbk" or
    // "*.qvbk") is appended to a chosen name that has no suffix of its own.
    static QString getSaveFileName(QWidget *parent, const QString &filter, const QString &defaultSuffix = {},
                                   const QString &caption = {}, const QString &directory = {});
    // The name of a database file to connect to, new or existing; nothing
    // is written to it, so there is no overwrite question.
    static QString getDatabaseFileName(QWidget *parent, const QString &filter, const QString &caption = {},
                                       const QString &directory = {});

    // "XLS/XLSX Files|*.xls;*.xlsx" -> "XLS/XLSX Files (*.xls *.xlsx)". A
    // description that already ends in its patterns, "XLS Files (*.xls)", is
    // kept as it stands; a text without "|" is taken as a Qt filter already.
    static QString QtFilter(const QString &filter);
    // name + "." + suffix when name has no suffix; leading "*." or "." of the
    // suffix dropped; name unchanged when empty.
    static QString WithDefaultSuffix(const QString &name, const QString &defaultSuffix);
    // Whether the file name (not its folders) holds "*" or "?":
    // a pattern, not a name. A file to save or a database to create with
    // such a name is refused with a message, as if cancelled.
    static bool HasWildcard(const QString &path);

    // ---- Test support ---------------------------------------------------

    enum class Kind { Open, Save, Database };
    struct Call {
        Kind kind = Kind::Open;
        QString caption;
        QString filter;
        QString defaultSuffix;
    };
    using UnansweredHandler = std::function<QString(const Call &)>;
    // Gets the real dialog, built as for the user, in place of its modal
    // loop (a journey shows it and lets its folder load); returns the
    // dialog's result. Takes precedence over the unanswered handler.
    using DialogRunner = std::function<int(QFileDialog &, const Call &)>;

    static void setNextFileName(const QString &path);
    static void setUnansweredHandler(UnansweredHandler handler);
    static void setDialogRunner(DialogRunner runner);
    static int pendingAnswers();
    static QList<Call> calls();
    static void reset();

private:
    static QString Ask(QWidget *parent, const Call &call, const QString &directory);
    static void RunDialog(QWidget *parent, const Call &call, const QString &directory, QString &chosen);
};
