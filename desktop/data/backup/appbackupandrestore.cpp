#include "desktop/data/backup/appbackupandrestore.h"

#include "desktop/data/backup/backup_table_bridge.h"
#include "desktop/data/backup/backup_writer.h"
#include "desktop/data/json/json_file_text.h"
#include "desktop/data/json/json_value.h"
#include "store/db/db_connection.h"
#include "store/db/search_index_schema.h"
#include "store/db/db_statement.h"
#include "store/db/db_transaction.h"

#include <QLocale>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>

#include <algorithm>
#include <map>
#include <new>
#include <optional>

#include <vector>

const QString TVAppBackupAndRestore::FileFilter = QStringLiteral("Quelvo Backup (*.qvbk)");
const QString TVAppBackupAndRestore::DefaultSuffix = QStringLiteral("qvbk");
const QString TVAppBackupAndRestore::WriteErrorText = QStringLiteral("Error occured when writing backup file.");

namespace {

QString BackupStepText(BackupSection section)
{
    switch (section) {
    case BackupSection::SMSFolders:
        return QStringLiteral("Read SMS Folder from database");
    case BackupSection::Phonebook:
        return QStringLiteral("Read Phonebook from database");
    case BackupSection::GSMDevices:
        return {}; // the devices are read under the step text before them
    case BackupSection::Tasks:
        return QStringLiteral("Read SMS Task from database");
    }
    return {};
}

QString RestoreStepText(BackupSection section)
{
    switch (section) {
    case BackupSection::SMSFolders:
        return QStringLiteral("Restore SMS Folder");
    case BackupSection::Phonebook:
        return QStringLiteral("Restore Phonebook");
    case BackupSection::GSMDevices:
        return QStringLiteral("Restore GSM Devices");
    case BackupSection::Tasks:
        return QStringLiteral("Restore SMS Task");
    }
    return {};
}

QString SectionDescription(BackupSection section)
{
    switch (section) {
    case BackupSection::SMSFolders:
        return QStringLiteral("the SMS folders");
    case BackupSection::Phonebook:
        return QStringLiteral("the phonebook");
    case BackupSection::GSMDevices:
        return QStringLiteral("the GSM devices");
    case BackupSection::Tasks:
        return QStringLiteral("the SMS tasks");
    }
    return {};
}

// The section and table whose rows an array at path holds: the section's
// array itself for the devices, else a member of the section object.
const TVBackupTable *TableAt(const QStringList &path, const TVBackupSectionInfo *&section)
{
    for (const TVBackupSectionInfo &info : BackupSections()) {
        if (path.value(0) != info.member)
            continue;
        section = &info;
        if (info.tableIsMember)
            return path.size() == 1 ? &info.tables.first() : nullptr;
        if (path.size() != 2)
            return nullptr;
        for (const TVBackupTable &table : info.tables) {
            if (table.member == path.at(1))
                return &table;
        }
        return nullptr;
    }
    return nullptr;
}

// Unprepared: PostgreSQL cannot prepare DDL nor SET.
bool RunUnprepared(const QSqlDatabase &db, const QStringList &statements, TVDBError &error)
{
    for (const QString &statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            error = TVDBError::From(query.lastError(), statement.left(60));
            return false;
        }
    }
    return true;
}

// The command time-out is meant for the window's queries. A backup or
// restore of a big database runs statements far longer (reading a table of
// a million messages row by row, emptying it, building its trigram index
// anew), so inside the job's own transaction they may take what they need.
// Waiting for another user's lock stays bounded by the command time-out: a
// database kept busy fails the job with a reason instead of hanging it.
// SQLite has no statement time-out; its busy time-out bounds only lock
// waits already.
bool LiftStatementTimeout(const QSqlDatabase &db, TVDBError &error)
{
    if (DBDriverOf(db) != TVDBDriver::PostgreSQL)
        return true;
    return ExecSQL(db, {QStringLiteral("SELECT set_config('lock_timeout', current_setting('statement_timeout'), true)"), {}},
                   error) &&
           ExecSQL(db, {QStringLiteral("SELECT set_config('statement_timeout', '0', true)"), {}}, error);
}

