/*
 * A dialog for three kinds of transfer: outbox messages imported from a workbook sheet or from a
 * table in another database, phonebook contacts imported from a workbook, and found messages
 * exported into a table of another database. Setup opens the source, which is a workbook or a
 * connection string. The user picks a sheet or table, and ReadPreview fills the grid with its
 * first records while ShowSource counts the rest in the background. m_countTicket lets only the
 * latest count update the title. The field links build a job, which StartImport runs on a
 * TVProgressThread. PollImport watches the job on a 200 ms timer and, once the thread has ended,
 * hands it to the matching report method.
 */
#include "desktop/dialogs/importexport/formimportphonebook.h"

#include "desktop/data/importexport/contact_import_job.h"
#include "desktop/data/importexport/database_preview.h"
#include "desktop/data/importexport/sms_database_export_job.h"
#include "desktop/data/importexport/sms_import_job.h"
#include "desktop/data/importexport/workbook_preview.h"
#include "desktop/data/progress/progress_status.h"
#include "desktop/data/progress/progress_thread.h"
#include "desktop/dialogs/common/background_wait.h"
#include "desktop/dialogs/settings/formdbconnection.h"
#include "desktop/main/coreprop.h"
#include "desktop/main/explorer/explorer_view.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/window_interfaces.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/serverlog.h"
#include "core/settings/programsettings.h"
#include "core/util.h"
#include "store/dbitemlist_contactgroup.h"
#include "store/dbitemlist_smsdefaultsettings.h"
#include "store/dbitemlist_smsservicesettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Database-change notices for the main window: the outbox and the phonebook.
constexpr int OutboxTable = 1;
// A number posted through PostDatabaseChange so that the main window knows which table to reload.
constexpr int PhonebookTable = 2;

// The main window's database as a job's own connection opens it.
TVDBConnectionParams ParamsOf(const QSqlDatabase &db)
{
    // Only the driver name "QPSQL" selects PostgreSQL. Every other driver is passed to the job as
    // SQLite.
    TVDBConnectionParams params;
    params.driver = db.driverName() == QLatin1String("QPSQL") ? TVDBDriver::PostgreSQL : TVDBDriver::SQLite;
    params.database = db.databaseName();
    params.host = db.hostName();
    params.port = db.port();
    params.user = db.userName();
    params.password = db.password();
    // The schema is read only for PostgreSQL. For SQLite the field keeps whatever default
    // TVDBConnectionParams gives it.
    if (params.driver == TVDBDriver::PostgreSQL) {
        // The window's session may work in a schema of its own.
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SHOW search_path")) && query.next())
            params.schema = query.value(0).toString();
    }
    // The password is copied as well, because the job opens its own connection with these values
    // rather than sharing the window's QSqlDatabase.
    return params;
}

} // namespace

TFormImportPhonebook::TFormImportPhonebook(const Args &args)
    : TForm0(args), m_model(new TVSheetTableModel(this)), m_jobTimer(new QTimer(this))
{
    // Every control must exist before LayoutForMode shows or hides the parts used by the current
    // mode.
    SetupUi();
    LayoutForMode();
    m_jobTimer->setInterval(200ms);
    // PollImport returns at once while no job is set, so the timer only does work between
    // StartImport and the end of the job.
    connect(m_jobTimer, &QTimer::timeout, this, &TFormImportPhonebook::PollImport);
}

TFormImportPhonebook::~TFormImportPhonebook()
{
    // A count still reading the sheet stops (one counting a table ends on
    // its own, its result dropped); destroying the thread asks the job to
    // stop and waits for it.
    m_countStop->store(true);
    m_job.reset();
}

bool TFormImportPhonebook::IsFileMode() const
{
    // The other two modes (import SMS from a database and export SMS to a database) work against a
    // connection string instead of a file.
    return GetMode() == FormMode::ImportSmsFromFile || GetMode() == FormMode::ImportContactsFromFile;
}

