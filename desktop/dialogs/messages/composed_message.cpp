/*
 * Turns a composed message into an outbox record and stores it. SaveRefusalText checks whether the
 * target folder accepts the message before anything is built, and BuildOutboxMaster copies the
 * TVComposedMessage onto a fresh TGSMSOutboxMaster. TVOutboxMessageWriter::Save then inserts the
 * master and its recipients and deletes any replaced message inside one TVDBTransaction. It
 * returns before Commit at the first failure, leaving the failing list's error in m_error.
 */
#include "desktop/dialogs/messages/composed_message.h"

#include "core/messages/gsms.h"
#include "desktop/dialogs/messages/message_choices.h"
#include "store/db/db_transaction.h"
#include "store/outboxmaster_adapter.h"
#include "store/outboxrecipient_adapter.h"

#include <QCoreApplication>

std::unique_ptr<TGSMSOutboxMaster> BuildOutboxMaster(const TVComposedMessage &composed, int folder)
{
    auto master = std::make_unique<TGSMSOutboxMaster>();
    // When a file was chosen, its bytes become the message and the coding is forced to 8-bit;
    // composed.text and composed.coding are then ignored.
    if (composed.binaryContent.isEmpty()) {
        master->SetMessage(composed.text);
        master->SetCharEncoding(composed.coding);
    } else {
        master->SetMessage(composed.binaryContent);
        master->SetCharEncoding(sce8Bit);
    }
    master->SetFlashSMS(composed.flash);
    master->SetLongSMS(composed.longSMS);
    master->SetRequestReply(composed.requestReply);
    master->SetStatusRequest(composed.statusRequest);
    master->SetUseVariable(composed.useVariable);
    master->SetSubject(composed.subject);
    master->SetScheduled(composed.scheduled);
    master->SetDeviceCode(composed.deviceCode);
    master->SetPriority(composed.priority);
    // The schedule time is set only for a scheduled message; otherwise it keeps the value of a new
    // message.
    if (composed.scheduled)
        master->SetScheduleTime(QDateTime(composed.scheduleDate, composed.scheduleTime));
    master->SetSMSType(folder);
    master->SetSMSStatus(0);
    return master;
}

QString SaveRefusalText(int folder, bool hasRecipients, bool hasDevice)
{
    // Any folder other than 1 is accepted as is. For folder 1, a missing recipient list is
    // reported ahead of a missing device.
    if (folder != 1)
        return {};
    if (!hasRecipients)
        return QCoreApplication::translate(
            "TFormSMS", "Recipient List is empty, please add some Recipients in the Recipient List.");
    if (!hasDevice)
        return QCoreApplication::translate("TFormSMS", "Device Code is not set, please specify the 'Device Code'");
    return {};
}

bool TVOutboxMessageWriter::Save(TGSMSOutboxMaster &master, const QString &replacedId)
{
    // Clears the error of an earlier call so that GetLastError describes only this save.
    m_error = {};
    TVDBItemList_SMSOutboxMaster masters;
    TVDBItemList_OutboxRecipient recipients;
    masters.SetConnection(m_db);
    recipients.SetConnection(m_db);

    TVDBTransaction scope(m_db);
    if (!scope.IsActive()) {
        m_error = scope.GetError();
        return false;
    }
    if (!masters.Insert(&master)) {
        m_error = masters.GetLastError();
        return false;
    }
    if (master.GetRecipients().GetCount() > 0 && !recipients.InsertRecipients(master.GetRecipients())) {
        m_error = recipients.GetLastError();
        return false;
    }
    // A replaced id equal to the new message's id is not deleted, which would remove the row just
    // inserted.
    if (!replacedId.isEmpty() && replacedId != master.GetID()) {
        TGSMSOutboxMaster replaced;
        replaced.SetID(replacedId);
        if (!masters.Delete(&replaced)) {
            m_error = masters.GetLastError();
            return false;
        }
    }
    if (!scope.Commit()) {
        m_error = scope.GetError();
        return false;
    }
    return true;
}
