/*
 * Decodes a hex SMS-SUBMIT into number, text and concatenation info, giving nothing for
 * non-submits or unreadable text.
 */
#include "submitdecoder.h"

#include "core/pdu/sms_deliver.h"

std::optional<TDecodedSubmit> DecodeSubmit(const QByteArray &hexPdu)
{
    const TSMSDeliverPdu pdu = ReadSmsDeliver(hexPdu);
    if (!pdu.Ok() || !pdu.isSubmit)
        return std::nullopt;
    bool readable = false;
    TDecodedSubmit submit;
    submit.text = DecodeUserDataText(pdu, &readable);
    if (!readable)
        return std::nullopt;
    submit.number = pdu.address;
    if (!pdu.header.isEmpty())
        submit.concat = ParseConcatHeader(pdu.header.toHex().toUpper(), true);
    return submit;
}