QSqlDatabase TFormImportPhonebook::MainDatabase() const
{
    // Gives an invalid database when there is no core property. Each caller then checks isOpen and
    // skips its work.
    return GetCoreProp() ? GetCoreProp()->Database() : QSqlDatabase();
}

void TFormImportPhonebook::SetupForm()
{
    // The profile is loaded first, so the option menus show it whichever way the source step ends.
    LoadProfile();
    if (GetMode() == FormMode::ImportContactsFromFile)
        LoadGroups();
    if (IsFileMode()) {
        m_groupBoxConnection->hide();
        setWindowTitle(tr("Import from Excel File"));
        m_labelTableName->setText(tr("Sheet Name :"));
        // If the workbook cannot be opened, or the user cancels the reading, the method returns
        // before LoadDevices and SetReady run.
        if (!OpenWorkbook())
            return;
    } else {
        setWindowTitle(GetMode() == FormMode::ExportSmsToDatabase ? tr("Export SMS to Database")
                                                                 : tr("Import From Database"));
        // The key may carry the connection string; otherwise the user
        // builds one with "..." or types it and presses Enter.
        if (!GetKey().isEmpty()) {
            m_editConnectionString->setText(GetKey());
            if (!ReconnectOrSay(GetMode() == FormMode::ExportSmsToDatabase ? tr("Export SMS to Database")
                                                                          : tr("Import SMS Outbox")))
                return;
        }
    }
    // Reached in database mode even when no key was given. The user connects later with "..." or
    // Enter.
    LoadDevices();
    SetReady();
}

std::optional<TVSourcePreview> TFormImportPhonebook::ReadPreview(int sheetIndex)
{
    // The workbook or table is read on a thread of its own, as far as the
    // preview goes: a long sheet or a table of millions of rows would keep
    // the window from its events for seconds.
    if (IsFileMode()) {
        const QString file = GetKey();
        // Returns nullopt only when the user cancels the wait. A file that fails to read still
        // comes back, with opened false and an error text.
        return TVBackgroundWait::Run<TVSourcePreview>(
            this, tr("Reading the workbook..."),
            [file, sheetIndex] { return TVWorkbookPreviews::Read(file, sheetIndex); });
    }
    // The connection string and table name are copied into the lambda, so the worker thread never
    // touches the dialog's members.
    const QString connection = m_sourceConnection;
    const QString table = m_tableNames.value(sheetIndex);
    return TVBackgroundWait::Run<TVSourcePreview>(
        this, tr("Reading the table..."),
        [connection, table] { return TVDatabasePreviews::Read(connection, table); });
}

bool TFormImportPhonebook::OpenWorkbook()
{
    // Filled only by ForFile. The readable-format path never reads it.
    QString error;
    if (TVSpreadsheetReader::FormatOfFile(GetKey()) == TVSpreadsheetReader::Format::Unknown) {
        // A file of another type is said so, not passed over in silence.
        TVSpreadsheetReader::ForFile(GetKey(), error);
        MessageBox::error(this, error, MessageBox::Button::Ok, MessageBox::Button::Ok, windowTitle());
        return false;
    }
    // Sheet 0 is read together with the list of sheet names, so the first sheet can be shown
    // without a second read.
    const std::optional<TVSourcePreview> preview = ReadPreview(0);
    if (!preview)
        return false; // the user cancelled the reading
    if (!preview->opened) {
        MessageBox::error(this,
                          tr("File could not be opened/processed.\nPlease close the file if it is being opened from "
                             "another application.") +
                              QStringLiteral("\n\n") + preview->error,
                          MessageBox::Button::Ok, MessageBox::Button::Ok, windowTitle());
        return false;
    }
    // The names must be stored before LoadTableNames, which fills the combo from m_tableNames.
    m_tableNames = preview->sheetNames;
    LoadTableNames();
    // A workbook with no sheets gives an empty combo and no grid, but it still counts as opened.
    if (m_comboBoxTableNames->count() > 0) {
        m_comboBoxTableNames->setCurrentIndex(0);
        ShowSource(*preview);
    }
    return true;
}

