// Whatever the SMS-SUBMIT writer accepts, the reader must read back: the same
// text (7-bit: characters outside both GSM tables as "?"), the same header,
// the same destination, and never more user data than one PDU holds.

#include "core/pdu/gsm_alphabet.h"
#include "core/pdu/sms_deliver.h"
#include "core/pdu/sms_submit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

// The text the reader should return for 7-bit coding: a character in the default or the extension
// table is kept, and any other becomes "?".
QString expected7Bit(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (GsmAlphabet::DefaultSeptetOf(c) >= 0 || GsmAlphabet::ExtensionSeptetOf(c) >= 0)
            out.append(c);
        else
            out.append(QLatin1Char('?'));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    TSMSSubmitRequest request;
    // The first byte carries the coding in its low two bits and the flash, status-report and reply
    // flags in bits 0x10, 0x20 and 0x40.
    request.coding = static_cast<TGSMCodingScheme>(data[0] % 4);
    request.flash = data[0] & 0x10;
    request.statusRequest = data[0] & 0x20;
    request.requestReply = data[0] & 0x40;
    request.validityPeriod = data[1];
    // From 0 to 15 header octets; if fewer bytes remain than that, the request gets no header at
    // all.
    const int headerOctets = data[2] % 16; // 0: none
    const uint8_t *rest = data + 3;
    size_t left = size - 3;

    if (headerOctets > 0 && left >= static_cast<size_t>(headerOctets)) {
        QByteArray header(reinterpret_cast<const char *>(rest), headerOctets);
        // The first octet is set to the count of the octets after it, so the header's length field
        // always matches; with 6 octets it becomes 5.
        header[0] = static_cast<char>(headerOctets - 1);
        request.userDataHeader = header.toHex();
        rest += headerOctets;
        left -= headerOctets;
    }
    request.number = QStringLiteral("+491701234567");
    // The same remaining bytes serve as UTF-16 text and as 8-bit data; 7 bytes give 3 characters
    // and the odd byte is dropped. The coding decides which one the writer uses.
    request.text = QString::fromUtf16(reinterpret_cast<const char16_t *>(rest), static_cast<qsizetype>(left / 2));
    request.userData8bit = QByteArray(reinterpret_cast<const char *>(rest), static_cast<qsizetype>(left)).toHex();

    const TSMSSubmitResult built = BuildSmsSubmit(request);
    if (!built.Ok()) {
        check(built.pdu.isEmpty() && built.tpLength == 0);
        return 0;
    }
    // tpLength counts TPDU octets, and the hex PDU holds one octet more: a tpLength of 20 means 42
    // hex characters.
    check(built.tpLength * 2 + 2 == built.pdu.size());

    const TSMSDeliverPdu read = ReadSmsDeliver(built.pdu);
    check(read.Ok());
    check(read.isSubmit);
    check(read.address == request.number);
    check(read.header.toHex() == request.userDataHeader.toLower());
    check(read.statusReport == request.statusRequest);
    check(read.replyPath == request.requestReply);
    // Flash must map to message class 0, and a non-flash message must not have that class.
    check((read.dataCoding.messageClass == 0) == request.flash);

    bool ok = false;
    const QString text = DecodeUserDataText(read, &ok);
    check(ok);
    // When the request leaves the coding unknown, the writer's choice from the text is worked out
    // again here for the comparison.
    const TGSMCodingScheme coding = request.coding == gcsUnknown ? GSMCodingScheme(request.text) : request.coding;
    check(read.dataCoding.coding == coding);
    if (coding == gcsDefault7Bit)
        check(text == expected7Bit(request.text));
    else if (coding == gcs16bitUcs2)
        check(text == request.text);
    else
        check(text.toLatin1().toHex() == request.userData8bit);
    return 0;
}
