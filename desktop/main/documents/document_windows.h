#pragma once

#include "desktop/main/form0.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QWidget;
class TVCoreProp;
class TVDialogRegistry;

// What record a document window shows. Two windows are the same document
// only when both the kind and the key match: an inbox message and an
// outbox message (or a contact and a group) may carry the same key text,
// since other applications choose their own ids.
enum class DocumentKind {
    None,            // not a document this list opens or brings forward
    InboxMessage,    // view a received message (key INBOXID)
    OutboxMessage,   // an outbox message, draft or template (key OUTBOXID)
    NewMessage,      // new, reply, forward: always a window of its own
    ContactGroup,    // open group (key CONTACTGROUPID)
    NewContactGroup,
    Contact,         // open contact (key CONTACTID)
    NewContact,
    BlockedNumbers,  // add blocked numbers
};

namespace TVDocumentRules {

DocumentKind KindOf(FormMode mode);
// Whether a call may open anything: new message, new group, new contact
// and blocked numbers always; view, open outbox, forward, draft, template
// and open contact/group only with a key; new-to-recipients and reply only
// with a list.
bool Accepts(FormMode mode, const QStringList &parameters, const QString &key);
// Whether an open window of the same document is brought forward instead
// of opening a second one.
bool ReusesOpenWindow(FormMode mode);
// Reply and forward are placed where the window they came from is.
bool PlacedAtOwner(FormMode mode);

} // namespace TVDocumentRules

// The main window's open-window list: the non-modal document windows it
// opened (message, contact, group and blocked-number windows), kept until
// they are closed and freed at the next opening, or when the main window
// goes. Main thread only.
class TVDocumentWindows : public QObject {
    Q_OBJECT
public:
    // Windows are created through registry with mainWindow as owner and
    // context as their context, and centred over mainWindow when brought
    // forward.
    TVDocumentWindows(const TVDialogRegistry &registry, QWidget *mainWindow, TVCoreProp *context);
    ~TVDocumentWindows() override;

    // Opens the document window of the mode, or brings the open one of the
    // same kind and key forward; then frees the windows that were closed.
    // Returns the window opened or brought forward, or null: the call was
    // not accepted, the mode has no registered dialog, or the dialog could
    // not be set up (such a window is freed at once, it never shows).
    TForm0 *Open(FormMode mode, QWidget *owner, const QStringList &parameters, const QString &key);

    // Shows and centres every visible window of that kind and key; true when
    // there was one.
    bool ActivateOpenWindow(DocumentKind kind, const QString &key);
    // Frees every window that was closed: finished (DocumentState Finished)
    // or closed without finishing; either way it is hidden.
    void PurgeClosedWindows();
    // Closes and frees every window.
    void CloseAllWindows();

    int Count() const { return static_cast<int>(m_windows.size()); }
    QList<TForm0 *> Windows() const;

private:
    struct Entry {
        std::unique_ptr<TForm0> window;
        DocumentKind kind = DocumentKind::None;
    };

    void CentreOverMainWindow(QWidget &window) const;

    const TVDialogRegistry &m_registry;
    QPointer<QWidget> m_mainWindow;
    TVCoreProp *m_context;
    std::vector<Entry> m_windows;
};
