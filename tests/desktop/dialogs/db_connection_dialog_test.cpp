// The connection dialog behind the settings window's "..." buttons: it shows
// the string it was given as fields, builds the string back, and its Test
// opens the connection without holding up the window.

#include "core/qt_printers.h"
#include "desktop/dialogs/settings/formappsettings.h"
#include "desktop/dialogs/settings/formdbconnection.h"
#include "core/settings/programsettings.h"
#include "desktop/main/coreprop.h"

#include "core/scoped_env.h"
#include "desktop/closed_port.h"
#include "desktop/widget_test.h"
#include "event_wait.h"
#include "store/db/scratch_database.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class DBConnectionDialogTest : public WidgetTest {
protected:
    // Builds the dialog in FormMode::None with no parent and no context, so the connection string
    // is its only input. It checks that the dialog came up ready and shows it, so that clicks and
    // visibility work as they do in use. The caller owns the returned dialog.
    std::unique_ptr<TFormDBConnection> Open(const QString &connectionString)
    {
        auto dialog = TForm0::Create<TFormDBConnection>(nullptr, {}, connectionString, FormMode::None, nullptr);
        EXPECT_TRUE(dialog->IsReady());
        dialog->show();
        return dialog;
    }

    template <class Control>
    static Control *Get(QWidget &dialog, const char *name)
    {
        // findChild searches every descendant by object name, so each name has to be unique in the
        // dialog. A missing control fails the test and names the control, but null is still
        // returned to the caller.
        auto *control = dialog.findChild<Control *>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    static QString Test(TFormDBConnection &dialog)
    {
        // Test clicks ButtonTest and then requires IsTesting to be true as soon as the click
        // returns. This shows that the attempt runs in the background. Only after that does it
        // wait for the result text.
        QTest::mouseClick(Get<QPushButton>(dialog, "ButtonTest"), Qt::LeftButton);
        // The click came back before the connection was tried: the window
        // keeps running while it opens (however quickly a file opens).
        EXPECT_TRUE(dialog.IsTesting()) << "the click waited for the connection";
        // Spins the event loop until the background attempt reports back. If ProcessEventsUntil
        // gives up first, the expectation fails, but GetTestResult is still read and returned.
        EXPECT_TRUE(ProcessEventsUntil([&] { return !dialog.IsTesting(); }));
        return dialog.GetTestResult();
    }
};

