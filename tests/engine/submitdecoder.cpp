#include "submitdecoder.h"

#include "core/pdu/data_coding_scheme.h"
#include "core/pdu/gsm_alphabet.h"
#include "core/pdu/pdu_address.h"
#include "core/pdu/pdu_cursor.h"
#include "core/pdu/sms_submit.h"

std::optional<TDecodedSubmit> DecodeSubmit(const QByteArray &hexPdu)
{
    TPduCursor cursor(QByteArray::fromHex(hexPdu));
    const auto smscLength = cursor.ReadOctet("SMSC length");
    if (!smscLength || !cursor.ReadOctets(*smscLength, "SMSC"))
        return std::nullopt;
    const auto first = cursor.ReadOctet("first octet");
    if (!first || (*first & 0x03) != 0x01)
        return std::nullopt;
    cursor.ReadOctet("TP-MR");
    const auto digits = cursor.ReadOctet("TP-DA length");
    const auto type = cursor.ReadOctet("TP-DA type");
    const auto address = digits ? cursor.ReadOctets((*digits + 1) / 2, "TP-DA") : std::nullopt;
    cursor.ReadOctet("TP-PID");
    const auto dcs = cursor.ReadOctet("TP-DCS");
    const int vpf = (*first >> 3) & 0x03;
    if (vpf == 2)
        cursor.ReadOctet("TP-VP");
    else if (vpf != 0)
        cursor.ReadOctets(7, "TP-VP");
    const auto udl = cursor.ReadOctet("TP-UDL");
    if (cursor.Corrupted() || !address || !dcs || !udl)
        return std::nullopt;
    const QByteArray userData = cursor.ReadOctets(cursor.Remaining(), "TP-UD").value_or(QByteArray());

    TDecodedSubmit submit;
    submit.number = PduAddress::DecodeAddress(*type, *address, *digits);
    const TDataCodingScheme scheme = DecodeDataCodingScheme(*dcs);
    submit.coding = scheme.coding;
    int headerOctets = 0;
    if (*first & 0x40) {
        if (userData.isEmpty())
            return std::nullopt;
        headerOctets = 1 + static_cast<unsigned char>(userData[0]);
        submit.concat = ParseConcatHeader(userData.left(headerOctets).toHex().toUpper(), true);
    }
    if (submit.coding == 0) {
        const int headerSeptets = headerOctets ? HeaderSeptets(headerOctets - 1) : 0;
        const int fillBits = headerSeptets * 7 - headerOctets * 8;
        submit.text = GSMDecode7Bit(userData.mid(headerOctets).toHex(), *udl - headerSeptets, fillBits);
    } else if (submit.coding == 2) {
        submit.text = DecodeUcs2(userData.mid(headerOctets));
    } else {
        submit.text = QString::fromLatin1(userData.mid(headerOctets));
    }
    return submit;
}
