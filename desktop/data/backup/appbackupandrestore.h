#pragma once

#include "desktop/data/backup/backup_catalogue.h"
#include "desktop/data/backup/backup_summary.h"
#include "desktop/data/progress/progress_job.h"
#include "store/db/db_connection.h"

#include <QMutex>
#include <QString>

class TVJSONValue;

enum class BackupMode : int { None = 0, Backup = 1, Restore = 2 };

// The backup and restore job: moves the chosen sections (message folders,
// phonebook, GSM devices, tasks) between the database and one backup file.
//
// Starter's order, on the GUI thread: create; set the sections, the
// connection string, the mode and the file (asked for with a file dialog
// using FileFilter and DefaultSuffix before the job starts: a cancelled
// dialog leaves the name empty and the job ends at once, unsucceeded);
// set the status title ("Backup Progress", "Restore Progress"); run it on
// a TVProgressThread. Afterwards read the stop request, then GetSucceeded
// and, without success, GetErrorText; after a successful backup show
// GetSummaryText when it is not empty.
//
// The job opens a connection of its own on the worker thread.
//
// A backup reads each table a row at a time and writes the row straight
// into the file, so its memory stays small whatever the tables hold. Every
// value goes in the form the restore turns back into the same value; one
// that has no such form (a date that is no date, text in an integer
// column) is written as NULL or as the nearest text the restore takes, and
// listed in the summary by table, row and column. A table it cannot read,
// a file it cannot write, a stop or running out of memory leaves no file
// (an old one stays) and says why.
//
// A restore reads the file a piece at a time (TVJSONFileText) and takes
// the rows one by one as the reader finds them, writing them straight into
// the tables, all inside one transaction, so that its memory does not grow
// with the file: any refusal, an unreadable file, a stop or running out of
// memory rolls everything back and says that nothing was changed.
class TVAppBackupAndRestore : public TVBaseProgress {
public:
    static const QString FileFilter;    // "Quelvo Backup (*.qvbk)"
    static const QString DefaultSuffix; // "qvbk"
    static const QString WriteErrorText; // "Error occured when writing backup file."

    TVAppBackupAndRestore();
    ~TVAppBackupAndRestore() override;

    void SetSMSFolders(bool on) { m_smsFolders = on; }
    void SetPhonebook(bool on) { m_phonebook = on; }
    void SetGSMDevices(bool on) { m_gsmDevices = on; }
    void SetTasks(bool on) { m_tasks = on; }
    bool IsChosen(BackupSection section) const;
    void SetConnectionString(const QString &connectionString, const TVDBTimeouts &timeouts = {});
    void SetMode(BackupMode mode) { m_mode = mode; }
    BackupMode GetMode() const { return m_mode; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }

    // Mode Backup or Restore; any other mode does nothing.
    void Run() override;

    // How far a restore that has read reached of the file's total bytes
    // stands: the reading runs from overall step 1 to the step before the
    // last (the commit), the position and the percent inside it following
    // the bytes, so the bar moves with the file however long it takes.
    struct ReadProgress {
        int position = 1;
        int stepPercent = 0;
        bool operator==(const ReadProgress &) const = default;
    };
    static ReadProgress ProgressOfReading(qint64 reached, qint64 total, int overallMax);
    // "Restore SMS Folder - 34% of the backup file read (273.4 MiB of 800.0 MiB)"
    static QString ReadingText(const QString &step, qint64 reached, qint64 total);

    // Why the job did not succeed; empty only after a cancelled dialog.
    QString GetErrorText() const;
    // What a backup could not write as stored (empty: everything was).
    QString GetSummaryText() const;
    int GetSummaryCount() const;

private:
    int ChosenCount() const;
    void Backup();
    void Restore();
    bool WriteSections(const QSqlDatabase &db, class TVBackupWriter &writer, TVBackupSummary &summary);
    // Reads text into the database as it goes; false (error set,
    // everything rolled back) on any failure or a stop.
    bool RestoreFile(class TVJSONFileText &text, const QSqlDatabase &db);
    bool OpenConnection(TVDBConnection &connection);
    void Fail(const QString &text);

    bool m_smsFolders = false;
    bool m_phonebook = false;
    bool m_gsmDevices = false;
    bool m_tasks = false;
    QString m_connectionString;
    TVDBTimeouts m_timeouts;
    BackupMode m_mode = BackupMode::None;
    QString m_fileName;
    mutable QMutex m_errorLock;
    QString m_errorText;
    TVBackupSummary m_summary;
};