// A file created from the project's SQLite schema must test as good. A path under folders that
// don't exist must fail with the prefixed reason.
TEST_F(DBConnectionDialogTest, TestsAnSQLiteFileAndSaysWhyOneCannotBeOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("quelvo.db");
    QString error;
    // The schema script is run into a fresh file in the temporary folder, so Test opens a real
    // database. The folder and the file are removed when dir goes out of scope.
    ASSERT_TRUE(TVScratchDatabase::CreateSQLite(file, QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"), error));

    // Parsing the given string picks the SQLite radio button and fills the file edit with the path
    // unchanged.
    auto dialog = Open("Driver=QSQLITE;Database=" + file);
    EXPECT_TRUE(Get<QRadioButton>(*dialog, "RadioButtonSQLite")->isChecked());
    EXPECT_EQ(Get<QLineEdit>(*dialog, "EditSQLiteFile")->text(), file);
    EXPECT_EQ(Test(*dialog), "Test connection succeeded.");

    QLineEdit *edit = Get<QLineEdit>(*dialog, "EditSQLiteFile");
    // The edit is cleared and the path typed key by key, so the dialog's edit handlers run as they
    // do for a user. The built string follows the typed path even though the test of that path
    // failed.
    edit->clear();
    QTest::keyClicks(edit, dir.filePath("no/such/folder/q.db"));
    const QString failed = Test(*dialog);
    EXPECT_TRUE(failed.startsWith("Test connection failed: ")) << failed.toStdString();
    EXPECT_EQ(dialog->GetConnectionString(), "Driver=QSQLITE;Database=" + dir.filePath("no/such/folder/q.db"));
}

TEST_F(DBConnectionDialogTest, BuildsAPostgreSQLStringFromTheFieldsAndTestsIt)
{
    // Needs a live server. The variable holds a connection string in the form TVConnectionForm
    // parses, and the test is skipped when the variable is empty or unset.
    const QString server = qEnvironmentVariable("QUELVO_TEST_PG");
    if (server.isEmpty())
        GTEST_SKIP() << "QUELVO_TEST_PG is not set";
    const TVConnectionForm given = TVConnectionForm::FromString(server);
    // Starts from an empty string, so every value comes from typing after the PostgreSQL radio is
    // chosen.
    auto dialog = Open(QString());
    Get<QRadioButton>(*dialog, "RadioButtonPostgreSQL")->click();
    QTest::keyClicks(Get<QLineEdit>(*dialog, "EditHost"), given.host);
    QTest::keyClicks(Get<QLineEdit>(*dialog, "EditPort"), QString::number(given.port));
    QTest::keyClicks(Get<QLineEdit>(*dialog, "EditDatabase"), given.database);
    QTest::keyClicks(Get<QLineEdit>(*dialog, "EditUser"), given.user);
    QTest::keyClicks(Get<QLineEdit>(*dialog, "EditPassword"), given.password);
    EXPECT_EQ(Test(*dialog), "Test connection succeeded.");
    // Both strings go through FromString and ToString, so only the parsed values are compared, not
    // their order or spelling in the string.
    EXPECT_EQ(TVConnectionForm::FromString(dialog->GetConnectionString()).ToString(), given.ToString());

    // setText is enough to change the built string. The second Test must then fail on a database
    // that doesn't exist.
    Get<QLineEdit>(*dialog, "EditDatabase")->setText("no_such_database_here");
    EXPECT_TRUE(Test(*dialog).startsWith("Test connection failed: "));
}

// A server's complaint runs to several lines; it takes room of its own and
// leaves every field its height, the text whole below them.
TEST_F(DBConnectionDialogTest, AFailedTestsTextLeavesTheFieldsTheirHeight)
{
    // Asks for a local port with nothing listening on it. The test stops if 0 comes back, because
    // the dialog would then aim at port 0.
    const quint16 closed = ClosedLocalPort();
    ASSERT_NE(closed, 0);
    auto dialog = Open(QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=%1;Database=gateway;User=quelvo").arg(closed));
    const QString failed = Test(*dialog);
    ASSERT_TRUE(failed.startsWith("Test connection failed: ")) << failed.toStdString();
    // Lets the layout react to the long result text before any height is measured.
    QApplication::processEvents();
    for (const char *name : {"EditHost", "EditPort", "EditDatabase", "EditUser", "EditPassword"}) {
        auto *edit = Get<QLineEdit>(*dialog, name);
        EXPECT_GE(edit->height(), edit->sizeHint().height()) << name;
    }
    auto *result = Get<QLabel>(*dialog, "LabelTestResult");
    // heightForWidth at the label's current width is the height its wrapped text needs. A smaller
    // height would cut lines off.
    EXPECT_GE(result->height(), result->heightForWidth(result->width())) << "the whole text shows";
}

TEST_F(DBConnectionDialogTest, TheSettingsWindowsButtonPutsTheBuiltStringIntoItsField)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Points the settings location at a file in the temporary folder, so the window neither reads
    // nor writes the real configuration. The variable is restored when config goes out of scope.
    const ScopedEnv config(TVSettingsLocation::EnvironmentVariable(), dir.filePath("quelvo.conf"));
    TVProgramSettings_Vantrel20 settings;
    TVCoreProp context;
    context.SetSettings(&settings);
    auto window = TForm0::Create<TFormAppSettings>(nullptr, {}, {}, FormMode::AppSettings, &context);
    ASSERT_TRUE(window->IsReady());
    const QString file = dir.filePath("chosen.db");
    int runs = 0;
    // The lambda is given the dialog that the button opens, fills the file edit, and its return
    // value stands as the dialog's result. runs checks that exactly one dialog was opened.
    RunModalWith([&](TForm0 &dialog) {
        ++runs;
        EXPECT_EQ(dialog.GetMode(), FormMode::None);
        auto *edit = Get<QLineEdit>(dialog, "EditSQLiteFile");
        QTest::keyClicks(edit, file);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(Get<QPushButton>(*window, "ButtonServerCreateConnectionString"), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Get<QLineEdit>(*window, "EditServerConnectionString")->text(), "Driver=QSQLITE;Database=" + file);

    // Cancelled: the field keeps its text.
    RunModalWith([](TForm0 &) { return int(QDialog::Rejected); });
    // A rejected dialog must leave the field as the accepted one set it.
    QTest::mouseClick(Get<QPushButton>(*window, "ButtonServerCreateConnectionString"), Qt::LeftButton);
    EXPECT_EQ(Get<QLineEdit>(*window, "EditServerConnectionString")->text(), "Driver=QSQLITE;Database=" + file);
}

} // namespace
