// Every file dialog of the program, opened from the window the way a user
// opens it, in the folder of the window's SQLite database (which is also the
// working directory: a dialog opens there when its caller names no folder).
// Each real dialog is shown and left open until its list has loaded the
// folder and worked out every entry's type. Afterwards the window must
// still hold SQLite's locks on the database and its shared-memory index:
// then another program closing the database leaves the write-ahead log
// alone, and the window's next write reaches the file.

#include "window_journey_fixture.h"

#include "core/messages/contact.h"
#include "core/messages/folder_codes.h"
#include "core/pdu_samples.h"
#include "desktop/dialogs/event_wait.h"
#include "desktop/dialogs/register_dialogs.h"
#include "desktop/dialogs/service_standins.h"
#include "desktop/dialogs/settings/formappsettings.h"
#include "desktop/main/modal/file_dialog.h"
#include "desktop/main/views/search_page.h"
#include "store/inbox_adapter.h"

#include "desktop/qt_settings_home.h"
#include "desktop_settings.h"
#include "process_locks.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include <functional>
#include <optional>

namespace {

using processlocks::PosixLocksOn;
using processlocks::RunSqliteTool;

class DatabaseFilesJourney : public WindowJourney {
protected:
    void SetUp() override
    {
        WindowJourney::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_databaseFile = ConnectionString().section(QStringLiteral("Database="), 1);
        m_folder = QFileInfo(m_databaseFile).absolutePath();
        ASSERT_TRUE(QFileInfo::exists(m_databaseFile)) << m_databaseFile.toStdString();
        m_settings.emplace(m_databaseFile);
        KeepUserSettingsInTestFolder();
        // A folder, so that the list always shows an entry whose type it
        // works out in the same batch as the database's files.
        ASSERT_TRUE(QDir(m_folder).mkdir(QStringLiteral("archive")));
        m_previousDirectory = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_folder));

