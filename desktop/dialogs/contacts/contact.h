#pragma once

#include "desktop/dialogs/common/document_form.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class TGContact;

// "New Contact" / a contact's name: edits one phonebook contact (a
// PHONEBOOK row): name, mobile number, nine details, five additional fields
// and its id. Opened non-modally by the main window, FormMode OpenContact
// with the CONTACTID as key (not shown when the contact does not load) or
// NewContact, optionally with a mobile number as first parameter (not shown
// when it is no phone number).
//
// Save checks the name, the number and that no other contact has it, stores
// the contact, tells the main window that the phonebook changed and closes;
// a store the database refuses is reported and the window stays open.
// Closing the window in any way finishes it, so the main window frees it.
class TFormContact : public TVDocumentForm {
    Q_OBJECT
public:
    // Characters an edit box takes.
    static constexpr int MaxFieldLength = 160;

    explicit TFormContact(const Args &args);
    ~TFormContact() override;

    // Every control from the contact.
    void ShowContact(const TGContact &contact);
    // Every field of the contact from the controls; its id from EditGUID.
    void ReadContact(TGContact &contact) const;

    // Handlers, named after their controls.
    void ButtonSaveClick();
    void EditMobileNumberExit();
    void EditContactNameChange(const QString &text);

protected:
    void SetupForm() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetupUi();
    QLineEdit *AddEdit(const QString &name);

    QLineEdit *m_editContactName = nullptr;
    QLineEdit *m_editMobileNumber = nullptr;
    QTabWidget *m_pageControlMain = nullptr;
    QLineEdit *m_editFirstName = nullptr;
    QLineEdit *m_editLastName = nullptr;
    QLineEdit *m_editTitle = nullptr;
    QLineEdit *m_editOrganization = nullptr;
    QLineEdit *m_editEmail = nullptr;
    QLineEdit *m_editStreetAddress = nullptr;
    QLineEdit *m_editCity = nullptr;
    QLineEdit *m_editZIPCode = nullptr;
    QLineEdit *m_editCountry = nullptr;
    QLineEdit *m_editField[5] = {};
    QLineEdit *m_editGUID = nullptr;
    QPushButton *m_buttonSave = nullptr;
};