const QString kBackupStopped = QStringLiteral("The backup was stopped; no file was written.");
const QString kRestoreStopped = QStringLiteral("The restore was stopped; nothing was changed.");

} // namespace

TVAppBackupAndRestore::TVAppBackupAndRestore() = default;

TVAppBackupAndRestore::~TVAppBackupAndRestore() = default;

bool TVAppBackupAndRestore::IsChosen(BackupSection section) const
{
    switch (section) {
    case BackupSection::SMSFolders:
        return m_smsFolders;
    case BackupSection::Phonebook:
        return m_phonebook;
    case BackupSection::GSMDevices:
        return m_gsmDevices;
    case BackupSection::Tasks:
        return m_tasks;
    }
    return false;
}

int TVAppBackupAndRestore::ChosenCount() const
{
    int count = 0;
    for (const TVBackupSectionInfo &info : BackupSections())
        count += IsChosen(info.section) ? 1 : 0;
    return count;
}

void TVAppBackupAndRestore::SetConnectionString(const QString &connectionString, const TVDBTimeouts &timeouts)
{
    m_connectionString = connectionString;
    m_timeouts = timeouts;
}

QString TVAppBackupAndRestore::GetErrorText() const
{
    QMutexLocker lock(&m_errorLock);
    return m_errorText;
}

QString TVAppBackupAndRestore::GetSummaryText() const
{
    QMutexLocker lock(&m_errorLock);
    return m_summary.Text();
}

int TVAppBackupAndRestore::GetSummaryCount() const
{
    QMutexLocker lock(&m_errorLock);
    return m_summary.GetCount();
}

void TVAppBackupAndRestore::Fail(const QString &text)
{
    QMutexLocker lock(&m_errorLock);
    m_errorText = text;
}

void TVAppBackupAndRestore::Run()
{
    // Whatever happens inside, the job ends with its reason: the thread
    // around it swallows what escapes.
    try {
        if (m_mode == BackupMode::Backup)
            Backup();
        else if (m_mode == BackupMode::Restore)
            Restore();
    } catch (const std::bad_alloc &) {
        // The unwinding dropped the unfinished file and rolled the
        // transaction back.
        Fail(m_mode == BackupMode::Backup
                 ? QStringLiteral("The backup was not written: the program ran out of memory.")
                 : QStringLiteral("The backup file was not restored, nothing was changed: the program ran out of memory."));
        GetStatus().SetFinished();
    }
}

bool TVAppBackupAndRestore::OpenConnection(TVDBConnection &connection)
{
    if (connection.Open(m_connectionString, QStringLiteral("backup"), m_timeouts))
        return true;
    Fail(QStringLiteral("Cannot connect to the database: ") + connection.GetLastError().text);
    return false;
}

bool TVAppBackupAndRestore::WriteSections(const QSqlDatabase &db, TVBackupWriter &writer, TVBackupSummary &summary)
{
    TVProgressStatus &status = GetStatus();
    writer.BeginObject();
    for (const TVBackupSectionInfo &info : BackupSections()) {
        if (!IsChosen(info.section))
            continue;
        if (status.GetStopRequested()) {
            Fail(kBackupStopped);
            return false;
        }
        if (!BackupStepText(info.section).isEmpty())
            status.SetStepText(BackupStepText(info.section));
        status.ResetSub();
        status.SetSubMax(static_cast<int>(info.tables.size()));
        writer.Member(info.member);
        if (!info.tableIsMember)
            writer.BeginObject();
        TVDBError error;
        bool written = true;
        for (const TVBackupTable &table : info.tables) {
            if (!info.tableIsMember)
                writer.Member(table.member);
            written = WriteTableRows(writer, db, table, &status, summary, error);
            if (!written)
                break;
            status.NextSubStep();
        }
        if (!written) {
            if (status.GetStopRequested())
                Fail(kBackupStopped);
            else if (!writer.IsOk())
                Fail(WriteErrorText + QStringLiteral(" (") + writer.GetError() + u')');
            else
                Fail(QStringLiteral("The backup was not written: ") + error.text);
            return false;
        }
        if (!info.tableIsMember)
            writer.End();
        status.SetStepPercent(100);
        status.NextOverallStep();
    }
    if (status.GetStopRequested()) {
        Fail(kBackupStopped);
        return false;
    }
    return true;
}

