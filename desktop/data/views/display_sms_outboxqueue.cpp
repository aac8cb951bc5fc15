/*
 * Opens the outbox send queue in the inherited view. OpenQueue builds the queue statement through
 * a temporary recipient adapter that uses this view's dialect, then closes the view and opens it
 * again on that statement.
 */
#include "desktop/data/views/display_sms_outboxqueue.h"

#include "store/sendqueue_adapter.h"

TVDBItemList_DisplaySMSOutboxQueue::TVDBItemList_DisplaySMSOutboxQueue()
{
    SetListKind(ListKind);
    SetKeyFieldName(QStringLiteral("SMSID"));
    SetTableCommandType(TVCommandType::Text);
    // No statement until OpenQueue, so opening the view before that fails.
    SetTableName(QString());
    SetCacheSize(10);
}

TVBoundSQL TVDBItemList_DisplaySMSOutboxQueue::BuildQueueSQL(const QString &deviceCode, bool oneDevice) const
{
    TVDBItemList_SMSOutboxRecipient queue;
    queue.SetSQLDialect(GetSQLDialect());
    return oneDevice ? queue.GetDeviceQueueSQL(deviceCode, kRowLimit) : queue.GetQueueSQL(kRowLimit);
}

bool TVDBItemList_DisplaySMSOutboxQueue::OpenQueue(const QString &deviceCode, bool oneDevice)
{
    CloseDataSet();
    ClearError();
    if (oneDevice && deviceCode.isEmpty()) {
        SetError(TVDBErrorKind::Refused, QStringLiteral("no device code to show the queue of"));
        return false;
    }
    SetTableSQL(BuildQueueSQL(deviceCode, oneDevice));
    // Without a dialect the model stops at kRowLimit rows; with one, the statement's own limit
    // applies and 0 means no maximum.
    SetMaxRecordCount(GetSQLDialect() == SQLDialect::None ? kRowLimit : 0);
    return OpenBrowse();
}

bool TVDBItemList_DisplaySMSOutboxQueue::Open()
{
    return OpenQueue(QString(), false);
}

bool TVDBItemList_DisplaySMSOutboxQueue::OpenForDevice(const QString &deviceCode)
{
    return OpenQueue(deviceCode, true);
}