        RegisterDesktopDialogs(m_registry);
        // The settings window as registered, but its service checks go to
        // stand-ins: systemd is never asked.
        m_registry.RegisterForm(FormMode::AppSettings, [this](QWidget *owner, const QStringList &parameters,
                                                               const QString &key, FormMode mode, TVCoreProp *context) {
            TVAppSettingsOptions options;
            options.service = m_standIns.Options();
            std::unique_ptr<TForm0> settings =
                TForm0::Create<TFormAppSettings>(owner, parameters, key, mode, context, options);
            return settings;
        });
        FileDialog::setDialogRunner(
            [this](QFileDialog &dialog, const FileDialog::Call &call) { return ShowUntilListed(dialog, call); });
    }

    void TearDown() override
    {
        FileDialog::setDialogRunner({});
        m_window.reset();
        if (!m_previousDirectory.isEmpty())
            QDir::setCurrent(m_previousDirectory);
        m_settings.reset();
        WindowJourney::TearDown();
    }

    // In place of the dialog's modal loop: shown, left open until its list
    // has the folder with the type of every entry, then cancelled.
    int ShowUntilListed(QFileDialog &dialog, const FileDialog::Call &call)
    {
        m_shown << call.filter;
        auto *model = dialog.findChild<QFileSystemModel *>();
        EXPECT_NE(model, nullptr) << "Qt's own dialog, not the desktop's";
        if (!model)
            return QDialog::Rejected;
        EXPECT_EQ(QFileInfo(dialog.directory().absolutePath()).canonicalFilePath(),
                  QFileInfo(m_folder).canonicalFilePath())
            << "the dialog lists the database's folder";
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        dialog.show();
        const QString folder = QFileInfo(m_folder).canonicalFilePath();
        const auto listed = [&] {
            for (const QList<QVariant> &signal : std::as_const(loaded))
                if (QFileInfo(signal.value(0).toString()).canonicalFilePath() == folder)
                    return true;
            return false;
        };
        // The types of a batch of entries are worked out before the batch
        // shows, and the folder counts as loaded after its last batch.
        EXPECT_TRUE(ProcessEventsUntil(listed)) << "the dialog never listed " << folder.toStdString();
        const QModelIndex archive = model->index(QDir(m_folder).filePath(QStringLiteral("archive")));
        EXPECT_TRUE(archive.isValid());
        EXPECT_FALSE(model->type(archive).isEmpty()) << "the entries' types were looked up";
        dialog.hide();
        return QDialog::Rejected;
    }

    void AddDevice(const QString &code)
    {
        AddDeviceRow({.code = code, .autoConnect = 0});
    }

    // A received SMS with a real PDU, as the engine stores it; its INBOXID.
    QString AddDeliveredSms()
    {
        auto message = std::make_unique<TGSMSInbox>();
        message->SetPDU(PduSamples::Deliver(QStringLiteral("Hello"), 0));
        message->SetDeviceCode(QStringLiteral("GSM1"));
        message->SetIMSI(QStringLiteral("262011234567890"));
        message->SetReceivedDate(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
        const QString id = message->GetID();
        TVDBItemList_SMSInbox inbox;
        inbox.SetConnection(Db());
        EXPECT_TRUE(inbox.Insert(message.get())) << inbox.GetLastError().text.toStdString();
        return id;
    }

    // The settings window through its command, with click done inside it
    // (and inside the windows it opens in turn).
    void InSettings(const std::function<void(TForm0 &)> &click)
    {
        RunModalWith([&](TForm0 &dialog) {
            if (auto *settings = qobject_cast<TFormAppSettings *>(&dialog))
                EXPECT_TRUE(ProcessEventsUntil([settings] { return settings->IsServiceStateKnown(); }));
            click(dialog);
            return int(QDialog::Rejected);
        });
        Action("actionAppSettings")->trigger();
        RunModalWith({});
    }

    static void Press(QWidget &window, const char *name)
    {
        auto *button = window.findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }

    // A message window the main window opens, ready; null when it is not.
    TForm0 *OpenMessageWindow(FormMode mode, const QString &key)
    {
        m_window->OpenDocumentWindow(mode, m_window.get(), {}, key);
        const QList<TForm0 *> windows = Explorer().GetDocuments().Windows();
        EXPECT_FALSE(windows.isEmpty());
        if (windows.isEmpty() || !windows.last()->IsReady())
            return nullptr;
        return windows.last();
    }

    // A contact stored by the window on its own connection.
    QString WindowAddsContact(int n)
    {
        TGContact contact;
        const QString name = QStringLiteral("Written by the window %1").arg(n);
        contact.SetContactName(name);
        contact.SetMobileNumber(QStringLiteral("+4917055%1").arg(n, 4, 10, QLatin1Char('0')));
        EXPECT_TRUE(Views().Contacts().Insert(&contact)) << Views().Contacts().GetLastError().text.toStdString();
        return name;
    }

    QString m_databaseFile;
    QString m_folder;
    QString m_previousDirectory;
    QStringList m_shown; // filter of each dialog shown
    std::optional<ScopedDesktopSettings> m_settings;
    ServiceStandIns m_standIns;
};

struct DialogCase {
    const char *name;
    const char *filter; // what the dialog is asked with
    std::function<void()> open;
};

