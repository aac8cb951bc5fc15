#include "desktop/data/backup/appbackupandrestore.h"

#include "desktop/data/backup/backup_file.h"
#include "desktop/data/backup/backup_table_bridge.h"
#include "desktop/data/json/json_value.h"
#include "store/db/db_statement.h"
#include "store/db/db_transaction.h"

#include <QMutexLocker>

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

// The rows of one table in the file: the section's array itself for the
// devices, else the section object's member; null when absent.
const TVJSONValue *TableArray(const TVBackupSectionInfo &info, const TVJSONValue &sectionValue, const TVBackupTable &table)
{
    return info.tableIsMember ? &sectionValue : sectionValue.MemberValue(table.member);
}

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

void TVAppBackupAndRestore::Fail(const QString &text)
{
    QMutexLocker lock(&m_errorLock);
    m_errorText = text;
}

void TVAppBackupAndRestore::Run()
{
    if (m_mode == BackupMode::Backup)
        Backup();
    else if (m_mode == BackupMode::Restore)
        Restore();
}

bool TVAppBackupAndRestore::OpenConnection(TVDBConnection &connection)
{
    if (connection.Open(m_connectionString, QStringLiteral("backup"), m_timeouts))
        return true;
    Fail(QStringLiteral("Cannot connect to the database: ") + connection.GetLastError().text);
    return false;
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
    const QSqlDatabase db = connection.Database();

    TVJSONValue root(JSONValueType::Object);
    for (const TVBackupSectionInfo &info : BackupSections()) {
        if (!IsChosen(info.section) || status.GetStopRequested())
            continue;
        if (!BackupStepText(info.section).isEmpty())
            status.SetStepText(BackupStepText(info.section));
        status.ResetSub();
        status.SetSubMax(static_cast<int>(info.tables.size()));
        TVDBError error;
        bool read = true;
        if (info.tableIsMember) {
            const TVBackupTable &table = info.tables.first();
            read = TableToJSONMember(root, info.member, db, table.table, &status, error);
            status.NextSubStep();
        } else {
            auto section = std::make_unique<TVJSONValue>(JSONValueType::Object);
            for (const TVBackupTable &table : info.tables) {
                read = TableToJSONMember(*section, table.member, db, table.table, &status, error);
                if (!read)
                    break;
                status.NextSubStep();
            }
            if (read)
                root.AddMember(std::make_unique<TVJSONObjectProperties>(info.member, std::move(section)));
        }
        if (!read) {
            Fail(QStringLiteral("The backup was not written: ") + error.text);
            status.SetFinished();
            return;
        }
        status.SetStepPercent(100);
        status.NextOverallStep();
    }
    if (status.GetStopRequested()) {
        status.SetFinished();
        return;
    }

    status.ResetSub();
    status.SetSubMax(1);
    status.SetStepText(QStringLiteral("Creating JSON String"));
    const QString text = root.Serialize(status.StopFlag(), true);
    status.SetStepPercent(100);
    status.NextOverallStep();
    status.ResetSub();
    status.SetSubMax(1);
    if (status.GetStopRequested()) {
        status.SetFinished();
        return;
    }

    status.SetStepText(QStringLiteral("Writing JSON String to file"));
    QString writeError;
    if (!WriteBackupFile(m_fileName, text, writeError)) {
        Fail(WriteErrorText + QStringLiteral(" (") + writeError + u')');
        status.SetFinished();
        return;
    }
    status.SetStepPercent(100);
    status.NextOverallStep();
    status.SetStepText(QStringLiteral("Creating Backup Files is finished. "));
    status.SetSucceeded();
    status.SetFinished();
}

bool TVAppBackupAndRestore::CheckFile(const TVJSONValue &root, const QSqlDatabase &db, QString &error) const
{
    if (root.GetType() != JSONValueType::Object) {
        error = QStringLiteral("the file holds no backup object");
        return false;
    }
    for (const TVBackupSectionInfo &info : BackupSections()) {
        const TVJSONValue *section = root.MemberValue(info.member);
        if (!IsChosen(info.section) || !section)
            continue;
        const JSONValueType expected = info.tableIsMember ? JSONValueType::Array : JSONValueType::Object;
        if (section->GetType() != expected) {
            error = QStringLiteral("\"%1\" is not %2").arg(info.member, info.tableIsMember ? QStringLiteral("an array")
                                                                                             : QStringLiteral("an object"));
            return false;
        }
        for (const TVBackupTable &table : info.tables) {
            const TVJSONValue *rows = TableArray(info, *section, table);
            if (!rows)
                continue;
            TVTableRestorer restorer(db, table.table);
            TVDBError checkError;
            if (!restorer.Open(checkError) || !restorer.Check(*rows, checkError)) {
                error = checkError.text;
                return false;
            }
        }
    }
    return true;
}