void TVAppBackupAndRestore::Backup()
{
    TVProgressStatus &status = GetStatus();
    if (m_fileName.isEmpty()) {
        status.SetFinished();
        return;
    }
    status.SetOverallMax(ChosenCount() + 2);
    TVDBConnection connection;
    if (!OpenConnection(connection)) {
        status.SetFinished();
        return;
    }
    // Until Finish, the rows go into a file beside the old one, which a
    // failure leaves in place.
    TVBackupWriter writer(m_fileName);
    if (!writer.Open()) {
        Fail(WriteErrorText + QStringLiteral(" (") + writer.GetError() + u')');
        status.SetFinished();
        return;
    }
    // On PostgreSQL the tables are read in one read-only transaction: one
    // snapshot of the whole database, and the time-out lifted for it alone.
    // SQLite reads without one: its transactions here take the write lock,
    // which would hold up the engine for the whole backup.
    std::optional<TVDBTransaction> reading;
    if (DBDriverOf(connection.Database()) == TVDBDriver::PostgreSQL) {
        reading.emplace(connection.Database());
        TVDBError error = reading->GetError();
        if (!reading->IsActive() || !MakeReadOnlySnapshot(connection.Database(), error) ||
            !LiftStatementTimeout(connection.Database(), error)) {
            Fail(QStringLiteral("The backup was not written: ") + error.text);
            status.SetFinished();
            return;
        }
    }
    TVBackupSummary summary;
    if (!WriteSections(connection.Database(), writer, summary)) {
        status.SetFinished();
        return;
    }
    reading.reset(); // nothing was changed: its end is a rollback

    // The text was made row by row along the way; these steps only close it.
    status.ResetSub();
    status.SetSubMax(1);
    status.SetStepText(QStringLiteral("Creating JSON String"));
    status.SetStepPercent(100);
    status.NextOverallStep();
    status.ResetSub();
    status.SetSubMax(1);
    status.SetStepText(QStringLiteral("Writing JSON String to file"));
    if (!writer.Finish()) {
        Fail(WriteErrorText + QStringLiteral(" (") + writer.GetError() + u')');
        status.SetFinished();
        return;
    }
    {
        QMutexLocker lock(&m_errorLock);
        m_summary = summary;
    }
    status.SetStepPercent(100);
    status.NextOverallStep();
    status.SetStepText(QStringLiteral("Creating Backup Files is finished. "));
    status.SetSucceeded();
    status.SetFinished();
}

TVAppBackupAndRestore::ReadProgress TVAppBackupAndRestore::ProgressOfReading(qint64 reached, qint64 total,
                                                                             int overallMax)
{
    ReadProgress progress;
    // Step 1 reads; the steps up to the last but one share the file.
    const int span = overallMax - 2;
    if (total <= 0 || span <= 0)
        return progress;
    const qint64 done = std::clamp<qint64>(reached, 0, total);
    const qint64 units = done * 100 * span / total; // hundredths of a step
    progress.position = 1 + int(units / 100);
    progress.stepPercent = int(units % 100);
    if (progress.position > overallMax - 1) {
        progress.position = overallMax - 1;
        progress.stepPercent = 100;
    }
    return progress;
}

QString TVAppBackupAndRestore::ReadingText(const QString &step, qint64 reached, qint64 total)
{
    if (total <= 0)
        return step;
    const QLocale locale = QLocale::c();
    const qint64 done = std::clamp<qint64>(reached, 0, total);
    return QStringLiteral("%1 - %2% of the backup file read (%3 of %4)")
        .arg(step)
        .arg(done * 100 / total)
        .arg(locale.formattedDataSize(done, 1), locale.formattedDataSize(total, 1));
}

