/*
 * Tests the contact dialog TFormContact against a database, as a parameterised suite set up by
 * QUELVO_DATABASE_SUITE on the PhonebookDialogTest fixture. Each test seeds PHONEBOOK rows with
 * AddContact if it needs them, opens a dialog in a FormMode through Open, and drives its widgets
 * by object name with Type and Click. It then checks the stored rows with Count or Scalar, the
 * change notices with TakeNotices, the message boxes with TakeMessages or MessageBox::calls, and
 * the window's visibility and DocumentState. An answer is queued with MessageBox::setNextAnswer
 * before each click that is expected to raise a box. The last test checks that the registry filled
 * by RegisterDesktopDialogs builds the right dialog class for each FormMode.
 */
#include "desktop/dialogs/blocked/blocked_number_page.h"
#include "desktop/dialogs/blocked/blockednumber.h"
#include "desktop/dialogs/contacts/contact.h"
#include "desktop/dialogs/contacts/contactgroup.h"
#include "desktop/dialogs/register_dialogs.h"
#include "desktop/main/dialog_registry.h"

#include "phonebook_dialog_fixture.h"
#include "store/refusing_trigger.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>

namespace {

class ContactDialogTest : public PhonebookDialogTest {
protected:
    // Creates the dialog with no parent on the fixture's m_context; key names the record to open,
    // and parameters carry extra input, such as a sender's number for a new contact.
    std::unique_ptr<TFormContact> Open(FormMode mode, const QString &key = {}, const QStringList &parameters = {})
    {
        return TForm0::Create<TFormContact>(nullptr, parameters, key, mode, &m_context);
    }

    void AddContact(const QString &id, const QString &name, const QString &number)
    {
        // Every seeded contact gets CITY 'Old Town', so reading that city back from an opened
        // dialog shows the form was filled from the stored row.
        Exec(QStringLiteral("INSERT INTO PHONEBOOK (CONTACTID, CONTACTNAME, MOBILENUMBER, CITY) VALUES (?,?,?,'Old Town')"),
             {id, name, number});
    }

};

TEST_P(ContactDialogTest, NewContactIsStoredAndAnnounced)
{
    auto dialog = Open(FormMode::NewContact);
    ASSERT_TRUE(dialog->IsReady());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("New Contact"));
    // A new dialog makes up the contact's key itself; the test keeps it to find the stored row
    // after saving.
    const QString id = Find<QLineEdit>(*dialog, "EditGUID")->text();
    EXPECT_EQ(id.size(), 38);
    ShowWhenReady(*dialog);

    Type(*dialog, "EditContactName", QStringLiteral("Ann O'Neil"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Ann O'Neil")) << "the caption follows the name";
    Type(*dialog, "EditMobileNumber", QStringLiteral("+62812"));
    Type(*dialog, "EditCity", QStringLiteral("Bandung"));
    Type(*dialog, "EditField3", QStringLiteral("vip"));
    Click(*dialog, "ButtonSave");

    // All five typed fields must land together in exactly one row under the generated key.
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK"),
                    QStringLiteral("CONTACTID=? AND CONTACTNAME=? AND MOBILENUMBER=? AND CITY=? AND FIELD3=?"),
                    {id, QStringLiteral("Ann O'Neil"), QStringLiteral("+62812"), QStringLiteral("Bandung"),
                     QStringLiteral("vip")}),
              1);
    // One save gives exactly one dctPhonebook notice, and nothing else.
    EXPECT_EQ(TakeNotices(), QList<int>{dctPhonebook});
    EXPECT_FALSE(dialog->isVisible());
    // After a successful save the window is hidden and its document is finished.
    EXPECT_EQ(dialog->GetDocumentState(), DocumentState::Finished);
}

TEST_P(ContactDialogTest, RefusalsSayWhyAndKeepTheWindowOpen)
{
    AddContact(QStringLiteral("c1"), QStringLiteral("Bob"), QStringLiteral("0812"));
    // Each case breaks one check of Save; TakeMessages reports a box as its caption, a '|' and its
    // text, so the caption here is 'Phonebook Contact'.
    const struct Case {
        const char *name;
        QString contactName;
        QString number;
        QString message;
    } cases[] = {
        {"no name", QString(), QStringLiteral("x"),
         QStringLiteral("Error: Contact name can not be left blank. Please input 'Contact Name'")},
        {"number of another contact", QStringLiteral("Ann"), QStringLiteral("0812"),
         QStringLiteral("Error: Duplicate mobile number, mobile number '0812' is already on the Phonebook Contact.")},
        {"no number", QStringLiteral("Ann"), QString(),
         QStringLiteral("Error: MobileNumber can not be left blank. Please input 'Mobile Number'")},
        {"letters", QStringLiteral("Ann"), QStringLiteral("08ab"), QStringLiteral("Error: Invalid Mobile Number: '08ab'")},
    };
    // A fresh dialog for each case, so that a refusal in one case cannot affect the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = Open(FormMode::NewContact);
        ShowWhenReady(*dialog);
        Type(*dialog, "EditContactName", c.contactName);
        Type(*dialog, "EditMobileNumber", c.number);
        // Answers the error box that the refused save raises.
        MessageBox::setNextAnswer(MessageBox::Button::Ok);
        Click(*dialog, "ButtonSave");
        EXPECT_EQ(TakeMessages(), QStringList{QStringLiteral("Phonebook Contact|") + c.message});
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->GetDocumentState(), DocumentState::Finished);
    }
    // After every refusal only the seeded Bob remains and no change was announced.
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 1);
    EXPECT_TRUE(TakeNotices().isEmpty());
}

