#include "core/pdu/data_coding_scheme.h"

namespace {

TGSMCodingScheme alphabetOfBits(unsigned bits)
{
    switch (bits & 0x3) {
    case 0:
        return gcsDefault7Bit;
    case 1:
        return gcs8BitOctets;
    case 2:
        return gcs16bitUcs2;
    default:
        return gcsUnknown;
    }
}

} // namespace

TDataCodingScheme DecodeDataCodingScheme(unsigned char dcs)
{
    TDataCodingScheme result;
    const unsigned group = dcs >> 4;
    if (group <= 0x7) {
        // 00xx and 01xx: general data coding (01xx also marks the message
        // for automatic deletion). Bit 5 compressed, bit 4 "class in bits
        // 1..0", bits 3..2 the alphabet (11 reserved).
        result.compressed = (dcs & 0x20) != 0;
        result.coding = result.compressed ? gcsUnknown : alphabetOfBits(dcs >> 2);
        if (dcs & 0x10)
            result.messageClass = dcs & 0x3;
    } else if (group <= 0xB) {
        // 1000..1011: reserved coding groups.
        result.coding = gcsUnknown;
    } else if (group <= 0xD) {
        // 1100 discard / 1101 store: message waiting indication, 7-bit text.
        result.coding = gcsDefault7Bit;
    } else if (group == 0xE) {
        // 1110: message waiting indication, store, UCS2 text.
        result.coding = gcs16bitUcs2;
    } else {
        // 1111: data coding / message class. Bit 3 reserved, bit 2 the
        // alphabet (0 default, 1 8-bit data), bits 1..0 the class.
        result.coding = (dcs & 0x04) ? gcs8BitOctets : gcsDefault7Bit;
        result.messageClass = dcs & 0x3;
    }
    return result;
}

int EncodeDataCodingScheme(TGSMCodingScheme coding, bool flash)
{
    int dcs = 0;
    switch (coding) {
    case gcsDefault7Bit:
        dcs = 0x00;
        break;
    case gcs8BitOctets:
        dcs = 0x04;
        break;
    case gcs16bitUcs2:
        dcs = 0x08;
        break;
    default:
        return -1;
    }
    // General data coding with bit 4 set and class bits 00: class 0.
    return flash ? dcs | 0x10 : dcs;
}
