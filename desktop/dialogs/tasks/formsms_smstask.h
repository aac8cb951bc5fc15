#pragma once

#include "desktop/dialogs/messages/formsms.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TVCompositeTask;

// The send part of one task, edited in the message window's compose layout:
// the sending device, where the text comes from (typed with template tags, a
// field of an SQL query's result, or the received message), the connection
// of that query, whether the sender is answered, and the recipient list. It
// writes nothing to the database: the task editor stores the task, after
// calling StoreToTask however the window was closed.
class TFormSMS_SMSTask : public TFormSMS {
    Q_OBJECT
public:
    // The task stays the caller's.
    TFormSMS_SMSTask(const Args &args, TVCompositeTask &task);
    ~TFormSMS_SMSTask() override;

    void LoadFromTask(TVCompositeTask &task);
    void StoreToTask(TVCompositeTask &task);

    // Fills the field-name list from the message query's columns; the
    // lookup runs on a thread of its own and the list changes when it
    // answers (a query that fails leaves the list as it was).
    void FillFieldNames();
    // Whether a field-name lookup has been started and not answered yet.
    bool IsListingFieldNames() const { return m_fieldLookupPending; }

protected:
    void SetupForm() override;

private:
    void BuildTaskControls();
    void SetupTaskLayout();
    void EditMessageSQL();
    void EditConnectionString();
    QString QueryConnectionString() const;

    TVCompositeTask &m_task;
    QRadioButton *m_replySameDevice = nullptr;
    QRadioButton *m_specifyDevice = nullptr;
    QRadioButton *m_specifyMessage = nullptr;
    QRadioButton *m_fieldFromQuery = nullptr;
    QRadioButton *m_incomingMessage = nullptr;
    QLineEdit *m_messageSQL = nullptr;
    QPushButton *m_messageSQLEdit = nullptr;
    QComboBox *m_fieldName = nullptr;
    QRadioButton *m_useServerConnection = nullptr;
    QRadioButton *m_useCustomConnection = nullptr;
    QLineEdit *m_customConnectionString = nullptr;
    QPushButton *m_customConnectionStringEdit = nullptr;
    QCheckBox *m_autoReply = nullptr;
    int m_fieldLookupRun = 0;
    bool m_fieldLookupPending = false;
};