bool TVAppBackupAndRestore::RestoreSection(const TVBackupSectionInfo &info, const TVJSONValue &root,
                                           const QSqlDatabase &db, QString &error)
{
    const TVJSONValue *section = root.MemberValue(info.member);
    if (!section)
        return true;
    // Declared before the transaction, so that their prepared statements
    // are freed only after a failed section was rolled back: PostgreSQL
    // cannot free them inside an aborted transaction.
    std::vector<std::unique_ptr<TVTableRestorer>> restorers;
    TVDBTransaction scope(db);
    if (!scope.IsActive()) {
        error = scope.GetError().text;
        return false;
    }
    for (const QString &table : info.clearOrder) {
        TVDBError clearError;
        if (!ExecSQL(db, {QStringLiteral("DELETE FROM ") + table, {}}, clearError)) {
            error = QStringLiteral("cannot empty %1: %2").arg(table, clearError.text);
            return false;
        }
    }
    for (const TVBackupTable &table : info.tables) {
        const TVJSONValue *rows = TableArray(info, *section, table);
        if (!rows)
            continue; // the table stays empty
        restorers.push_back(std::make_unique<TVTableRestorer>(db, table.table));
        TVDBError fillError;
        if (!restorers.back()->Open(fillError) || !restorers.back()->Fill(*rows, fillError)) {
            error = fillError.text;
            return false;
        }
    }
    if (!scope.Commit()) {
        error = scope.GetError().text;
        return false;
    }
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
    QString text;
    QString readError;
    if (!ReadBackupFile(m_fileName, text, readError)) {
        Fail(QStringLiteral("The backup file could not be read: ") + readError);
        status.SetFinished();
        return;
    }
    status.NextOverallStep();

    status.SetStepText(QStringLiteral("Processing JSON String"));
    TVJSONValue root;
    const bool parsed = root.Parse(text, status.StopFlag());
    text.clear();
    if (status.GetStopRequested()) { // a parse cut short restores nothing
        status.SetFinished();
        return;
    }
    if (!parsed) {
        Fail(QStringLiteral("The file is not a readable backup file; nothing was restored."));
        status.SetFinished();
        return;
    }
    status.NextOverallStep();

    TVDBConnection connection;
    if (!OpenConnection(connection)) {
        status.SetFinished();
        return;
    }
    const QSqlDatabase db = connection.Database();
    QString error;
    if (!CheckFile(root, db, error)) {
        Fail(QStringLiteral("The backup file was not restored, nothing was changed: ") + error);
        status.SetFinished();
        return;
    }

    TVDBTransaction restore(db);
    if (!restore.IsActive()) {
        Fail(QStringLiteral("The backup file was not restored: ") + restore.GetError().text);
        status.SetFinished();
        return;
    }
    bool complete = true;
    for (const TVBackupSectionInfo &info : BackupSections()) {
        if (!IsChosen(info.section))
            continue;
        if (status.GetStopRequested()) {
            complete = false;
            continue;
        }
        status.SetStepText(RestoreStepText(info.section));
        if (!RestoreSection(info, root, db, error)) {
            restore.Rollback();
            Fail(QStringLiteral("Restoring %1 failed, nothing was changed: %2").arg(SectionDescription(info.section), error));
            status.SetFinished();
            return;
        }
        status.NextOverallStep();
    }
    if (!restore.Commit()) {
        Fail(QStringLiteral("The backup file was not restored: ") + restore.GetError().text);
        status.SetFinished();
        return;
    }
    status.SetStepText(QStringLiteral("Restore has been finished"));
    if (complete)
        status.SetSucceeded();
    status.SetFinished();
}
