#pragma once

#include "desktop/dialogs/common/document_form.h"

class QPlainTextEdit;
class QPushButton;

// "Blocked Number": blocks the numbers the user types, one per line. The
// numbers are blocked with their inbox messages in one transaction, as a
// progress job over the dialog (TVBlockedNumbersJob); blank lines, repeats
// and numbers already blocked are passed over, and numbers that could not
// be blocked are reported. The dialog closes itself once the job after
// "Add" has ended; closing it in any way finishes it, so the main window
// frees it. Opened non-modally by the main window
// (FormMode AddBlockedNumbers, a new key each time).
class TFormBlockedNumber : public TVDocumentForm {
    Q_OBJECT
public:
    explicit TFormBlockedNumber(const Args &args);
    ~TFormBlockedNumber() override;

    void Button_AddBlockedNumberClick();

protected:
    void SetupForm() override;

private:
    void SetupUi();

    QPlainTextEdit *m_memoMobileNumber = nullptr;
    QPushButton *m_buttonAdd = nullptr;
};
