#pragma once

#include <QByteArray>

#include <optional>

// Concatenation information elements of a user-data header
// (3GPP TS 23.040 9.2.3.24.1 and 9.2.3.24.8).
struct TVConcatInfo {
    int reference = 0; // 8-bit (IEI 00) or 16-bit (IEI 08) message reference
    int total = 1;     // parts in the whole message, 1..255
    int sequence = 1;  // this part's number, 1..total
};

// The header as hex. With `hasLengthOctet` the text starts with the UDHL
// octet (as the SMS-DELIVER reader hands it out); without, it starts with
// the first information element (as the status-report reader does).
//
// The header is walked element by element (IEI, length, data): a header
// that carries other elements (port numbers, national language shift...)
// after the concatenation element is read correctly. An element whose
// numbers are invalid (total 0, sequence 0 or above total) is ignored, as
// 9.2.3.24.1 asks of the receiver; when an element repeats, the last valid
// one counts. Nothing when there is no valid concatenation element or the
// header is truncated or not hex.
std::optional<TVConcatInfo> ParseConcatHeader(const QByteArray &headerHex, bool hasLengthOctet);

// "050003" + reference + total + sequence, each two upper-case hex digits:
// the 6-octet header with the 8-bit reference element that our parts carry.
// Empty when a number does not fit its octet or sequence is not 1..total.
QByteArray BuildConcatHeader(int reference, int total, int sequence);
