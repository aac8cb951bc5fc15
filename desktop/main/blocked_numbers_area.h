#pragma once

#include <QStringList>

// The "Blocked Number" page of the main window. It is built by the dialogs
// library, beside the blocked-number dialog it shares the blocking with;
// the window creates it through the dialog registry
// (DesktopWindow::BlockedNumberPage), puts it on its sheet TabSheetSMSBlocked
// and reaches it through this interface. Main thread only.
class TVBlockedNumbersArea {
public:
    virtual ~TVBlockedNumbersArea() = default;

    // The window's connection is open (again): show the blocked numbers read
    // through it.
    virtual void OpenViews() = 0;
    // Reads the blocked numbers again.
    virtual void RequeryViews() = 0;
    // Blocks the senders of messages chosen in a message grid ("Add to
    // Blocked Number..."): blank and already blocked numbers are passed over;
    // a number that cannot be blocked is reported.
    virtual void BlockSenders(const QStringList &numbers) = 0;
};