// Saving an opened contact with its own number is not a duplicate-number clash: Bob keeps 0812
// while his name changes to Robert.
TEST_P(ContactDialogTest, OpenedContactKeepsItsOwnNumberOnSave)
{
    AddContact(QStringLiteral("c1"), QStringLiteral("Bob"), QStringLiteral("0812"));
    auto dialog = Open(FormMode::OpenContact, QStringLiteral("c1"));
    ASSERT_TRUE(dialog->IsReady());
    EXPECT_EQ(Find<QLineEdit>(*dialog, "EditMobileNumber")->text(), QStringLiteral("0812"));
    EXPECT_EQ(Find<QLineEdit>(*dialog, "EditCity")->text(), QStringLiteral("Old Town"));
    EXPECT_EQ(Find<QLineEdit>(*dialog, "EditGUID")->text(), QStringLiteral("c1"));
    ShowWhenReady(*dialog);
    Type(*dialog, "EditContactName", QStringLiteral("Robert"));
    Click(*dialog, "ButtonSave");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CONTACTNAME FROM PHONEBOOK WHERE CONTACTID='c1'")).toString(),
              QStringLiteral("Robert"));
    // Still one row, so saving the opened contact updated it rather than inserting another.
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 1);
    EXPECT_EQ(TakeNotices(), QList<int>{dctPhonebook});
}

TEST_P(ContactDialogTest, StoreTheDatabaseRefusesIsReported)
{
    // From here on the database refuses any INSERT into PHONEBOOK, with an error text containing
    // 'refused by test'.
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("PHONEBOOK"), QStringLiteral("INSERT"));
    auto dialog = Open(FormMode::NewContact);
    ShowWhenReady(*dialog);
    Type(*dialog, "EditContactName", QStringLiteral("Ann"));
    Type(*dialog, "EditMobileNumber", QStringLiteral("0812"));
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    Click(*dialog, "ButtonSave");
    const QList<MessageBox::Call> calls = MessageBox::calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().icon, QMessageBox::Critical);
    EXPECT_EQ(calls.first().caption, QStringLiteral("Phonebook Contact"));
    // The database's own error text must reach the user, inside a single critical box.
    EXPECT_TRUE(calls.first().text.contains(QStringLiteral("refused by test"))) << calls.first().text.toStdString();
    EXPECT_TRUE(dialog->isVisible()) << "the edits stay for another try";
    EXPECT_TRUE(TakeNotices().isEmpty());
}

