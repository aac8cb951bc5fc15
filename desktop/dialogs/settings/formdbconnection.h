#pragma once

#include "desktop/dialogs/settings/connection_form.h"
#include "desktop/main/form0.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// Builds a database connection string: an SQLite file, or a PostgreSQL
// server with its database, user and password. Opened modally by the
// settings window's "..." buttons with the string to start from as its key
// (FormMode::None); after Accepted, GetConnectionString holds the result.
//
// Test opens a connection with the fields as they stand on a thread of its
// own, so the window never freezes while a server is slow to answer; the
// outcome appears beside the button.
class TFormDBConnection : public TForm0 {
    Q_OBJECT
public:
    explicit TFormDBConnection(const Args &args);

    // The round of a "..." button beside a connection-string box: the
    // dialog starts from the box's text, and what it makes goes back into
    // the box when it is closed with OK.
    static void EditInBox(QWidget *owner, TVCoreProp *context, QLineEdit &box);

    QString GetConnectionString() const;
    // The fields as they stand.
    TVConnectionForm GetForm() const;
    // The text beside the Test button.
    QString GetTestResult() const;
    bool IsTesting() const { return m_testing; }

protected:
    void SetupForm() override;

private:
    void SetupUi();
    void DriverChosen();
    void BrowseClicked();
    void TestClicked();
    void TestDone(const QString &error);
    void ShowResult(const QString &text);
    void OkClicked();

    TVConnectionForm m_kept; // the keys the fields do not show
    bool m_testing = false;
    int m_testRun = 0;

    QRadioButton *m_sqlite;
    QRadioButton *m_postgres;
    QStackedWidget *m_pages;
    QLineEdit *m_file;
    QLineEdit *m_host;
    QLineEdit *m_port;
    QLineEdit *m_database;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QPushButton *m_test;
    QLabel *m_result;
};
