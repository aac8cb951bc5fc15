#pragma once

#include "desktop/data/importexport/contact_import.h"
#include "desktop/data/importexport/sheet_table_model.h"
#include "desktop/data/importexport/sms_import.h"
#include "desktop/data/importexport/workbook_preview.h"
#include "desktop/data/spreadsheet/spreadsheet_reader.h"
#include "desktop/data/views/view_row_reader.h"
#include "desktop/main/form0.h"
#include "desktop/main/sms_export_target.h"

#include "core/settings/smsdefaultsettings.h"
#include "store/db/db_connection_string.h"

#include <QPointer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QAction;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class TVBaseProgress;
class TVProgressThread;

// Imports outbox messages from a workbook (the key names the file) or from
// a table of another database, imports phonebook contacts from a workbook,
// and exports found messages into a table of another database. The user
// picks the sheet or table, links source fields to the gateway's fields and
// starts the work; the contact import runs as a progress job with Stop.
//
// Another database is named by a connection string (typed into
// EditConnectionString and applied with the "..." button, or given as the
// dialog's key); workbooks are read through the spreadsheet readers.
class TFormImportPhonebook : public TForm0, public TVSmsExportTarget {
    Q_OBJECT
public:
    explicit TFormImportPhonebook(const Args &args);
    ~TFormImportPhonebook() override;

    void SetExportDataSet(const TVViewQuery &rows) override { m_exportRows = rows; }

    // The source's rows the grid shows: the first records of the chosen
    // sheet or table (the import reads all of them itself).
    const TVSheetTable &GetSourceTable() const { return m_model->GetTable(); }
    // True while an import or export job runs.
    bool IsImportRunning() const;

    // "...": builds the connection string in the connection dialog, then
    // connects with it.
    void ButtonCreateConnectionStringClick();
    // Connects with the string in the box and lists its tables (also Enter
    // in the box).
    void ApplyConnectionString();
    void ComboBoxTableNamesChange();
    void ToolButtonSendSMSClick();
    void ToolButtonImportPhonebookContactClick();
    void ToolButtonExportSMSClick();

signals:
    // An import or export job ended and its report was shown.
    void ImportFinished();
    // The records of the sheet shown were counted (or could not be).
    void SourceCounted();

protected:
    void SetupForm() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void SetupUi();
    void LayoutForMode();
    bool IsFileMode() const;
    bool OpenWorkbook();
    enum class Connecting { Opened, Failed, Cancelled };
    // Connects with the string in the box and lists the database's tables,
    // on a thread of its own; a failure leaves why in m_sourceError.
    Connecting Reconnect();
    // Reconnect, saying why when the connection failed (under caption).
    bool ReconnectOrSay(const QString &caption);
    void LoadTableNames();
    void OpenSource();
    // The workbook's sheets and the first records of one, or the first
    // rows of a table of the other database, read off the window's thread;
    // nullopt when the user cancelled the reading.
    std::optional<TVSourcePreview> ReadPreview(int sheetIndex);
    // Shows the source's rows and field names; a sheet or table not shown
    // whole is counted in the background.
    void ShowSource(const TVSourcePreview &source);
    void LoadDevices();
    void LoadGroups();
    void LoadProfile();
    // The send-priority and options menus (formimportphonebook_menus.cpp).
    void BuildMessageMenus();
    void ShowProfileInMenus();
    // The check marks of the two menus as sending options.
    TVSmsImportOptions MenuOptions() const;
    QSqlDatabase MainDatabase() const;
    TVSmsImportOptions ImportOptions() const;
    void PostDatabaseChange(int table);
    // Runs the job on its own thread with the progress bar and Stop shown;
    // done runs on this thread once the job has ended.
    void StartImport(std::unique_ptr<TVBaseProgress> job, std::function<void(TVBaseProgress &)> done);
    void PollImport();
    void ContactImportDone(TVBaseProgress &job);
    void SmsImportDone(TVBaseProgress &job);
    void SmsExportDone(TVBaseProgress &job);
    static void FillFieldList(QComboBox *combo, const QStringList &fields);

    // Controls, by their object names.
    QToolBar *m_toolBarImportSMS = nullptr;
    QToolButton *m_toolButtonSendSMS = nullptr;
    QWidget *m_panelDevice = nullptr;
    QComboBox *m_comboBoxDevice = nullptr;
    QToolBar *m_toolBarSMSMessage = nullptr;
    QMenu *m_popupMenuSendPriority = nullptr;
    std::array<QAction *, 5> m_priorityItems{};
    QMenu *m_popupMenuOptions = nullptr;
    QAction *m_flashSMS = nullptr;
    QAction *m_longSMS = nullptr;
    QAction *m_useVariable = nullptr;
    std::array<QAction *, 4> m_codingItems{}; // by coding 0 to 3
    QAction *m_deliveryReport = nullptr;
    QAction *m_requestReply = nullptr;
    QToolBar *m_toolBarImportContact = nullptr;
    QToolButton *m_toolButtonImportContact = nullptr;
    QGroupBox *m_panelOverwrite = nullptr;
    QCheckBox *m_checkBoxOverwrite = nullptr;
    QCheckBox *m_checkBoxGroupIfOverwrite = nullptr;
    QToolBar *m_toolBarExportSMS = nullptr;
    QToolButton *m_toolButtonExportSMS = nullptr;
    QTabWidget *m_pageControlMain = nullptr;
    QWidget *m_tabSheetSource = nullptr;
    QWidget *m_tabSheetGroup = nullptr;
    QGroupBox *m_groupBoxConnection = nullptr;
    QLineEdit *m_editConnectionString = nullptr;
    QPushButton *m_buttonCreateConnectionString = nullptr;
    QGroupBox *m_groupBoxDataSet = nullptr;
    QLabel *m_labelTableName = nullptr;
    QComboBox *m_comboBoxTableNames = nullptr;
    QTableView *m_dbGridSource = nullptr;
    QGroupBox *m_groupBoxLinkSMS = nullptr;
    QComboBox *m_comboBoxSFMobileNumber = nullptr;
    QComboBox *m_comboBoxSFSMSMessage = nullptr;
    QGroupBox *m_groupBoxLinkContact = nullptr;
    std::array<QComboBox *, ContactFieldCount> m_contactLinks{};
    QGroupBox *m_groupBoxLinkExport = nullptr;
    std::array<QComboBox *, 9> m_exportLinks{};
    QListWidget *m_checkListBoxGroupList = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_buttonStop = nullptr;

    TVSheetTableModel *m_model;
    // The other database: the string it was reached with (each reading
    // opens a connection of its own on its thread) and why it was not.
    QString m_sourceConnection;
    QString m_sourceError;
    // The workbook's sheets or the database's tables.
    QStringList m_tableNames;
    bool m_sourceOpen = false;
    // Counts of a sheet's or table's records: the latest one wanted, and the
    // stop of any sheet count still running when the dialog goes.
    int m_countTicket = 0;
    std::shared_ptr<std::atomic<bool>> m_countStop = std::make_shared<std::atomic<bool>>(false);
    TVViewQuery m_exportRows;
    TVSMSDefaultSettings m_profile;

    std::unique_ptr<TVProgressThread> m_job;
    std::function<void(TVBaseProgress &)> m_jobDone;
    QTimer *m_jobTimer;
};
