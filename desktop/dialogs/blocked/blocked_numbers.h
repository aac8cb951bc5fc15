#pragma once

#include "store/db/db_error.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// Blocking and unblocking mobile numbers. A blocked number has a row in
// SMSBLOCKED; the engine stores what arrives from it in folder 17 instead of
// the inbox, and the messages it already has in the inbox move to folder 17
// when it is blocked and back when it is unblocked. Rows are read and
// written through the record-object mapper (TVromStore).
//
// Each number is one transaction: its SMSBLOCKED row and the re-typing of
// its messages are written together or not at all. Blocking moves only the
// inbox (folder 0), so deleted messages stay in the trash; unblocking moves
// only folder 17 back, and only once no SMSBLOCKED row is left for the
// number. Numbers match by their exact text, as the engine matches senders.
//
// Used on the thread that owns the connection (the window's, on the main
// thread).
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

    // What a batch did, number by number.
    struct Outcome {
        QStringList done;
        QStringList skipped;
        QList<Failure> failed;
        int messagesMoved = 0;

        bool HasFailures() const { return !failed.isEmpty(); }
    };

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

    // Each number in turn; a failure stops nothing but its own number.
    Outcome BlockAll(const QStringList &numbers);
    Outcome UnblockAll(const QList<Entry> &entries);

    const TVDBError &GetLastError() const { return m_lastError; }

private:
    // Number of SMSBLOCKED rows with that number; -1 (error set) on failure.
    int CountRows(const QString &number);
    // Moves the number's INBOX rows of folder from to folder to.
    bool Retype(const QString &number, int from, int to, int &moved);
    bool Fail(const TVDBError &error);
    Result FailWith(const TVDBError &error);
    // Runs work (which counts the messages it moved) in one transaction on
    // an open connection and commits when it reports Done.
    Result InOneTransaction(const std::function<Result(int &)> &work, int *messagesMoved);

    QSqlDatabase m_db;
    TVDBError m_lastError;
};
