#pragma once

#include "core/util.h"
#include "desktop/data/form/formutil.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class TVCoreProp;

// What a data dialog is opened for. Each dialog accepts its own values; the
// numbers are kept because callers pass them on as list-refresh kinds.
enum class FormMode : int {
    ViewInboxSms = 0,
    NewSms = 1,
    NewSmsToRecipients = 2,
    OpenContactGroup = 3,
    NewContactGroup = 4,
    OpenContact = 5,
    NewContact = 6,
    EditDevice = 7,
    AddDevice = 8,
    OpenOutboxSms = 9,
    Reply = 10,
    Forward = 11,
    EditDraft = 12,
    EditTemplate = 13,
    None = 14,
    AppSettings = 15,
    EditTask = 16,
    NewTask = 17,
    NewTaskCopy = 18,
    ImportSmsFromFile = 19,
    ImportSmsFromDatabase = 20,
    ImportContactsFromFile = 21,
    TaskSendProperties = 23,
    ExportSmsToDatabase = 24,
    AddBlockedNumbers = 26,
};

// Where a document window is in its life: the main window frees hidden
// windows that are finished.
enum class DocumentState : int {
    Constructed = 0,
    Open = 1,
    Finished = 3,
};

// Base of the data dialogs. A dialog is built only through TForm0::Create,
// which runs the dialog's SetupForm once the whole object exists (a virtual
// call from a base constructor would never reach the override), then its
// AfterSetup. SetupForm calls SetReady as its last step when it succeeded;
// callers show a dialog only when IsReady (ShowWhenReady, ExecWhenReady).
//
// Every dialog is a top-level window of its own: it has no parent widget, so
// it is neither drawn inside nor owned by the window that opened it (the
// owner is only remembered, for placing the dialog), and closing it never
// ends the program. Whoever created a dialog frees it.
class TForm0 : public QDialog {
    Q_OBJECT
public:
    // The constructor arguments of every dialog. Only TForm0 makes them, so
    // no dialog can be built past the factory and miss its set-up.
    class Args {
    public:
        QWidget *owner;
        QStringList parameters;
        QString key;
        FormMode mode;
        TVCoreProp *context;

    private:
        friend class TForm0;
        Args(QWidget *owner_, const QStringList &parameters_, const QString &key_, FormMode mode_,
             TVCoreProp *context_)
            : owner(owner_), parameters(parameters_), key(key_), mode(mode_), context(context_)
        {
        }
    };

    // Builds a Dialog (whose constructor takes const Args & and then extra),
    // runs its set-up and returns it, ready or not. The parameter list is
    // copied, so the caller may drop its own at once.
    template <class Dialog, class... Extra>
    static std::unique_ptr<Dialog> Create(QWidget *owner, const QStringList &parameters, const QString &key,
                                          FormMode mode, TVCoreProp *context, Extra &&...extra)
    {
        static_assert(std::is_base_of_v<TForm0, Dialog>, "dialogs derive from TForm0");
        std::unique_ptr<Dialog> dialog(
            new Dialog(Args(owner, parameters, key, mode, context), std::forward<Extra>(extra)...));
        static_cast<TForm0 &>(*dialog).RunSetup();
        return dialog;
    }

    ~TForm0() override;

    TVCoreProp *GetCoreProp() const { return m_context; }
    const QString &GetKey() const { return m_key; }
    FormMode GetMode() const { return m_mode; }
    const QStringList &GetParameters() const { return m_parameters; }
    // The window that opened the dialog; null once it is gone.
    QWidget *GetOwner() const { return m_owner; }

    bool IsReady() const { return m_ready; }
    DocumentState GetDocumentState() const { return m_documentState; }
    void SetDocumentState(DocumentState state) { m_documentState = state; }

    // Tests replace the modal loop of ExecWhenReady: the runner gets the
    // dialog, already shown, and returns its result. An empty runner brings
    // the real loop back. Main thread only.
    using ModalRunner = std::function<int(TForm0 &)>;
    static void SetModalRunner(ModalRunner runner);

protected:
    explicit TForm0(const Args &args);

    // Builds what the dialog shows (loads its record, fills its controls) and
    // calls SetReady when everything it needs is there. Runs once, after the
    // dialog's constructor.
    virtual void SetupForm() = 0;
    // Construction steps that must follow the set-up; runs right after
    // SetupForm whether it succeeded or not.
    virtual void AfterSetup() {}

    void SetReady() { m_ready = true; }

    // A dialog sized by what its pages hold may be taller than the screen
    // it opens on (the owner's): it is made to fit that screen's free area
    // and moved into it when it is shown.
    void showEvent(QShowEvent *event) override;

    const TVUtil &GetUtil() const { return m_util; }
    const TVFormUtil &GetFormUtil() const { return m_formUtil; }

private:
    void RunSetup();

    TVUtil m_util;
    TVFormUtil m_formUtil;
    QString m_key;
    QStringList m_parameters;
    FormMode m_mode;
    bool m_ready = false;
    DocumentState m_documentState = DocumentState::Constructed;
    TVCoreProp *m_context;
    QPointer<QWidget> m_owner;
};

// Shows the dialog without a modal loop when it is ready; otherwise shows
// nothing and returns false.
bool ShowWhenReady(TForm0 &dialog);
// Runs the dialog modally when it is ready and returns its result; nullopt
// (nothing shown) when it is not ready.
std::optional<int> ExecWhenReady(TForm0 &dialog);
