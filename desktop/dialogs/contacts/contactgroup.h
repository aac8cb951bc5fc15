#pragma once

#include "desktop/dialogs/common/document_form.h"
#include "store/dbitemlist_contact.h"
#include "store/dbitemlist_contactgroup.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TGContactGroup;
class TVColumnTitles;
class TVGroupMemberDataSet;

// "New Group" / "Group - name": edits one contact group: its name, six
// detail fields, its members and its id. Opened non-modally by the main
// window, FormMode OpenContactGroup with the CONTACTGROUPID as key (not
// shown when the group does not load) or NewContactGroup, optionally with
// CONTACTIDs as parameters that become its first members.
//
// Save stores the group row and its members in one transaction, tells the
// main window that the groups changed and closes; a refused or failed save
// says why and keeps the window open. Closing the window in any way
// finishes it, so the main window frees it.
class TFormContactGroup : public TVDocumentForm {
    Q_OBJECT
public:
    explicit TFormContactGroup(const Args &args);
    ~TFormContactGroup() override;

    // Controls and member rows from a group.
    void ShowGroup(const TGContactGroup &group);
    // A group from the controls and the member rows.
    void ReadGroup(TGContactGroup &group) const;
    // The two member columns.
    void SetupMemberGrid(QTableView &grid);

    TVGroupMemberDataSet &GetMembers() const { return *m_members; }

    // Handlers, named after their controls.
    void ButtonOKClick();
    // Members picked from the phonebook in the source-destination picker.
    void ButtonEditMemberClick();
    void EditGroupNameChange(const QString &text);

protected:
    void SetupForm() override;

private:
    void SetupUi();
    QSqlDatabase Database() const;

    TVGroupMemberDataSet *m_members = nullptr; // child
    TVColumnTitles *m_memberTitles = nullptr;  // child
    TVDBItemList_ContactGroup m_groups;
    // The picker's source rows.
    TVDBItemList_Contact m_phonebook;

    QTabWidget *m_pageControlMain = nullptr;
    QLineEdit *m_editGroupName = nullptr;
    QTableView *m_dbGridMember = nullptr;
    QPushButton *m_buttonEditMember = nullptr;
    QLineEdit *m_editPhoneNumber = nullptr;
    QLineEdit *m_editEmail = nullptr;
    QLineEdit *m_editStreetAddress = nullptr;
    QLineEdit *m_editCity = nullptr;
    QLineEdit *m_editZIPCode = nullptr;
    QLineEdit *m_editCountry = nullptr;
    QLineEdit *m_editGroupID = nullptr;
    QPushButton *m_buttonOK = nullptr;
};