bool TVAppBackupAndRestore::RestoreFile(TVJSONFileText &text, const QSqlDatabase &db)
{
    TVProgressStatus &status = GetStatus();
    TVDBTransaction transaction(db);
    if (!transaction.IsActive()) {
        Fail(QStringLiteral("The backup file was not restored: ") + transaction.GetError().text);
        return false;
    }
    if (TVDBError error; !LiftStatementTimeout(db, error)) {
        Fail(QStringLiteral("The backup file was not restored: ") + error.text);
        return false;
    }
    status.SetStepText(QStringLiteral("Processing JSON String"));

    // The bar follows the bytes read: a restore of a large file spends its
    // whole time in this one reading.
    QString stepText = QStringLiteral("Processing JSON String");
    qint64 reportedBytes = -1;

    // The rows are taken as the reader finds them: a section's tables are
    // emptied at its first row, children before parents; then each row
    // goes in. Rows of sections not chosen are passed over.
    QSet<BackupSection> begun;
    std::map<QString, std::unique_ptr<TVTableRestorer>> restorers;
    QHash<QString, int> rowNumbers;
    QString failure;
    // On SQLite a table refilled whole gets its text search index anew at
    // the end: one pass over the rows instead of an index change per row
    // deleted and per row inserted. PostgreSQL's index stays and takes the
    // rows as they come: dropping it would lock the table against every
    // reader until the commit, so the window's views would wait for the
    // whole restore.
    QStringList reindexed;
    const TVDBDriver driver = DBDriverOf(db);
    const bool rebuildsSearchIndex = driver == TVDBDriver::SQLite;
    const auto begin = [&](const TVBackupSectionInfo &info) {
        if (begun.contains(info.section))
            return true;
        begun.insert(info.section);
        stepText = RestoreStepText(info.section);
        status.SetStepText(ReadingText(stepText, text.BytesReached(), text.FileBytes()));
        for (const TVBackupTable &table : info.tables) {
            TVDBError error;
            if (!rebuildsSearchIndex || !TVSearchIndexSchema::Tables().contains(table.table) ||
                !TVSearchIndexSchema::IsPresent(db, table.table))
                continue;
            if (!RunUnprepared(db, TVSearchIndexSchema::DropStatements(driver, table.table), error)) {
                failure = QStringLiteral("Restoring %1 failed, nothing was changed: %2")
                              .arg(SectionDescription(info.section), error.text);
                return false;
            }
            reindexed << table.table;
        }
        for (const QString &table : info.clearOrder) {
            TVDBError error;
            if (!ExecSQL(db, {QStringLiteral("DELETE FROM ") + table, {}}, error)) {
                failure = QStringLiteral("Restoring %1 failed, nothing was changed: cannot empty %2: %3")
                              .arg(SectionDescription(info.section), table, error.text);
                return false;
            }
        }
        return true;
    };
    const auto showReading = [&]() {
        const qint64 reached = text.BytesReached();
        if (reached == reportedBytes)
            return;
        reportedBytes = reached;
        const ReadProgress progress = ProgressOfReading(reached, text.FileBytes(), status.GetOverallMax());
        status.SetOverallPosition(progress.position);
        status.SetSubMax(1);
        status.SetStepPercent(progress.stepPercent);
        status.SetStepText(ReadingText(stepText, reached, text.FileBytes()));
    };
    const TVJSONItemSink sink = [&](const QStringList &path, std::unique_ptr<TVJSONValue> &item) {
        if (status.GetStopRequested())
            return JSONItemUse::Fail;
        showReading();
        const TVBackupSectionInfo *section = nullptr;
        const TVBackupTable *table = TableAt(path, section);
        if (!table)
            return JSONItemUse::Keep;
        if (!IsChosen(section->section))
            return JSONItemUse::Taken; // read, and left out
        if (!begin(*section))
            return JSONItemUse::Fail;
        std::unique_ptr<TVTableRestorer> &restorer = restorers[table->table];
        TVDBError error;
        if (!restorer) {
            restorer = std::make_unique<TVTableRestorer>(db, table->table);
            if (!restorer->Open(error)) {
                failure = QStringLiteral("Restoring %1 failed, nothing was changed: %2")
                              .arg(SectionDescription(section->section), error.text);
                return JSONItemUse::Fail;
            }
        }
        if (!restorer->Restore(*item, ++rowNumbers[table->table], error)) {
            failure = QStringLiteral("Restoring %1 failed, nothing was changed: %2")
                          .arg(SectionDescription(section->section), error.text);
            return JSONItemUse::Fail;
        }
        item.reset();
        return JSONItemUse::Taken;
    };

    TVJSONValue root;
    const bool parsed = root.Parse(text, status.StopFlag(), sink);
    const auto giveUp = [&](const QString &why) {
        transaction.Rollback();
        Fail(why);
        return false;
    };
    if (status.GetStopRequested()) // a reading cut short restores nothing
        return giveUp(kRestoreStopped);
    if (text.Failed())
        return giveUp(QStringLiteral("The backup file could not be read, nothing was changed: ") + text.GetError());
    if (!failure.isEmpty())
        return giveUp(failure);
    if (!parsed)
        return giveUp(QStringLiteral("The file is not a readable backup file; nothing was restored."));
    // What the reader kept is the file's frame: it must be a backup's.
    if (root.GetType() != JSONValueType::Object)
        return giveUp(QStringLiteral("The backup file was not restored, nothing was changed: the file holds no backup object"));
    for (const TVBackupSectionInfo &info : BackupSections()) {
        const TVJSONValue *section = root.MemberValue(info.member);
        if (!IsChosen(info.section) || !section)
            continue;
        const JSONValueType expected = info.tableIsMember ? JSONValueType::Array : JSONValueType::Object;
        if (section->GetType() != expected)
            return giveUp(QStringLiteral("The backup file was not restored, nothing was changed: \"%1\" is not %2")
                              .arg(info.member, info.tableIsMember ? QStringLiteral("an array") : QStringLiteral("an object")));
        for (const TVBackupTable &table : info.tables) {
            const TVJSONValue *rows = info.tableIsMember ? section : section->MemberValue(table.member);
            if (rows && rows->GetType() != JSONValueType::Array)
                return giveUp(QStringLiteral("The backup file was not restored, nothing was changed: "
                                             "the rows of %1 are not an array")
                                  .arg(table.table));
        }
        // A section in the file without rows empties its tables all the same.
        if (!begin(info))
            return giveUp(failure);
    }
    for (const QString &table : reindexed) {
        TVDBError error;
        if (!RunUnprepared(db, TVSearchIndexSchema::CreateStatements(driver, table), error))
            return giveUp(QStringLiteral("The backup file was not restored, nothing was changed: "
                                         "the search index of %1 could not be made: %2")
                              .arg(table, error.text));
    }
    status.SetOverallPosition(status.GetOverallMax() - 1);
    status.SetStepPercent(100);
    status.SetOverallPosition(status.GetOverallMax());
    if (!transaction.Commit())
        return giveUp(QStringLiteral("The backup file was not restored: ") + transaction.GetError().text);
    return true;
}

void TVAppBackupAndRestore::Restore()
{
    TVProgressStatus &status = GetStatus();
    if (m_fileName.isEmpty()) {
        status.SetFinished();
        return;
    }
    status.SetOverallMax(ChosenCount() + 2);
    status.SetStepText(QStringLiteral("Loading JSON String from file"));
    // The file is read a piece at a time, as the rows are restored: its
    // text is never held whole.
    TVJSONFileText text;
    QString readError;
    if (!text.Open(m_fileName, readError, &status.StopFlag()) && !status.GetStopRequested()) {
        Fail(QStringLiteral("The backup file could not be read: ") + readError);
        status.SetFinished();
        return;
    }
    if (status.GetStopRequested()) {
        Fail(kRestoreStopped);
        status.SetFinished();
        return;
    }
    status.NextOverallStep();

    TVDBConnection connection;
    if (!OpenConnection(connection)) {
        status.SetFinished();
        return;
    }
    if (RestoreFile(text, connection.Database())) {
        status.SetStepText(QStringLiteral("Restore has been finished"));
        status.SetSucceeded();
    } else if (status.GetStopRequested()) {
        status.SetStepText(kRestoreStopped);
    }
    status.SetFinished();
}
