#pragma once

#include "store/db/db_error.h"

#include <QList>
#include <QSqlQuery>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// Blocking and unblocking mobile numbers. A blocked number has a row in
// SMSBLOCKED; the engine stores what arrives from it in folder 17 instead of
// the inbox, and the messages it already has in the inbox move to folder 17
// when it is blocked and back when it is unblocked.
//
// A batch (the numbers typed into the dialog, the senders of the selected
// messages, the selected rows of the blocked-number grid - all of them after
// "Select All") is one transaction of a few set statements, however many
// numbers it holds: every SMSBLOCKED row and the re-typing of the messages
// are written together or not at all. Blocking moves only the inbox (folder
// 0), so deleted messages stay in the trash; unblocking moves only folder 17
// back, and only for numbers no SMSBLOCKED row is left for. Numbers match by
// their exact text, as the engine matches senders.
//
// Free of widgets; used on the thread that owns the connection.
class TVBlockedNumbers {
public:
    enum class Result {
        Done,     // blocked or unblocked, committed
        Skipped,  // blank, already blocked, or the row is already gone
        Failed,   // nothing of it was written; GetLastError says why
    };

    // One row of SMSBLOCKED.
    struct Entry {
        QString id;     // SMSBLOCKEDID
        QString number; // MOBILENUMBER
    };

    struct Failure {
        QString number;
        TVDBError error;
    };

    // What a batch did, number by number. A batch that failed wrote
    // nothing: every number it would have written is in failed.
    struct Outcome {
        QStringList done;
        QStringList skipped;
        QList<Failure> failed;
        int messagesMoved = 0;
        // Stopped through the progress callback: nothing was written, and
        // the numbers are neither done nor failed.
        bool stopped = false;

        bool HasFailures() const { return !failed.isEmpty(); }
    };

    // Told after each statement of a batch: statements done and of how many
    // (the total shrinks once the batch knows which numbers are blocked
    // already). Returning false stops the batch before its commit, so that
    // nothing of it is written.
    using Progress = std::function<bool(int done, int total)>;

    explicit TVBlockedNumbers(const QSqlDatabase &db);

    // The numbers of a typed list: one per line, blanks around each cut
    // off, blank lines and repeats of an earlier line left out.
    static QStringList NumbersFromText(const QString &text);

    // Adds the number's SMSBLOCKED row and moves its inbox messages to
    // folder 17. Skipped when the number is blank or already blocked.
    Result Block(const QString &number, int *messagesMoved = nullptr);
    // Deletes the row; when no other row blocks the number any more, its
    // messages in folder 17 go back to the inbox. Skipped when the row is
    // gone already.
    Result Unblock(const Entry &entry, int *messagesMoved = nullptr);

    // Blocks the numbers in one transaction; blank, repeated and already
    // blocked numbers are skipped.
    Outcome BlockAll(const QStringList &numbers);
    // Unblocks the rows in one transaction; rows already gone are skipped.
    Outcome UnblockAll(const QList<Entry> &entries);

    void SetProgress(Progress progress) { m_progress = std::move(progress); }

    const TVDBError &GetLastError() const { return m_lastError; }

private:
    // What a batch of one number did.
    static Result ResultOf(const Outcome &outcome, int *messagesMoved);
    // Runs text once per chunk of values, "%1" in it standing for the
    // chunk's placeholders; the rows of each result go to take (when given)
    // and changed (when given) adds up the rows each run changed. False
    // (error set) on failure.
    bool InChunks(const QString &text, const QStringList &values, const std::function<void(QSqlQuery &)> &take,
                  int *changed = nullptr);
    bool InsertRows(const QStringList &numbers);
    // Runs work in one transaction on an open connection and commits when
    // it succeeded; false (error set, nothing written) otherwise.
    bool InOneTransaction(const std::function<bool()> &work);
    bool Fail(const TVDBError &error);
    // Starts counting a batch's statements, total of them expected.
    void BeginSteps(int total);
    // One statement done; false (error set) when the batch is to stop.
    bool Step();

    QSqlDatabase m_db;
    TVDBError m_lastError;
    Progress m_progress;
    int m_stepsDone = 0;
    int m_stepsTotal = 0;
    bool m_stopped = false;
};
