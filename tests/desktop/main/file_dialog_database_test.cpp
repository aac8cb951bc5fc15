// The file dialog beside an open SQLite database: the dialog Qt builds for
// it lists files without opening them, and a file of the database is never
// handed out to be read or written.

#include "desktop/main/export/sms_xlsx_writer.h"
#include "desktop/main/modal/file_dialog.h"
#include "desktop/main/modal/name_only_icon_provider.h"
#include "store/db/db_connection.h"
#include "store/db/scratch_database.h"

#include "desktop/qt_settings_home.h"
#include "desktop/widget_test.h"
#include "process_locks.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QTemporaryDir>

namespace {

using processlocks::PosixLocksOn;

// Creates a SQLite database from the project schema in a temporary folder and opens a connection
// to it. It pings the connection so SQLite holds POSIX locks on the database file and its -shm
// file. The tests then check that asking for file names, listing the folder and exporting neither
// hand out nor disturb those files.
class FileDialogDatabaseTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        KeepUserSettingsInTestFolder();
        ASSERT_TRUE(m_dir.isValid());
        m_database = m_dir.filePath(QStringLiteral("quelvo.db"));
        QString error;
        // Builds the file from schema/sqlite.sql in the source tree; on failure the error text is
        // streamed into the assertion message.
        ASSERT_TRUE(TVScratchDatabase::CreateSQLite(m_database, QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"),
                                                    error))
            << error.toStdString();
        ASSERT_TRUE(m_connection.Open(QStringLiteral("Driver=QSQLITE;Database=") + m_database, QStringLiteral("dialog")))
            << m_connection.GetLastError().text.toStdString();
        // A read: from now on SQLite holds its locks on the file and index.
        ASSERT_TRUE(m_connection.Ping());
        // Baseline for later checks: under POSIX record-lock rules, any open and close of this
        // file by the same process drops every lock the process holds on it.
        ASSERT_GT(PosixLocksOn(m_database), 0);
        ASSERT_GT(PosixLocksOn(m_database + QStringLiteral("-shm")), 0);
    }

    void TearDown() override
    {
        // Clears a runner set by FileDialogBuildTest so it cannot leak into the next test.
        FileDialog::setDialogRunner({});
        // Closed before the base teardown; m_dir, declared first, is destroyed last, after the
        // connection.
        m_connection.Close();
        WidgetTest::TearDown();
    }

    QTemporaryDir m_dir;
    QString m_database;
    TVDBConnection m_connection;
};

TEST_F(FileDialogDatabaseTest, AFileOfTheOpenDatabaseIsRefusedAsIfCancelled)
{
    const struct {
        const char *name;
        std::function<QString()> ask;
    } asks[] = {
        {"open", [] { return FileDialog::getOpenFileName(nullptr, QStringLiteral("XLS Files (*.xls)|*.xls")); }},
        {"save", [] { return FileDialog::getSaveFileName(nullptr, QStringLiteral("Text Files (*.txt)|*.txt"), "txt"); }},
    };
    for (const auto &ask : asks) {
        // The main file and both companion files are refused, whether or not the -wal file exists
        // yet.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            SCOPED_TRACE(std::string(ask.name) + " " + suffix.toStdString());
            MessageBox::reset();
            // Spelled another way than the connection spells it.
            FileDialog::setNextFileName(m_dir.path() + QStringLiteral("/./") + QStringLiteral("quelvo.db") + suffix);
            MessageBox::setNextAnswer(MessageBox::Button::Ok);
            // A refusal looks to the caller like a cancel: an empty string.
            EXPECT_EQ(ask.ask(), QString());
            // Exactly one critical box, naming the path as the connection spells it.
            ASSERT_EQ(MessageBox::calls().size(), 1);
            EXPECT_EQ(MessageBox::calls().first().icon, QMessageBox::Critical);
            EXPECT_TRUE(MessageBox::calls().first().text.contains(m_database)) << "the box names the database";
        }
    }

    // The connection dialog names the database it connects to: that is
    // the one place where the file itself is the answer.
    MessageBox::reset();
    // getDatabaseFileName accepts the open database itself, shows no box and records its call as
    // Kind::Database.
    FileDialog::setNextFileName(m_database);
    EXPECT_EQ(FileDialog::getDatabaseFileName(nullptr, QStringLiteral("SQLite Database|*.db;*.sqlite")), m_database);
    EXPECT_TRUE(MessageBox::calls().isEmpty());
    EXPECT_EQ(FileDialog::calls().last().kind, FileDialog::Kind::Database);

    // Any other file passes.
    const QString other = m_dir.filePath(QStringLiteral("numbers.txt"));
    // Another file in the same folder passes unchanged.
    FileDialog::setNextFileName(other);
    EXPECT_EQ(FileDialog::getOpenFileName(nullptr, QStringLiteral("Text File (*.txt)|*.txt")), other);
}

