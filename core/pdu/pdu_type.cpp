#include "core/pdu/pdu_type.h"

#include "core/pdu/sms_deliver.h"
#include "core/pdu/sms_status_report.h"

namespace {

constexpr int kTypeDeliver = 0;
constexpr int kTypeStatusReport = 7;
constexpr int kTypeUnreadable = -1;

constexpr int kMtiDeliver = 0;

} // namespace

// Sorting uses the very readers that later decode the stored message, so an
// entry is only called a message or a report when it can be read as one.
int TVSMSTools::GetPDUType(const QByteArray &pdu)
{
    const TSMSDeliverPdu deliver = ReadSmsDeliver(pdu);
    if (deliver.Ok())
        return deliver.messageTypeIndicator == kMtiDeliver ? kTypeDeliver : kTypeStatusReport;
    if (ReadStatusReport(pdu, true).ok)
        return kTypeStatusReport;
    return kTypeUnreadable;
}