TEST_P(DatabaseFilesJourney, NoFileDialogTakesTheDatabaseLocksFromTheWindow)
{
    AddDevice(QStringLiteral("GSM1"));
    AddReceived(Received(QStringLiteral("{FOUND}")));
    const QString delivered = AddDeliveredSms();
    OpenWindow();
    ClickNode(TVExplorerTree::kSearch);
    TVSearchPage &search = Explorer().GetSearchPage();
    search.GetFolderList()->item(fcInbox)->setCheckState(Qt::Checked);
    ClickSearch();
    ASSERT_GT(Found().RowCount(), 0) << "the export needs found rows";

    const std::vector<DialogCase> dialogs = {
        {"import SMS from a workbook", "XLS/XLSX Files|*.xls;*.xlsx",
         [this] { Action("actionImportSmsFromFile")->trigger(); }},
        {"import contacts from a workbook", "XLS/XLSX Files|*.xls;*.xlsx",
         [this] { Action("actionImportContactsFromFile")->trigger(); }},
        {"export the found SMS", "Excel Workbook (*.xlsx)",
         [this] { Action("actionExportSmsToFile")->trigger(); }},
        {"settings: log file", "Text Files (*.txt)|*.txt",
         [this] {
             InSettings([](TForm0 &settings) { Press(settings, "ButtonServerSaveLogFile"); });
         }},
        {"settings: sound file", "WAV Files (*.wav)|*.wav",
         [this] {
             InSettings([](TForm0 &settings) {
                 Press(settings, "CheckBoxIconEvenEnableSoundOnEventNotificaton");
                 Press(settings, "ButtonIconEventSaveSoundFile");
             });
         }},
        {"settings: backup", "Quelvo Backup|*.qvbk",
         [this] {
             InSettings([](TForm0 &settings) { Press(settings, "ButtonCreateBackupBackgroundThread"); });
         }},
        {"settings: restore", "Quelvo Backup|*.qvbk",
         [this] {
             InSettings([](TForm0 &settings) { Press(settings, "ButtonRestoreApps"); });
         }},
        {"settings: SQLite database of the connection", "SQLite Database|*.db;*.sqlite",
         [this] {
             // The connection dialog starts on the database the window uses.
             InSettings([](TForm0 &dialog) {
                 Press(dialog, dialog.GetMode() == FormMode::AppSettings ? "ButtonServerCreateConnectionString"
                                                                        : "ButtonBrowseSQLiteFile");
             });
         }},
        {"message: binary content", "",
         [this] {
             if (TForm0 *message = OpenMessageWindow(FormMode::NewSms, QStringLiteral("{NEW1}")))
                 Press(*message, "ToolButtonBinarySMS");
         }},
        {"message: numbers from a text file", "Text File (*.txt)|*.txt",
         [this] {
             if (TForm0 *message = OpenMessageWindow(FormMode::NewSms, QStringLiteral("{NEW2}"))) {
                 auto *sources = message->findChild<QTabWidget *>(QStringLiteral("PageControlContactSource"));
                 ASSERT_NE(sources, nullptr);
                 sources->setCurrentWidget(message->findChild<QWidget *>(QStringLiteral("TabSheetImport")));
                 Press(*message, "Button1");
             }
         }},
        {"message: save the content", "",
         [this, delivered] {
             if (TForm0 *message = OpenMessageWindow(FormMode::ViewInboxSms, delivered))
                 Press(*message, "ToolButtonSaveContent1");
         }},
    };

    const QString sharedMemory = m_databaseFile + QStringLiteral("-shm");
    int n = 0;
    for (const DialogCase &dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        const int shownBefore = int(m_shown.size());
        dialog.open();
        ASSERT_EQ(m_shown.size(), shownBefore + 1) << "the dialog was never shown";
        EXPECT_EQ(m_shown.last(), QString::fromUtf8(dialog.filter));

        EXPECT_GT(PosixLocksOn(m_databaseFile), 0) << "the window lost its lock on the database";
        EXPECT_GT(PosixLocksOn(sharedMemory), 0) << "the window lost its lock on the shared-memory index";
        // Another program opens and closes the database; had the window's
        // locks gone, it would delete the log under the window.
        RunSqliteTool(m_databaseFile, QStringLiteral("SELECT COUNT(*) FROM SMSSERVICE;"));
        const QString written = WindowAddsContact(++n);
        EXPECT_EQ(RunSqliteTool(m_databaseFile,
                                QStringLiteral("SELECT COUNT(*) FROM PHONEBOOK WHERE CONTACTNAME='%1';").arg(written)),
                  QStringLiteral("1"))
            << "the window's write never reached the database file";
    }
    EXPECT_EQ(m_shown.size(), qsizetype(dialogs.size()));
}

// Only SQLite keeps its locks in files beside the database.
INSTANTIATE_TEST_SUITE_P(Databases, DatabaseFilesJourney, ::testing::Values(TestDatabase::SQLite), DatabaseParamName);

} // namespace