TEST_F(FileDialogDatabaseTest, TheListWorksOutTypesByNameAndLeavesTheDatabaseLocked)
{
    // Content that says otherwise than the name: a PNG signature in a .txt.
    const QString text = m_dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1a\n");
    }
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("archive")));
    // For each database file, the type must be non-empty and the icon must be fetched without the
    // provider opening the file.
    const TVNameOnlyIconProvider provider;
    for (const QString &name : {QStringLiteral("quelvo.db"), QStringLiteral("quelvo.db-wal"), QStringLiteral("quelvo.db-shm")}) {
        SCOPED_TRACE(name.toStdString());
        const QFileInfo info(m_dir.filePath(name));
        EXPECT_FALSE(provider.type(info).isEmpty());
        provider.icon(info);
    }
    // Had the provider opened and closed a file, these locks would be gone.
    EXPECT_GT(PosixLocksOn(m_database), 0) << "a type look-up opened the database";
    EXPECT_GT(PosixLocksOn(m_database + QStringLiteral("-shm")), 0) << "a type look-up opened the index";

    const QMimeDatabase mime;
    // The PNG bytes in notes.txt are ignored: the type still comes from the .txt suffix.
    EXPECT_EQ(provider.type(QFileInfo(text)), mime.mimeTypeForName(QStringLiteral("text/plain")).comment());
    // A directory gets Qt's translated "Folder" label.
    EXPECT_EQ(provider.type(QFileInfo(m_dir.filePath(QStringLiteral("archive")))),
              QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"));
}

TEST_F(FileDialogDatabaseTest, TheExportDoesNotReplaceTheDatabase)
{
    const qint64 size = QFileInfo(m_database).size();
    TVSMSXlsxWriter writer;
    QString error;
    // Begin must fail before touching the file, reporting that the path belongs to the database.
    EXPECT_FALSE(writer.Begin(m_database, error));
    EXPECT_TRUE(error.contains(QStringLiteral("belongs to the database"))) << error.toStdString();
    // An unchanged size, a working ping and the held locks together show that the file was neither
    // truncated nor reopened.
    EXPECT_EQ(QFileInfo(m_database).size(), size);
    EXPECT_TRUE(m_connection.Ping()) << "the database is still there";
    EXPECT_GT(PosixLocksOn(m_database), 0);
}

struct DialogKindCase {
    const char *name;
    FileDialog::Kind kind;
    QFileDialog::AcceptMode accept;
    QFileDialog::FileMode mode;
    // True when the dialog asks before overwriting: Open and Save do, Database does not.
    bool confirmOverwrite;
};

void PrintTo(const DialogKindCase &c, std::ostream *os) { *os << c.name; }

// Reuses the fixture, so the listed folder holds an open, locked database.
class FileDialogBuildTest : public FileDialogDatabaseTest, public ::testing::WithParamInterface<DialogKindCase> {};

TEST_P(FileDialogBuildTest, QtsOwnDialogListsTheFolderWithTheNameOnlyProvider)
{
    const DialogKindCase &c = GetParam();
    bool ran = false;
    // The runner stands in for the modal exec and sees the fully built dialog.
    FileDialog::setDialogRunner([&](QFileDialog &dialog, const FileDialog::Call &call) {
        ran = true;
        EXPECT_EQ(call.kind, c.kind);
        // Qt's own dialog is required, since only it uses the name-only icon provider and file
        // system model.
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_NE(dialog.findChild<QFileSystemModel *>(), nullptr) << "the widgets of Qt's own dialog";
        EXPECT_NE(dynamic_cast<const TVNameOnlyIconProvider *>(dialog.iconProvider()), nullptr);
        EXPECT_EQ(dialog.acceptMode(), c.accept);
        EXPECT_EQ(dialog.fileMode(), c.mode);
        EXPECT_EQ(!dialog.testOption(QFileDialog::DontConfirmOverwrite), c.confirmOverwrite);
        // Compared through canonicalFilePath, because the temporary folder's path may pass through
        // a symbolic link.
        EXPECT_EQ(QFileInfo(dialog.directory().absolutePath()).canonicalFilePath(),
                  QFileInfo(m_dir.path()).canonicalFilePath());
        return int(QDialog::Rejected);
    });
    const QString filter = QStringLiteral("Any|*");
    // Starts non-empty, so the final check proves that each entry point returned an empty string.
    QString chosen = QStringLiteral("unchanged");
    switch (c.kind) {
    case FileDialog::Kind::Open:
        chosen = FileDialog::getOpenFileName(nullptr, filter, {}, m_dir.path());
        break;
    case FileDialog::Kind::Save:
        chosen = FileDialog::getSaveFileName(nullptr, filter, QStringLiteral("txt"), {}, m_dir.path());
        break;
    case FileDialog::Kind::Database:
        chosen = FileDialog::getDatabaseFileName(nullptr, filter, {}, m_dir.path());
        break;
    }
    EXPECT_TRUE(ran) << "the runner stands in for the modal loop";
    EXPECT_EQ(chosen, QString()) << "rejected is cancelled";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FileDialogBuildTest,
    ::testing::Values(DialogKindCase{"Open", FileDialog::Kind::Open, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, true},
                      DialogKindCase{"Save", FileDialog::Kind::Save, QFileDialog::AcceptSave, QFileDialog::AnyFile, true},
                      DialogKindCase{"Database", FileDialog::Kind::Database, QFileDialog::AcceptSave,
                                     QFileDialog::AnyFile, false}),
    [](const ::testing::TestParamInfo<DialogKindCase> &info) { return std::string(info.param.name); });

} // namespace
