#include "core/util.h"

#include "core/pdu/gsm_alphabet.h"

QString TVUtil::GetGSMAlphabet() { return GsmAlphabet::DefaultAlphabet(); }

QString TVUtil::DecodeGSM7Bit(const QByteArray &hex)
{
    // Unpack7Bit reads upper-case hex only, stops at the first octet whose
    // first digit is anything else and leaves out zero fill bits closing the
    // seventh octet. Two "@" in a row are real text; three or more zero
    // septets running to the end (or up to an escaped form feed) are padding.
    return DecodeSeptets(Unpack7Bit(hex), TZeroRunPadding::RunOfThreeEndsText);
}
