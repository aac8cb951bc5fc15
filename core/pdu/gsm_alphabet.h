#pragma once

// GSM 7-bit default alphabet and its default extension table
// (3GPP TS 23.038 clause 6.2.1 and 6.2.1.1), septet packing
// (TS 23.038 clause 6.1.2.1.1) and the UCS2 user-data form.
//
// Vocabulary used below:
//  - a "septet text" is a QByteArray holding one septet value (0..127) per
//    byte, in order, before packing;
//  - hex is upper-case ASCII hex, two digits per octet, the form in which
//    PDUs travel to and from the modems.
//
// Every function is pure and thread-safe; the tables are constants.

#include <QByteArray>
#include <QString>

// Coding of an SMS text. The numbers are stored (CHARENCODING column), where
// 3 means "choose automatically". The type is fixed so that any stored number
// can be held and refused as an unknown coding rather than be undefined.
enum TGSMCodingScheme : int {
    gcsDefault7Bit = 0,
    gcs8BitOctets = 1,
    gcs16bitUcs2 = 2,
    gcsUnknown = 3,
};

namespace GsmAlphabet {

constexpr unsigned char EscapeSeptet = 0x1B;

// The 128 characters of the default alphabet, character n at septet n.
// Entry 0x1B holds U+001B, the escape code.
const QString &DefaultAlphabet();

// Septet of c in the default alphabet, or -1. U+001B gives -1: the escape
// code is not a character that a text can carry.
int DefaultSeptetOf(QChar c);

// Septet that follows the escape for an extension character (form feed,
// ^ { } \ [ ~ ] | and the euro sign), or -1.
int ExtensionSeptetOf(QChar c);

// Character of an escape pair, i.e. of the septet that follows 0x1B:
// the extension character, a blank for 0x1B, "?" for any other value.
QChar ExtensionCharOf(unsigned char septetAfterEscape);

} // namespace GsmAlphabet

// Septet text of a text, one UTF-16 unit at a time: default-alphabet
// characters as their septet, extension characters as 0x1B + septet, any
// other unit (U+001B and each half of a surrogate pair included) as
// 0x1B 0x3F, which every decoder shows as "?". A bare 0x1B is never produced,
// so no character can swallow the one after it.
QByteArray Encode7Bit(const QString &text);

// Number of septets of Encode7Bit(text); escaped characters count 2.
int Length7Bit(QStringView text);

// Packs septets into octets, low bits first (TS 23.038 6.1.2.1.1), after
// fillBits zero bits (0..6; used to align text after a user-data header).
// Spare bits of the last octet are 0. Returns raw octets.
QByteArray PackSeptets(const QByteArray &septets, int fillBits = 0);

// Reads exactly septetCount septets from packed octets, starting after
// fillBits bits. Returns fewer only when the octets run out.
QByteArray UnpackSeptets(const QByteArray &octets, int septetCount, int fillBits = 0);

// Encode7Bit + PackSeptets, as hex. "hellohello" gives E8329BFD4697D9EC37.
QByteArray GSMEncode7Bit(const QString &text);

// Septets of packed octets given as hex when their count is not known.
// Reads octet after octet (upper-case digits only; stops at the first octet
// whose first digit is not one, keeps a lone trailing digit as an octet);
// a last septet made only of the spare bits of a 7th octet is left out when
// it is 0. Prefer UnpackSeptets with the count from TP-UDL where it exists.
QByteArray Unpack7Bit(const QByteArray &hex);

// Text of a septet text: each septet its character, escape pairs through the
// extension table, a trailing lone escape dropped, every 0x00 a "@".
// Septet values above 127 give U+0000.
QString DecodeSeptets(const QByteArray &septets);

// What a decoder that does not know the septet count makes of a run of zero
// septets that ends the data or stands just before an escaped form feed:
// senders that pad with zero septets instead of fill bits leave such runs.
enum class TZeroRunPadding {
    None,               // every zero is a "@"
    RunOfTwoIsOneNul,   // a run of two or more becomes one U+0000
    RunOfThreeEndsText, // a run of three or more ends the text there
};
QString DecodeSeptets(const QByteArray &septets, TZeroRunPadding padding);

// Text of packed 7-bit hex when the septet count is NOT known: Unpack7Bit,
// then DecodeSeptets, except that a run of two or more zero septets that
// ends the data (or precedes an escaped form feed) is taken as padding and
// becomes one U+0000. That guess can eat a genuine trailing "@@"; decoders
// of user data use the bounded overload below instead.
QString GSMDecode7Bit(const QByteArray &hex);

// Text of exactly septetCount septets of packed hex (fill bits first):
// no padding guess, a trailing "@" is a "@".
QString GSMDecode7Bit(const QByteArray &hex, int septetCount, int fillBits = 0);

// Each UTF-16 unit as four hex digits, big-endian, no byte-order mark
// (the UCS2 coding of TS 23.038; surrogate pairs pass as two units).
QByteArray GSMEncodeUcs2(const QString &text);

// Text of UCS2 octets (big-endian units); an odd last octet is dropped.
QString DecodeUcs2(const QByteArray &octets);

// Coding a text needs: 7-bit when every unit is in the default alphabet or
// the extension table, else UCS2 when any unit is above U+00FF, else 8-bit.
// An empty text is 7-bit. Never gcsUnknown.
TGSMCodingScheme GSMCodingScheme(const QString &text);
