// Arbitrary modem bytes through the reply classifier, the answer parsers,
// the unsolicited-line parsers and the message-list parser.

#include "engine/modem/atcommandset.h"
#include "engine/modem/atunsolicited.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the running command, the rest is what arrived.
    const int command = data[0] % 36;
    const QByteArray received(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));

    TVATCommandSet set;
    set.Reset();
    set.SetTPDULength(23);
    set.SelectCommand(command);
    // Whole and growing, as the driver hands the buffer over chunk by chunk.
    for (qsizetype n = 1; n <= received.size(); n += 1 + n / 4)
        set.AppendReply(received.left(n));
    set.AppendReply(received);
    (void)set.ChooseNewMessageIndication(received, 1 + command % 3);

    QByteArray buffer = received;
    AtUnsolicited::RemoveRing(buffer);
    AtUnsolicited::RemoveNewMessageIndications(buffer);
    (void)AtUnsolicited::TakeStatusReports(buffer);
    AtUnsolicited::RemoveUssd(buffer);
    if (buffer.size() > received.size())
        __builtin_trap();  // taking lines out never grows the buffer

    // The list parser as the read pass runs it: every entry's PDU is typed,
    // so arbitrary hex reaches the PDU reader too.
    TVItemList_GSMObject listed;
    set.Reset();
    set.ParseMessageList(received, listed, "IMEI", "IMSI", "GSM1", "SM");
    if (listed.GetCount() > AtUnsolicited::ParseMessageList(received, set.GetSuccessText()).size())
        __builtin_trap();  // never more messages than entries
    return 0;
}
