#pragma once

#include "desktop/data/views/display_sms_inbox.h"

// What the engine sends next: the due recipients of the outbox, for one
// device or for all, in the order the engine takes them, at most 100 rows.
// The statement is the send queue's own (TVDBItemList_SMSOutboxRecipient),
// with the view's dialect; without a row-limiting dialect the view stops
// reading after 100 rows itself. Reloaded only when asked.
class TVDBItemList_DisplaySMSOutboxQueue : public TVDBItemList_DisplaySMSInbox {
public:
    static constexpr int ListKind = 22;
    static constexpr int kRowLimit = 100;

    TVDBItemList_DisplaySMSOutboxQueue();

    // The queue of every device.
    bool Open();
    // The queue of one device; an empty code leaves the view closed (false).
    bool OpenForDevice(const QString &deviceCode);
    // Closes the view and opens it on the queue asked for; false when it
    // stays closed (an empty device code, or the statement failed).
    bool OpenQueue(const QString &deviceCode, bool oneDevice);
    TVBoundSQL BuildQueueSQL(const QString &deviceCode, bool oneDevice) const;

protected:
    // The queue text carries its own LIMIT.
    bool ReadsInPages() const override { return false; }
};
