#pragma once

// Address fields of SMS PDUs (3GPP TS 23.040 clause 9.1.2.5) and the
// service-centre address of the PDU-mode header (TS 27.005 3.1, coded as in
// TS 24.011 8.2.5.1): a length octet, the type-of-address octet, then the
// digits as swapped semi-octets, an odd count padded with F.

#include <QByteArray>
#include <QString>

#include <optional>

class TPduCursor;

namespace PduAddress {

constexpr unsigned char TypeInternational = 0x91; // TON 001, ISDN plan
constexpr unsigned char TypeUnknown = 0x81;       // TON 000, ISDN plan
// TS 23.040 allows 20 digits in TP-DA/TP-OA; the RP address holds as many.
constexpr int MaxDigits = 20;

// Swaps the characters of each pair (1st with 2nd, 3rd with 4th...); a last
// single character stays where it is.
QByteArray ReverseOctets(const QByteArray &text);

// Digits of a number as semi-octets (0-9, "*" as A, "#" as B), padded with
// F and swapped; nullopt when a character is none of these.
std::optional<QByteArray> EncodeDigits(const QString &digits);

// Type of address and the digits that remain: "+" first gives 0x91 and is
// dropped, anything else 0x81.
unsigned char TypeOfNumber(const QString &number, QString *digits);

// The three TP-DA fields of number as hex: digit count, type, digits.
// nullopt for a character that is not a digit, "*" or "#" (after the
// leading "+") or more than MaxDigits digits.
std::optional<QByteArray> EncodeDestination(const QString &number);

// The SMSC information as hex: octet count (type + digits), type, digits.
std::optional<QByteArray> EncodeServiceCentre(const QString &number);

// Text of an address given as hex: type-of-address octet, then the value.
// Alphanumeric types (TON 101, and 111 taken alike) are 7-bit text; digits
// are swapped semi-octets with a final F dropped, A..E read as * # a b c,
// and "+" in front for TON 001 (international). Bad hex gives "".
QString DecodeNumber(const QByteArray &hex);

// Same from octets as they stand in a PDU, with the address length field:
// semi-octets for digits, so an alphanumeric value holds exactly
// lengthField * 4 / 7 septets (a trailing "@" survives).
QString DecodeAddress(unsigned char type, const QByteArray &valueOctets, int lengthField);

// Reads the SMSC information that starts a PDU as modems list it (TS 27.005
// 3.1): a length octet (0: none), then type and digit octets. Returns the
// number ("" for none) and sets infoOctets to the length octet; nullopt when
// the cursor gave out.
std::optional<QString> ReadServiceCentre(TPduCursor &cursor, int *infoOctets = nullptr);

} // namespace PduAddress