void TFormImportPhonebook::ButtonCreateConnectionStringClick()
{
    // The connection box is hidden in file mode, so this handler only does something in database
    // modes.
    if (IsFileMode())
        return;
    const QString before = m_editConnectionString->text();
    TFormDBConnection::EditInBox(this, GetCoreProp(), *m_editConnectionString);
    // Closing the connection dialog without changes keeps the current connection and its table
    // list.
    if (m_editConnectionString->text() != before)
        ApplyConnectionString();
}

void TFormImportPhonebook::ApplyConnectionString()
{
    if (IsFileMode())
        return;
    // An empty or blank box is ignored, so the old connection stays and nothing is shown.
    if (m_editConnectionString->text().trimmed().isEmpty())
        return;
    ReconnectOrSay(windowTitle());
}

bool TFormImportPhonebook::ReconnectOrSay(const QString &caption)
{
    // A cancelled wait shows no message and returns false, just like a failure, but the state
    // cleared by Reconnect stays cleared.
    const Connecting connected = Reconnect();
    if (connected == Connecting::Failed)
        MessageBox::error(this, tr("Could not connect to Database") + QStringLiteral("\n\n") + m_sourceError,
                          MessageBox::Button::Ok, MessageBox::Button::Ok, caption);
    if (connected != Connecting::Opened)
        return false;
    // The combo is refilled from the new list with no selection, so the grid stays empty until the
    // user picks a table.
    LoadTableNames();
    return true;
}

TFormImportPhonebook::Connecting TFormImportPhonebook::Reconnect()
{
    // Every trace of the previous source is cleared before trying. Whether the attempt fails or is
    // cancelled, the dialog is left with no source and no tables.
    m_dbGridSource->setEnabled(false);
    m_sourceConnection.clear();
    m_sourceError.clear();
    m_tableNames.clear();
    m_sourceOpen = false;
    m_model->SetTable({});
    ++m_countTicket; // a count of the table shown before is no longer wanted
    // Empties the combo at once, so a table from the old database cannot be picked while
    // connecting.
    LoadTableNames();
    // Reaching a server may take its time-out and a large catalogue takes
    // long to list: both run on a thread of their own, on a connection
    // opened and closed there.
    const QString connection = m_editConnectionString->text().trimmed();
    const std::optional<TVSourcePreview> listed = TVBackgroundWait::Run<TVSourcePreview>(
        this, tr("Connecting to the database..."), [connection] { return TVDatabasePreviews::Read(connection); });
    // The grid is turned back on after any outcome, including a cancel.
    m_dbGridSource->setEnabled(true);
    if (!listed)
        return Connecting::Cancelled;
    if (!listed->opened) {
        m_sourceError = listed->error;
        return Connecting::Failed;
    }
    // The string is stored only when it worked. Later reads, counts and jobs use
    // m_sourceConnection, not whatever is in the box now.
    m_sourceConnection = connection;
    m_tableNames = listed->sheetNames;
    return Connecting::Opened;
}

void TFormImportPhonebook::LoadTableNames()
{
    // Refilling the combo this way clears its current text, which the import and export buttons
    // read.
    m_comboBoxTableNames->clear();
    m_comboBoxTableNames->addItems(m_tableNames);
    // No table is chosen after a refill. The user has to pick one, and ComboBoxTableNamesChange
    // then opens it.
    m_comboBoxTableNames->setCurrentIndex(-1);
}

void TFormImportPhonebook::ComboBoxTableNamesChange()
{
    // Clearing the combo can raise a change while it is empty. That case returns here instead of
    // opening anything.
    if (m_comboBoxTableNames->count() == 0)
        return;
    OpenSource();
}

