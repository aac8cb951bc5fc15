#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// The one way the desktop program asks for a file name. An empty result
// means the user cancelled.
//
// Filters are written the way the program's texts give them,
// "Description|*.a;*.b" (several pairs joined by "|"); the dialog shows them
// as Qt does, "Description (*.a *.b)".
//
// Tests never see a real dialog: setNextFileName queues the answer of the next
// call (an empty name answers "cancelled"), and a fixture installs an
// unanswered handler that a call with no queued answer reaches instead of a
// modal loop. Every call is recorded. Main thread only.
class FileDialog {
public:
    static QString getOpenFileName(QWidget *parent, const QString &filter, const QString &caption = {},
                                   const QString &directory = {});
    // Asks before overwriting an existing file. defaultSuffix ("qvbk" or
    // "*.qvbk") is appended to a chosen name that has no suffix of its own.
    static QString getSaveFileName(QWidget *parent, const QString &filter, const QString &defaultSuffix = {},
                                   const QString &caption = {}, const QString &directory = {});

    // "XLS/XLSX Files|*.xls;*.xlsx" -> "XLS/XLSX Files (*.xls *.xlsx)". A
    // description that already ends in its patterns, "XLS Files (*.xls)", is
    // kept as it stands; a text without "|" is taken as a Qt filter already.
    static QString QtFilter(const QString &filter);
    // name + "." + suffix when name has no suffix; leading "*." or "." of the
    // suffix dropped; name unchanged when empty.
    static QString WithDefaultSuffix(const QString &name, const QString &defaultSuffix);

    // ---- Test support ---------------------------------------------------

    enum class Kind { Open, Save };
    struct Call {
        Kind kind = Kind::Open;
        QString caption;
        QString filter;
        QString defaultSuffix;
    };
    using UnansweredHandler = std::function<QString(const Call &)>;

    static void setNextFileName(const QString &path);
    static void setUnansweredHandler(UnansweredHandler handler);
    static int pendingAnswers();
    static QList<Call> calls();
    static void reset();

private:
    static QString Ask(QWidget *parent, const Call &call, const QString &directory);
};
