#pragma once

#include "core/messages/gsms_outbox_master.h"
#include "store/dbitemlist.h"

// Adapter of OUTBOXMASTER: one row per outgoing message, mapped onto
// TGSMSOutboxMaster. The compose dialog, the import and the send-SMS task
// store messages through it, the engine loads the message of each queued
// recipient, the desktop moves messages between folders and deletes them.
class TVDBItemList_SMSOutboxMaster : public TVDBItemList {
public:
    TVDBItemList_SMSOutboxMaster();

    std::unique_ptr<TVBase> NewItem() const override;
    // A NULL column keeps the message's current value; 8-bit text (coding 1)
    // comes back byte for byte as Latin-1.
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;

    // Removes the message with its recipient rows and their send-log rows,
    // all or nothing.
    bool Delete(TVBase *item) override;

    // Sets folder and read status; the key stays, so recipient and log rows
    // stay attached. False when the statement failed.
    bool MoveToFolder(const QString &id, int folder, int status);
};