void TFormImportPhonebook::OpenSource()
{
    // The grid is emptied and marked not open first, so the import buttons refuse while the read
    // runs and after it fails.
    m_sourceOpen = false;
    m_model->SetTable({});
    m_groupBoxDataSet->setTitle(tr("DataSet"));
    // Any count still running for the previous source no longer matches the ticket, so it cannot
    // overwrite the title.
    ++m_countTicket; // a count of the sheet or table shown before is no longer wanted
    const int index = m_comboBoxTableNames->currentIndex();
    if (index < 0)
        return;
    // In database mode with no working connection there is nothing to read.
    if (!IsFileMode() && m_sourceConnection.isEmpty())
        return;
    // The grid stands greyed, titled "DataSet", while its rows are read.
    m_dbGridSource->setEnabled(false);
    const std::optional<TVSourcePreview> preview = ReadPreview(index);
    m_dbGridSource->setEnabled(true);
    // A cancel or a read error leaves the grid empty and m_sourceOpen false, without a message.
    if (!preview || !preview->error.isEmpty())
        return;
    ShowSource(*preview);
}

void TFormImportPhonebook::ShowSource(const TVSourcePreview &source)
{
    // Raised again here because OpenWorkbook calls ShowSource without going through OpenSource.
    ++m_countTicket;
    m_model->SetTable(source.table);
    m_sourceOpen = true;
    QStringList fields = source.table.fieldNames;
    // Only the link lists are sorted, case-insensitively. The grid keeps the source's column
    // order, and the import jobs look up fields by their index in that order.
    fields.sort(Qt::CaseInsensitive);
    switch (GetMode()) {
    case FormMode::ImportSmsFromFile:
    case FormMode::ImportSmsFromDatabase:
        FillFieldList(m_comboBoxSFMobileNumber, fields);
        FillFieldList(m_comboBoxSFSMSMessage, fields);
        break;
    case FormMode::ImportContactsFromFile:
        for (QComboBox *combo : m_contactLinks)
            FillFieldList(combo, fields);
        break;
    case FormMode::ExportSmsToDatabase:
        for (QComboBox *combo : m_exportLinks)
            FillFieldList(combo, fields);
        break;
    default:
        break;
    }
    // The preview says it holds every record, so the number of grid rows is already the exact
    // count and no background count is needed.
    if (source.whole) {
        m_groupBoxDataSet->setTitle(tr("DataSet (%1 record)").arg(source.table.rows.size()));
        return;
    }
    // The grid shows the first records; how many the sheet or table holds
    // is counted on a thread of its own, and the title says so once it is
    // known.
    m_groupBoxDataSet->setTitle(tr("DataSet (%1+ record)").arg(source.table.rows.size()));
    // Example: sheet A is shown with ticket 5. Picking sheet B raises the ticket to 6 in
    // OpenSource and 7 here. A's count then returns with 5 and is dropped.
    const int ticket = m_countTicket;
    std::function<std::optional<int>()> count;
    if (IsFileMode()) {
        const QString file = GetKey();
        const int sheet = m_comboBoxTableNames->currentIndex();
        // The stop flag is shared, so it lives on for the worker even after the dialog is gone.
        // The destructor sets it to end a sheet count early.
        const std::shared_ptr<std::atomic<bool>> stop = m_countStop;
        count = [file, sheet, stop] { return TVWorkbookPreviews::CountRecords(file, sheet, stop.get()); };
    } else {
        const QString connection = m_sourceConnection;
        const QString table = m_comboBoxTableNames->currentText();
        // A table count gets no stop flag. If the dialog closes, it runs to the end and its result
        // is dropped.
        count = [connection, table] { return TVDatabasePreviews::CountRecords(connection, table); };
    }
    TVBackgroundCalls::Run<std::optional<int>>(
        this, std::move(count),
        [this, ticket](const std::optional<int> &count) {
            // A count of nullopt means it could not be done. The "+" title stays, but
            // SourceCounted is still emitted for the current source.
            if (count && ticket == m_countTicket)
                m_groupBoxDataSet->setTitle(tr("DataSet (%1 record)").arg(*count));
            if (ticket == m_countTicket)
                emit SourceCounted();
        });
}

