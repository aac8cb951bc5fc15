#pragma once

// TP-DCS, the data coding scheme octet, read by its coding group
// (3GPP TS 23.038 clause 4). Looking only at bits 3..2 misreads whole groups:
// E0..EF is UCS2 whatever those bits say, F0..FF carries the alphabet in
// bit 2 alone, C0..DF are 7-bit.

#include "core/pdu/gsm_alphabet.h"

struct TDataCodingScheme {
    // The alphabet: gcsDefault7Bit, gcs8BitOctets, gcs16bitUcs2, or
    // gcsUnknown for reserved values and compressed text (which this
    // system cannot inflate).
    TGSMCodingScheme coding = gcsDefault7Bit;
    // Message class 0..3, or -1 when the octet gives none. Class 0 is the
    // "flash" message shown at once and not stored.
    int messageClass = -1;
    bool compressed = false;
};

TDataCodingScheme DecodeDataCodingScheme(unsigned char dcs);

// The octet this system writes: 00, 04 or 08, plus 0x10 (class 0) for flash.
// Only gcsDefault7Bit, gcs8BitOctets and gcs16bitUcs2 are valid codings;
// other values give -1.
int EncodeDataCodingScheme(TGSMCodingScheme coding, bool flash);
