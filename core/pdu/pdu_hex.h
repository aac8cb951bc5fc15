#pragma once

// Hex helpers private to the PDU codec (the general-purpose hex conversions
// live in TVUtil). PDUs are upper-case hex on the way out; on the way in the
// codec accepts either case, as modems differ.

#include <QByteArray>

namespace PduHex {

// Value of one hex digit of either case, or -1.
int DigitValue(char c);

// Octets of a hex text, strictly: nothing on odd length or a non-hex digit.
bool ToOctets(const QByteArray &hex, QByteArray &octets);

// Octets of the longest prefix of whole valid octets; complete is false when
// anything (a bad digit, a lone last digit) was left over.
QByteArray ToOctetsPrefix(const QByteArray &hex, bool *complete);

// Upper-case hex of octets.
QByteArray FromOctets(const QByteArray &octets);

// Two upper-case digits of value (0..255).
QByteArray Octet(int value);

// True when every character is a hex digit of either case (an empty text
// passes).
bool IsHex(const QByteArray &text);

} // namespace PduHex