TEST_P(ContactDialogTest, WhichWindowsAreShown)
{
    AddContact(QStringLiteral("c1"), QStringLiteral("Bob"), QStringLiteral("0812"));
    // Each case gives the mode, key and parameters, whether the dialog should be ready, and what
    // the number box should hold.
    const struct Case {
        const char *name;
        FormMode mode;
        QString key;
        QStringList parameters;
        bool ready;
        QString number;
    } cases[] = {
        {"existing contact", FormMode::OpenContact, QStringLiteral("c1"), {}, true, QStringLiteral("0812")},
        {"contact gone", FormMode::OpenContact, QStringLiteral("gone"), {}, false, QString()},
        {"new", FormMode::NewContact, QString(), {}, true, QString()},
        {"new for a sender's number", FormMode::NewContact, QString(), {QStringLiteral("+62899")}, true,
         QStringLiteral("+62899")},
        {"new for a sender's name", FormMode::NewContact, QString(), {QStringLiteral("TELKOMSEL")}, false,
         QStringLiteral("TELKOMSEL")},
        {"a mode of another dialog", FormMode::OpenContactGroup, QStringLiteral("c1"), {}, false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = Open(c.mode, c.key, c.parameters);
        // A parameter that is not a number, such as 'TELKOMSEL', still fills the number box but
        // leaves the dialog not ready; so do a missing key and another dialog's mode.
        EXPECT_EQ(dialog->IsReady(), c.ready);
        EXPECT_EQ(Find<QLineEdit>(*dialog, "EditMobileNumber")->text(), c.number);
        // Ready or not, every dialog starts on the details tab.
        EXPECT_EQ(Find<QTabWidget>(*dialog, "PageControlMain")->currentWidget()->objectName(),
                  QStringLiteral("TabSheetDetails"));
    }
}

// Leaving the number box checks it on its own, with a message that has no 'Error:' prefix, unlike
// the checks made on save.
TEST_P(ContactDialogTest, LeavingTheNumberBoxChecksIt)
{
    auto dialog = Open(FormMode::NewContact);
    ShowWhenReady(*dialog);
    dialog->activateWindow();
    QLineEdit *number = Find<QLineEdit>(*dialog, "EditMobileNumber");
    number->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(number, QStringLiteral("08 12"));
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    // Calls the exit handler directly, the same way the focus leaving the box would; '08 12' is
    // refused because of its space.
    dialog->EditMobileNumberExit();
    EXPECT_EQ(TakeMessages(), QStringList{QStringLiteral("Phonebook Contact|Invalid Mobile Number: '08 12'")});

    number->clear();
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    dialog->EditMobileNumberExit();
    // An empty box is refused as well, and the message shows it as ''.
    EXPECT_EQ(TakeMessages(), QStringList{QStringLiteral("Phonebook Contact|Invalid Mobile Number: ''")});

    QTest::keyClicks(number, QStringLiteral("+62812"));
    // '+62812' passes, so no box is raised and no answer is queued.
    dialog->EditMobileNumberExit();
    EXPECT_TRUE(TakeMessages().isEmpty());

    // Tabbing out of the box is leaving it; the window losing the focus is not.
    number->clear();
    QTest::keyClicks(number, QStringLiteral("abc"));
    // The dialog must be the active window for the Tab key to move the focus inside it and trigger
    // the check.
    QApplication::setActiveWindow(dialog.get());
    number->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(number->hasFocus());
    MessageBox::setNextAnswer(MessageBox::Button::Ok);
    QTest::keyClick(number, Qt::Key_Tab);
    EXPECT_EQ(TakeMessages(), QStringList{QStringLiteral("Phonebook Contact|Invalid Mobile Number: 'abc'")});
    number->setFocus(Qt::OtherFocusReason);
    // Hiding the window takes the focus away from the box, yet no check and no box follow.
    dialog->hide();
    EXPECT_TRUE(TakeMessages().isEmpty());
}

// Closing with the window's close button finishes the window, so the main
// window frees it instead of keeping it hidden until the program ends.
TEST_P(ContactDialogTest, ClosingFinishesTheWindow)
{
    // Both the Escape path (reject) and the close button must finish the document.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "close button");
        auto dialog = Open(FormMode::NewContact);
        ShowWhenReady(*dialog);
        EXPECT_EQ(dialog->GetDocumentState(), DocumentState::Open);
        if (escape)
            dialog->reject();
        else
            dialog->close();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->GetDocumentState(), DocumentState::Finished);
    }
    // Closing without saving stores nothing.
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 0);
}

// The main window opens these windows by FormMode through the registry the
// program fills; each mode gets its own dialog, set up on the context.
TEST_P(ContactDialogTest, TheProgramRegistersThePhonebookAndBlockedWindows)
{
    AddContact(QStringLiteral("c1"), QStringLiteral("Bob"), QStringLiteral("0812"));
    TVDialogRegistry registry;
    // The registry is filled exactly as the program fills it.
    RegisterDesktopDialogs(registry);
    const struct Case {
        const char *name;
        FormMode mode;
        QString key;
        const char *className;
    } cases[] = {
        {"open contact", FormMode::OpenContact, QStringLiteral("c1"), "TFormContact"},
        {"new contact", FormMode::NewContact, QString(), "TFormContact"},
        {"new group", FormMode::NewContactGroup, QString(), "TFormContactGroup"},
        {"blocked numbers", FormMode::AddBlockedNumbers, QStringLiteral("{any}"), "TFormBlockedNumber"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each mode must build its own class, be ready, and report the mode it was created with.
        std::unique_ptr<TForm0> dialog = registry.CreateForm(c.mode, nullptr, {}, c.key, &m_context);
        ASSERT_NE(dialog, nullptr);
        EXPECT_STREQ(dialog->metaObject()->className(), c.className);
        EXPECT_TRUE(dialog->IsReady());
        EXPECT_EQ(dialog->GetMode(), c.mode);
    }
    // OpenContactGroup is registered too, though it is not created here.
    EXPECT_TRUE(registry.HasForm(FormMode::OpenContactGroup));
    // Windows that are not forms are built by DesktopWindow id; the blocked-number page must be a
    // TVBlockedNumbersArea.
    std::unique_ptr<QWidget> page = registry.CreateWindow(DesktopWindow::BlockedNumberPage, nullptr, &m_context);
    EXPECT_NE(dynamic_cast<TVBlockedNumbersArea *>(page.get()), nullptr);
}

QUELVO_DATABASE_SUITE(ContactDialogTest);

} // namespace