void TFormImportPhonebook::FillFieldList(QComboBox *combo, const QStringList &fields)
{
    // The combos are refilled for each source, so a link chosen for an earlier sheet never points
    // at a field of the new one.
    combo->clear();
    combo->addItems(fields);
    // No field is linked by default. The import buttons reject an unset link, which shows as index
    // -1.
    combo->setCurrentIndex(-1);
}


void TFormImportPhonebook::LoadDevices()
{
    m_comboBoxDevice->clear();
    const QSqlDatabase db = MainDatabase();
    if (!db.isOpen())
        return;
    TVDBItemList_SMSServiceSettings devices;
    devices.SetConnection(db);
    QStringList codes;
    // The device codes come from the DEVICECODE column of the main database's service settings.
    devices.GetColumnValues(QStringLiteral("DEVICECODE"), codes);
    m_comboBoxDevice->addItems(codes);
    if (codes.isEmpty())
        return;
    const TVProgramSettings_Vantrel20 *settings = GetCoreProp() ? GetCoreProp()->GetSettings() : nullptr;
    // The default device code from the settings is chosen if it is in the list. If it is missing,
    // or there are no settings, the first device is used.
    const int chosen = settings ? int(codes.indexOf(settings->GetNewSMSDefaultDeviceCode())) : -1;
    m_comboBoxDevice->setCurrentIndex(chosen >= 0 ? chosen : 0);
}

