#include "core/util.h"

#include "core/gsm_alphabet.h"

#include <vector>

namespace {

constexpr int kEscape = GsmAlphabet::EscapeSeptet;

} // namespace

QString TVUtil::GetGSMAlphabet() { return GsmAlphabet::DefaultAlphabet(); }

QString TVUtil::DecodeGSM7Bit(const QByteArray &hex)
{
    // Unpack7Bit reads upper-case hex only, stops at the first octet whose
    // first digit is anything else and leaves out zero fill bits closing the
    // seventh octet.
    const QByteArray packed = Unpack7Bit(hex);
    const std::vector<int> septets(packed.begin(), packed.end());
    const QString &alphabet = GsmAlphabet::DefaultAlphabet();
    const std::size_t count = septets.size();
    QString text;
    text.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const int septet = septets[i] & 0x7F;
        if (septet == kEscape) {
            if (i + 1 >= count)
                break; // an escape with nothing after it ends the text
            // The extension table (TS 23.038 6.2.1.1); "?" for a code it
            // lacks, a blank for escape + escape.
            text += GsmAlphabet::ExtensionCharOf(static_cast<unsigned char>(septets[++i]));
            continue;
        }
        if (septet == 0 && i + 2 < count && septets[i + 1] == 0 && septets[i + 2] == 0) {
            // Three or more zero septets are padding some senders put in place
            // of fill bits when they run to the end (or up to a trailing
            // escape + form feed); two "@" in a row are real text.
            std::size_t runEnd = i;
            while (runEnd < count && septets[runEnd] == 0)
                ++runEnd;
            const bool atEnd = runEnd == count;
            const bool beforeFormFeed =
                runEnd + 1 < count && septets[runEnd] == kEscape && septets[runEnd + 1] == 10;
            if (atEnd || beforeFormFeed)
                break;
        }
        text += alphabet.at(septet);
    }
    return text;
}
