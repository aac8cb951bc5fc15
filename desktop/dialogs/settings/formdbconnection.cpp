/*
 * Edits a database connection string in a modal dialog. SetupForm parses the starting string, the
 * form's key, into m_kept and fills the fields from it. GetForm copies m_kept and overwrites only
 * the shown fields, so settings the dialog does not show survive the round trip, and
 * GetConnectionString turns that form back into a string. Test hands a snapshot of the string to
 * TryConnection through a background call and numbers each run, so only the latest run's answer
 * reaches the label. Both Test and OK refuse a non-empty port that ParsePortNumber rejects.
 */
#include "desktop/dialogs/settings/formdbconnection.h"

#include "desktop/dialogs/common/background_call.h"
#include "desktop/dialogs/settings/appsettings_values.h"
#include "desktop/main/modal/file_dialog.h"
#include "desktop/main/modal/message_box.h"
#include "store/db/db_connection.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A test should answer quickly; a server that does not is reported as such.
constexpr std::chrono::seconds kTestConnectTimeout{7};

QLineEdit *NamedEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// Opens and closes a connection; the driver's complaint, or empty.
QString TryConnection(const QString &connectionString)
{
    // A string that does not parse returns the parser's own error text without trying to connect.
    const TVDBConnectionStringResult parsed = ParseDBConnectionString(connectionString);
    if (!parsed.params)
        return parsed.error;
    // Only the connect timeout is changed from the TVDBTimeouts defaults.
    TVDBTimeouts timeouts;
    timeouts.connect = kTestConnectTimeout;
    TVDBConnection connection;
    // An empty return means success to TestDone, so a failure with no driver text is given a fixed
    // message instead of an empty string.
    if (!connection.Open(*parsed.params, QStringLiteral("connection-test"), timeouts))
        return connection.GetLastError().text.isEmpty() ? QStringLiteral("the connection failed")
                                                        : connection.GetLastError().text;
    connection.Close();
    return QString();
}

} // namespace

// The constructor only builds the widgets; SetupForm fills the fields from the key.
TFormDBConnection::TFormDBConnection(const Args &args) : TForm0(args) { SetupUi(); }