void TFormImportPhonebook::LoadGroups()
{
    m_checkListBoxGroupList->clear();
    const QSqlDatabase db = MainDatabase();
    if (!db.isOpen())
        return;
    TVDBItemList_ContactGroup groups;
    groups.SetConnection(db);
    groups.SetKeyFieldName(QStringLiteral("CONTACTNAME"));
    QStringList names;
    groups.GetColumnValues(QStringLiteral("CONTACTNAME"), names);
    for (const QString &name : names) {
        // Every contact group is listed unchecked. ToolButtonImportPhonebookContactClick collects
        // the checked ones by name.
        auto *item = new QListWidgetItem(name, m_checkListBoxGroupList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TFormImportPhonebook::LoadProfile()
{
    const TVProgramSettings_Vantrel20 *settings = GetCoreProp() ? GetCoreProp()->GetSettings() : nullptr;
    const QSqlDatabase db = MainDatabase();
    // Without a custom profile, settings or open database, m_profile keeps its defaults and the
    // menus are not refreshed here.
    if (!settings || !settings->GetUseCustomSMSProfile() || !db.isOpen())
        return;
    TVDBItemList_SMSDefaultSettings profiles;
    profiles.SetConnection(db);
    TVSMSDefaultSettings loaded;
    // The profile row is picked by the ID stored in the settings.
    loaded.SetID(settings->GetSMSProfileID());
    // A profile that cannot be read leaves the defaults.
    if (profiles.Load(&loaded))
        m_profile.Assign(loaded);
    // Called even when the load failed, so the menus show the defaults kept in m_profile.
    ShowProfileInMenus();
}

TVSmsImportOptions TFormImportPhonebook::ImportOptions() const
{
    // The priority and option choices come from the menu check marks. The subject and device are
    // added here.
    TVSmsImportOptions options = MenuOptions();
    switch (GetMode()) {
    case FormMode::ImportSmsFromFile:
        options.subject = QStringLiteral("Import SMS Wizard from Excel File");
        break;
    case FormMode::ImportSmsFromDatabase:
        options.subject = QStringLiteral("Import SMS Wizard from Database");
        break;
    default:
        options.subject = QStringLiteral("Import SMS Wizard");
        break;
    }
    // When there are no devices this is an empty string, and the job receives it as it is.
    options.deviceCode = m_comboBoxDevice->currentText();
    return options;
}

void TFormImportPhonebook::PostDatabaseChange(int table)
{
    // With no core property or no container, the change is not announced.
    TVGSMObjectContainer *container = GetCoreProp() ? GetCoreProp()->GetContainer() : nullptr;
    if (container)
        container->AddResult(std::make_unique<TVGSMServerLogEventDB>(table));
}

void TFormImportPhonebook::ToolButtonSendSMSClick()
{
    const TVSheetTable &table = m_model->GetTable();
    // Fields are looked up by name in the grid's unsorted field list, because the combos list
    // those names in sorted order.
    const int mobile = int(table.fieldNames.indexOf(m_comboBoxSFMobileNumber->currentText()));
    const int message = int(table.fieldNames.indexOf(m_comboBoxSFSMSMessage->currentText()));
    // Both the combo selection and the lookup must succeed. An unset combo has index -1 and an
    // unknown name gives -1.
    if (m_comboBoxSFMobileNumber->currentIndex() < 0 || m_comboBoxSFSMSMessage->currentIndex() < 0 || mobile < 0 ||
        message < 0) {
        MessageBox::error(this, tr("Error: 'Field Link' is not set. Please set the 'Field Link'"),
                          MessageBox::Button::Ok, MessageBox::Button::Ok, windowTitle());
        return;
    }
    // A job already running makes the button do nothing, with no message, after the link check has
    // passed.
    if (IsImportRunning())
        return;
    auto job = std::make_unique<TVImportSmsJob>();
    // The job gets the main database's connection values, not the window's connection, so that it
    // can open its own on its worker thread.
    job->SetConnection(ParamsOf(MainDatabase()));
    // The grid holds the first records of a sheet or table only: the job
    // reads all of them again on its own thread (a table on a connection of
    // its own).
    if (IsFileMode())
        job->SetSourceFile(GetKey(), m_comboBoxTableNames->currentIndex(), mobile, message);
    else
        job->SetSourceDatabase(m_sourceConnection, m_comboBoxTableNames->currentText(), mobile, message);
    job->SetOptions(ImportOptions());
    // The callback is stored with the job, so PollImport can pass the finished job back to
    // SmsImportDone.
    StartImport(std::move(job), [this](TVBaseProgress &done) { SmsImportDone(done); });
}

void TFormImportPhonebook::SmsImportDone(TVBaseProgress &done)
{
    // This cast is valid only because ToolButtonSendSMSClick pairs this callback with a
    // TVImportSmsJob.
    const auto &job = static_cast<const TVImportSmsJob &>(done);
    const QString caption = tr("Import SMS Outbox");
    // The outbox is announced even when the import broke off, as long as at least one message was
    // created.
    if (job.GetResult().created > 0)
        PostDatabaseChange(OutboxTable);
    if (!job.GetErrorText().isEmpty()) {
        // What was stored before the sheet broke off is said too.
        const QString stored = job.GetResult().lastRow > 0
                                   ? QStringLiteral("\n\n") + TVSmsImport::ReportText(job.GetResult())
                                   : QString();
        MessageBox::error(this, job.GetErrorText() + stored, MessageBox::Button::Ok, MessageBox::Button::Ok, caption);
        return;
    }
    MessageBox::information(this, TVSmsImport::ReportText(job.GetResult()), MessageBox::Button::Ok,
                            MessageBox::Button::Ok, caption);
    // Only a run without errors switches the main window to the outbox view.
    if (TVMainWindowCalls *main = GetCoreProp() ? GetCoreProp()->GetMainForm() : nullptr)
        main->ShowView(ExplorerView::Outbox);
}

void TFormImportPhonebook::ToolButtonImportPhonebookContactClick()
{
    const QString caption = tr("Import Phonebook Contact");
    if (IsImportRunning())
        return;
    // Checked before the links, so a source that failed or was cancelled is reported instead of a
    // missing link.
    if (!m_sourceOpen) {
        MessageBox::error(this, tr("Error: Source could not be read."), MessageBox::Button::Ok,
                          MessageBox::Button::Ok, caption);
        return;
    }
    const TVSheetTable &table = m_model->GetTable();
    TVContactFieldLinks links;
    for (int i = 0; i < ContactFieldCount; ++i) {
        const QComboBox *combo = m_contactLinks[size_t(i)];
        // An unselected combo gives -1. A selected name not found in the grid's field list also
        // gives -1.
        links.source[size_t(i)] = combo->currentIndex() < 0 ? -1 : int(table.fieldNames.indexOf(combo->currentText()));
    }
    // Contact name and mobile number are the only links required. The other fields may stay at -1.
    if (links[TVContactField::ContactName] < 0 || links[TVContactField::MobileNumber] < 0) {
        MessageBox::error(this, tr("Error: Field Link 'Contact Name' and 'Mobile Number' is not set."),
                          MessageBox::Button::Ok, MessageBox::Button::Ok, caption);
        return;
    }
    TVContactImportOptions options;
    // The second checkbox is read as it is, whatever the state of the first.
    options.updateDuplicates = m_checkBoxOverwrite->isChecked();
    options.groupOnlyIfUpdated = m_checkBoxGroupIfOverwrite->isChecked();
    for (int i = 0; i < m_checkListBoxGroupList->count(); ++i) {
        const QListWidgetItem *item = m_checkListBoxGroupList->item(i);
        // Groups are passed by name in list order, and only the checked ones.
        if (item->checkState() == Qt::Checked)
            options.groups.append(item->text());
    }
    auto job = std::make_unique<TVImportContactsJob>();
    job->SetConnection(ParamsOf(MainDatabase()));
    // Contacts come from a workbook only. The job reads it again on its own
    // thread, a batch of rows at a time: the grid holds the first records.
    job->SetSourceFile(GetKey(), m_comboBoxTableNames->currentIndex());
    job->SetLinks(links);
    job->SetOptions(options);
    StartImport(std::move(job), [this](TVBaseProgress &done) { ContactImportDone(done); });
}

// m_job is cleared by PollImport before the done callback runs, so the report methods already see
// no job running.
bool TFormImportPhonebook::IsImportRunning() const { return m_job != nullptr; }

void TFormImportPhonebook::StartImport(std::unique_ptr<TVBaseProgress> job,
                                       std::function<void(TVBaseProgress &)> done)
{
    // All three toolbars and the grid are turned off, so the source and links cannot change and no
    // second job can start.
    m_toolBarImportSMS->setEnabled(false);
    m_toolBarImportContact->setEnabled(false);
    m_toolBarExportSMS->setEnabled(false);
    m_dbGridSource->setEnabled(false);
    m_progressBar->setValue(0);
    m_progressBar->show();
    m_buttonStop->show();
    // The callback is kept apart from the thread. PollImport clears it before calling it, so each
    // callback runs at most once.
    m_jobDone = std::move(done);
    // The thread takes ownership of the job. Resetting m_job in the destructor asks the job to
    // stop and waits for it.
    m_job = std::make_unique<TVProgressThread>(std::move(job));
    m_jobTimer->start();
}

void TFormImportPhonebook::PollImport()
{
    if (!m_job)
        return;
    TVProgressStatus &status = m_job->GetStatus();
    // The bar is updated on every tick, even the one that sees the job finished.
    m_progressBar->setValue(status.GetStepPercent());
    // The status flag alone is not enough. wait(0) also checks that the thread has exited before
    // the job is read here.
    if (!status.GetFinished() || !m_job->wait(0))
        return;
    m_jobTimer->stop();
    // Moving the job into a local clears m_job for the rest of the method, and the thread object
    // is destroyed once the report has been shown.
    const std::unique_ptr<TVProgressThread> ended = std::move(m_job);
    m_progressBar->hide();
    m_buttonStop->hide();
    m_toolBarImportSMS->setEnabled(true);
    m_toolBarImportContact->setEnabled(true);
    m_toolBarExportSMS->setEnabled(true);
    m_dbGridSource->setEnabled(true);
    // A callback that is empty is skipped, but ImportFinished is still emitted.
    if (const auto done = std::exchange(m_jobDone, {}))
        done(ended->GetJob());
    emit ImportFinished();
}

void TFormImportPhonebook::ContactImportDone(TVBaseProgress &done)
{
    const auto &job = static_cast<const TVImportContactsJob &>(done);
    const QString caption = tr("Import Phonebook Contact");
    const TVContactImportResult &result = job.GetResult();
    // The phonebook is announced if anything changed, even when the run ended with an error.
    if (result.added > 0 || result.updated > 0 || result.grouped > 0)
        PostDatabaseChange(PhonebookTable);
    if (!job.GetErrorText().isEmpty()) {
        // What was stored before the failure is said too.
        const QString stored = result.lastRow > 0 ? QStringLiteral("\n\n") + TVContactImport::ReportText(result)
                                                  : QString();
        MessageBox::error(this, job.GetErrorText() + stored, MessageBox::Button::Ok, MessageBox::Button::Ok,
                          caption);
        return;
    }
    MessageBox::information(this, TVContactImport::ReportText(result), MessageBox::Button::Ok, MessageBox::Button::Ok,
                            caption);
}

void TFormImportPhonebook::ToolButtonExportSMSClick()
{
    TVSmsExportLinks links;
    // An unselected destination combo becomes an empty QString in the links.
    for (int i = 0; i < TVSmsExportLinks::Count; ++i)
        links.destination[size_t(i)] = m_exportLinks[size_t(i)]->currentIndex() < 0
                                           ? QString()
                                           : m_exportLinks[size_t(i)]->currentText();
    // Every reason for refusing here is silent: no destination field linked, no rows handed over
    // through SetExportDataSet, no open table, or a job already running.
    if (!links.Any() || m_exportRows.IsEmpty() || !m_sourceOpen || IsImportRunning())
        return;
    // The job writes through a connection of its own to the destination
    // (this one stays on the window's thread) and reads every found row
    // again on its own connection to the gateway's database.
    auto job = std::make_unique<TVSmsDatabaseExportJob>();
    // The rows are described by the view query together with the main database's connection
    // values. The job reads them itself instead of taking them from the grid.
    job->SetRows(ParamsOf(MainDatabase()), m_exportRows);
    // The destination table is the current combo text. The job connects with the stored
    // m_sourceConnection, not the text now in the box.
    job->SetTarget(m_sourceConnection, m_comboBoxTableNames->currentText(), links);
    StartImport(std::move(job), [this](TVBaseProgress &done) { SmsExportDone(done); });
}

void TFormImportPhonebook::SmsExportDone(TVBaseProgress &done)
{
    const auto &job = static_cast<const TVSmsDatabaseExportJob &>(done);
    const TVSmsDatabaseExportResult &result = job.GetResult();
    // Rows that could not be written are said so, not passed over in silence;
    // a clean export says nothing.
    if (!job.GetErrorText().isEmpty()) {
        // The partial report is added only when some rows were written before the error.
        const QString written = result.written > 0 ? QStringLiteral("\n\n") + TVSmsDatabaseExport::ReportText(result)
                                                   : QString();
        MessageBox::error(this, job.GetErrorText() + written, MessageBox::Button::Ok, MessageBox::Button::Ok,
                          windowTitle());
    } else if (!result.failed.isEmpty() || result.stopped) {
        MessageBox::warning(this, TVSmsDatabaseExport::ReportText(result), MessageBox::Button::Ok,
                            MessageBox::Button::Ok, windowTitle());
    }
}

void TFormImportPhonebook::closeEvent(QCloseEvent *event)
{
    // Closing while contacts are stored stops the import; what was stored stays.
    if (m_job)
        m_job->GetStatus().RequestStop();
    // Closing does not wait for the job. It may keep running until the destructor resets m_job and
    // joins the thread.
    TForm0::closeEvent(event);
}
