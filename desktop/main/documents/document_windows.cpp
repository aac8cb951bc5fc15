/*
 * Keeps the main window's non-modal document windows. TVDocumentRules gives, per FormMode, the
 * document kind, whether a call has the key or list it needs, whether an open window is reused and
 * whether it is placed at its owner. Open applies these rules. It either activates matching
 * windows or creates one through the registry and stores it with its kind, then purges hidden
 * ones. The list owns every window until it is purged or closed.
 */
#include "desktop/main/documents/document_windows.h"

#include "desktop/main/dialog_registry.h"

#include <QWidget>

namespace TVDocumentRules {

// Modes not listed map to None. Accepts rejects every such mode, so Open never stores a None
// entry.
DocumentKind KindOf(FormMode mode)
{
    switch (mode) {
    case FormMode::ViewInboxSms: return DocumentKind::InboxMessage;
    case FormMode::OpenOutboxSms:
    case FormMode::EditDraft:
    case FormMode::EditTemplate: return DocumentKind::OutboxMessage;
    case FormMode::NewSms:
    case FormMode::NewSmsToRecipients:
    case FormMode::Reply:
    case FormMode::Forward: return DocumentKind::NewMessage;
    case FormMode::OpenContactGroup: return DocumentKind::ContactGroup;
    case FormMode::NewContactGroup: return DocumentKind::NewContactGroup;
    case FormMode::OpenContact: return DocumentKind::Contact;
    case FormMode::NewContact: return DocumentKind::NewContact;
    case FormMode::AddBlockedNumbers: return DocumentKind::BlockedNumbers;
    default: return DocumentKind::None;
    }
}

bool Accepts(FormMode mode, const QStringList &parameters, const QString &key)
{
    switch (mode) {
    case FormMode::NewSms:
    case FormMode::OpenContactGroup:
    case FormMode::NewContactGroup:
    case FormMode::NewContact:
    case FormMode::AddBlockedNumbers:
        return true;
    case FormMode::ViewInboxSms:
    case FormMode::OpenContact:
    case FormMode::OpenOutboxSms:
    case FormMode::Forward:
    case FormMode::EditDraft:
    case FormMode::EditTemplate:
        // An empty key fails here: Open(ViewInboxSms, owner, {}, QString()) opens nothing and
        // returns null, though it still purges closed windows.
        return !key.isEmpty();
    case FormMode::NewSmsToRecipients:
    case FormMode::Reply:
        return !parameters.isEmpty();
    default:
        return false;
    }
}

bool ReusesOpenWindow(FormMode mode)
{
    switch (mode) {
    case FormMode::ViewInboxSms:
    case FormMode::OpenOutboxSms:
    case FormMode::EditDraft:
    case FormMode::EditTemplate:
    case FormMode::OpenContactGroup:
    case FormMode::OpenContact:
        return true;
    default:
        return false;
    }
}

bool PlacedAtOwner(FormMode mode)
{
    return mode == FormMode::Reply || mode == FormMode::Forward;
}

} // namespace TVDocumentRules

TVDocumentWindows::TVDocumentWindows(const TVDialogRegistry &registry, QWidget *mainWindow, TVCoreProp *context)
    : QObject(mainWindow), m_registry(registry), m_mainWindow(mainWindow), m_context(context)
{
}

TVDocumentWindows::~TVDocumentWindows() { CloseAllWindows(); }

TForm0 *TVDocumentWindows::Open(FormMode mode, QWidget *owner, const QStringList &parameters, const QString &key)
{
    TForm0 *result = nullptr;
    const DocumentKind kind = TVDocumentRules::KindOf(mode);
    if (TVDocumentRules::Accepts(mode, parameters, key)) {
        // A reuse mode with no matching visible window falls through to the creating branch, so
        // its first call opens a new window. ActivateOpenWindow raises every match, and the loop
        // below returns only the first of them.
        if (TVDocumentRules::ReusesOpenWindow(mode) && ActivateOpenWindow(kind, key)) {
            for (const Entry &entry : m_windows) {
                if (entry.kind == kind && entry.window->GetKey() == key && entry.window->isVisible()) {
                    result = entry.window.get();
                    break;
                }
            }
        } else if (std::unique_ptr<TForm0> window =
                       m_registry.CreateForm(mode, m_mainWindow, parameters, key, m_context)) {
            // A dialog that could not set itself up never shows and could
            // never finish: it is let go at once rather than kept hidden.
            if (window->IsReady()) {
                // Only reply and forward take the owner's position. Other modes keep where the
                // dialog put itself, and so does a call with a null owner.
                if (TVDocumentRules::PlacedAtOwner(mode) && owner)
                    window->move(owner->pos());
                ShowWhenReady(*window);
                result = window.get();
                m_windows.push_back({std::move(window), kind});
            }
        }
    }
    PurgeClosedWindows();
    return result;
}

bool TVDocumentWindows::ActivateOpenWindow(DocumentKind kind, const QString &key)
{
    bool found = false;
    for (const Entry &entry : m_windows) {
        TForm0 &window = *entry.window;
        if (entry.kind != kind || window.GetKey() != key || !window.isVisible())
            continue;
        CentreOverMainWindow(window);
        window.show();
        window.raise();
        window.activateWindow();
        found = true;
    }
    return found;
}

void TVDocumentWindows::CentreOverMainWindow(QWidget &window) const
{
    if (!m_mainWindow)
        return;
    const QRect main = m_mainWindow->geometry();
    const QSize size = window.size();
    // The halves are integer divisions. A main window at (100, 50) sized 800 x 600 and a 300 x 200
    // window give (100 + 400 - 150, 50 + 300 - 100) = (350, 250).
    window.move(main.left() + main.width() / 2 - size.width() / 2, main.top() + main.height() / 2 - size.height() / 2);
}

void TVDocumentWindows::PurgeClosedWindows()
{
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        // Every window in the list was shown when it was added, so a hidden
        // one was closed: finished, or closed by its close box without
        // finishing. Either way it is never brought forward again.
        if (!it->window->isVisible()) {
            // The purge may run from inside one of the windows (a reply
            // opened from a message window that just closed): free it
            // once control is back in the event loop.
            it->window.release()->deleteLater();
            // erase returns the next entry, so the loop advances without skipping one.
            it = m_windows.erase(it);
        } else {
            ++it;
        }
    }
}

void TVDocumentWindows::CloseAllWindows()
{
    while (!m_windows.empty()) {
        // The entry leaves the list before close runs, so the list no longer holds the window
        // while it closes. The unique_ptr deletes it at the end of the pass, hidden or not.
        std::unique_ptr<TForm0> window = std::move(m_windows.front().window);
        m_windows.erase(m_windows.begin());
        if (window->isVisible())
            window->close();
    }
}

QList<TForm0 *> TVDocumentWindows::Windows() const
{
    QList<TForm0 *> windows;
    // The pointers stay owned by the list and are valid only until the next purge or
    // CloseAllWindows.
    for (const Entry &entry : m_windows)
        windows << entry.window.get();
    return windows;
}