void TFormDBConnection::SetupUi()
{
    setObjectName(QStringLiteral("FormDBConnection"));
    setWindowTitle(tr("Database Connection"));

    // Both radios have this dialog as parent and no other radios share it, so Qt keeps them
    // exclusive.
    m_sqlite = new QRadioButton(tr("SQLite database file"), this);
    m_sqlite->setObjectName(QStringLiteral("RadioButtonSQLite"));
    m_postgres = new QRadioButton(tr("PostgreSQL server"), this);
    m_postgres->setObjectName(QStringLiteral("RadioButtonPostgreSQL"));

    // The SQLite page is added first and the server page second, so they take indices 0 and 1,
    // which DriverChosen relies on.
    m_pages = new QStackedWidget(this);
    auto *sqlitePage = new QWidget(m_pages);
    m_file = NamedEdit(QStringLiteral("EditSQLiteFile"), sqlitePage);
    // The default SQLite path is shown only as a hint while the box is empty; it is not entered as
    // text.
    m_file->setPlaceholderText(DefaultSQLiteDatabasePath());
    auto *browse = new QPushButton(tr("..."), sqlitePage);
    browse->setObjectName(QStringLiteral("ButtonBrowseSQLiteFile"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    auto *sqliteLayout = new QFormLayout(sqlitePage);
    sqliteLayout->addRow(tr("Database file :"), fileRow);
    m_pages->addWidget(sqlitePage);

    auto *serverPage = new QWidget(m_pages);
    m_host = NamedEdit(QStringLiteral("EditHost"), serverPage);
    m_port = NamedEdit(QStringLiteral("EditPort"), serverPage);
    // The edit allows only up to five digits. The 1 to 65535 range is enforced by ParsePortNumber
    // in TestClicked and OkClicked.
    m_port->setMaxLength(5);
    m_port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_port));
    // An empty port box shows the default PostgreSQL port as a hint.
    m_port->setPlaceholderText(QString::number(TVConnectionForm::DefaultPostgreSQLPort));
    m_database = NamedEdit(QStringLiteral("EditDatabase"), serverPage);
    m_user = NamedEdit(QStringLiteral("EditUser"), serverPage);
    m_password = NamedEdit(QStringLiteral("EditPassword"), serverPage);
    m_password->setEchoMode(QLineEdit::Password);
    auto *serverLayout = new QFormLayout(serverPage);
    serverLayout->addRow(tr("Host :"), m_host);
    serverLayout->addRow(tr("Port :"), m_port);
    serverLayout->addRow(tr("Database :"), m_database);
    serverLayout->addRow(tr("User :"), m_user);
    serverLayout->addRow(tr("Password :"), m_password);
    m_pages->addWidget(serverPage);

    m_test = new QPushButton(tr("Test"), this);
    m_test->setObjectName(QStringLiteral("ButtonTest"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("LabelTestResult"));
    m_result->setWordWrap(true);
    // The result text can be selected with the mouse, so a driver's error can be copied.
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *testRow = new QHBoxLayout;
    testRow->addWidget(m_test);
    testRow->addStretch(1);

    // OK goes to OkClicked, which checks the port before calling accept, instead of closing the
    // dialog at once.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_sqlite);
    layout->addWidget(m_postgres);
    layout->addWidget(m_pages);
    layout->addLayout(testRow);
    // A driver's complaint runs to several lines: it gets the dialog's width
    // and a row of its own.
    layout->addWidget(m_result);
    layout->addWidget(buttons);

    // Only m_sqlite is connected. Checking m_postgres unchecks m_sqlite, so its toggled signal
    // fires for either choice.
    connect(m_sqlite, &QRadioButton::toggled, this, &TFormDBConnection::DriverChosen);
    connect(browse, &QPushButton::clicked, this, &TFormDBConnection::BrowseClicked);
    connect(m_test, &QPushButton::clicked, this, &TFormDBConnection::TestClicked);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormDBConnection::OkClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TFormDBConnection::EditInBox(QWidget *owner, TVCoreProp *context, QLineEdit &box)
{
    // The box's text becomes the dialog's key. The unique_ptr destroys the dialog when this
    // function returns.
    std::unique_ptr<TFormDBConnection> dialog =
        TForm0::Create<TFormDBConnection>(owner, {}, box.text(), FormMode::None, context);
    // An empty result or any result other than Accepted leaves the box's text unchanged.
    const std::optional<int> result = ExecWhenReady(*dialog);
    if (result && *result == QDialog::Accepted)
        box.setText(dialog->GetConnectionString());
}

void TFormDBConnection::SetupForm()
{
    m_kept = TVConnectionForm::FromString(GetKey());
    (m_kept.driver == TVDBDriver::SQLite ? m_sqlite : m_postgres)->setChecked(true);
    // Called directly because both radios start unchecked. Checking m_postgres leaves m_sqlite
    // unchecked, so no toggled signal fires, and the stack would stay on page 0, the SQLite page.
    DriverChosen();
    m_file->setText(m_kept.sqliteFile);
    m_host->setText(m_kept.host);
    // A port of zero or less leaves the box empty so the default-port hint shows.
    m_port->setText(m_kept.port > 0 ? QString::number(m_kept.port) : QString());
    m_database->setText(m_kept.database);
    m_user->setText(m_kept.user);
    m_password->setText(m_kept.password);
    SetReady();
}

void TFormDBConnection::DriverChosen() { m_pages->setCurrentIndex(m_sqlite->isChecked() ? 0 : 1); }

TVConnectionForm TFormDBConnection::GetForm() const
{
    // Starting from m_kept carries over every setting that has no field in this dialog.
    TVConnectionForm form = m_kept;
    form.driver = m_sqlite->isChecked() ? TVDBDriver::SQLite : TVDBDriver::PostgreSQL;
    form.sqliteFile = m_file->text().trimmed();
    form.host = m_host->text().trimmed();
    // An empty or unparsable port becomes 0.
    form.port = ParsePortNumber(m_port->text()).value_or(0);
    form.database = m_database->text().trimmed();
    form.user = m_user->text().trimmed();
    // Unlike the other fields, the password is not trimmed, so leading and trailing spaces are
    // kept.
    form.password = m_password->text();
    return form;
}

QString TFormDBConnection::GetConnectionString() const { return GetForm().ToString(); }

QString TFormDBConnection::GetTestResult() const { return m_result->text(); }

void TFormDBConnection::BrowseClicked()
{
    const QString file = FileDialog::getDatabaseFileName(this, tr("SQLite Database|*.db;*.sqlite"),
                                                         tr("SQLite database file"), m_file->text());
    // An empty answer from the file dialog leaves the box as it was.
    if (!file.isEmpty())
        m_file->setText(file);
}

void TFormDBConnection::TestClicked()
{
    // An empty port is allowed. Only non-empty text that ParsePortNumber rejects stops the test,
    // and no connection is tried.
    if (!m_port->text().isEmpty() && !ParsePortNumber(m_port->text())) {
        ShowResult(tr("The port must be a number from 1 to 65535."));
        return;
    }
    m_testing = true;
    m_test->setEnabled(false);
    m_result->setText(tr("Connecting..."));
    // The string is taken here and captured by value, so the background work reads no widgets.
    const QString connectionString = GetConnectionString();
    // Each Test gets a new run number; a reply is applied only if its number is still the latest
    // when it arrives.
    const int run = ++m_testRun;
    TVBackgroundCalls::Run<QString>(
        this, [connectionString] { return TryConnection(connectionString); },
        [this, run](const QString &error) {
            if (run == m_testRun)
                TestDone(error);
        });
}

void TFormDBConnection::TestDone(const QString &error)
{
    m_testing = false;
    m_test->setEnabled(true);
    // TryConnection returns an empty string only on success.
    ShowResult(error.isEmpty() ? tr("Test connection succeeded.") : tr("Test connection failed: %1").arg(error));
}

void TFormDBConnection::ShowResult(const QString &text)
{
    m_result->setText(text);
    // The window grows to the lines of the text rather than squeezing the
    // fields above it.
    layout()->activate();
    // Measures the height the layout needs at the current width, word-wrapped result included. The
    // window only ever grows here and never shrinks back.
    const int wanted = layout()->totalHeightForWidth(width());
    if (wanted > height())
        resize(width(), wanted);
}

void TFormDBConnection::OkClicked()
{
    // Same port rule as TestClicked, but shown in a message box, and focus moves to the port box
    // so it can be corrected.
    if (!m_port->text().isEmpty() && !ParsePortNumber(m_port->text())) {
        MessageBox::error(this, tr("The port must be a number from 1 to 65535."));
        m_port->setFocus();
        return;
    }
    accept();
}
