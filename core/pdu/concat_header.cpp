/*
 * Finds and builds the concatenation element of an SMS user-data header given as hex.
 * ParseConcatHeader checks the text is even-length hex, converts it to octets, optionally takes
 * the first octet as the header length, then walks each element (identifier, length, data) and
 * keeps the last valid 8-bit or 16-bit concatenation element. BuildConcatHeader produces only the
 * 8-bit form, so its output can be read back by ParseConcatHeader with the length octet.
 */
#include "core/pdu/concat_header.h"

namespace {

constexpr int kIeiConcat8 = 0x00;
constexpr int kIeiConcat16 = 0x08;

bool IsUpperOrLowerHex(const QByteArray &text)
{
    for (char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!digit)
            return false;
    }
    return true;
}

} // namespace

std::optional<TVConcatInfo> ParseConcatHeader(const QByteArray &headerHex, bool hasLengthOctet)
{
    if (headerHex.size() % 2 != 0 || !IsUpperOrLowerHex(headerHex))
        return std::nullopt;
    const QByteArray octets = QByteArray::fromHex(headerHex);
    qsizetype at = 0;
    qsizetype end = octets.size();
    if (hasLengthOctet) {
        if (octets.isEmpty())
            return std::nullopt;
        // The UDHL counts the octets after itself, so the header needs udhl + 1 octets; trailing
        // octets past that are ignored because end stops there.
        const qsizetype udhl = static_cast<quint8>(octets.at(0));
        if (udhl + 1 > octets.size())
            return std::nullopt;
        at = 1;
        end = udhl + 1;
    }

    std::optional<TVConcatInfo> found;
    while (at < end) {
        if (at + 2 > end)
            return std::nullopt; // IEI without its length octet
        const int iei = static_cast<quint8>(octets.at(at));
        const qsizetype iel = static_cast<quint8>(octets.at(at + 1));
        const qsizetype data = at + 2;
        // Elements of other types are skipped by their own length, so an unknown element only
        // fails the parse when it overruns the header.
        if (data + iel > end)
            return std::nullopt; // element runs past the header
        auto octet = [&](qsizetype i) { return static_cast<int>(static_cast<quint8>(octets.at(data + i))); };

        TVConcatInfo info;
        bool isConcat = false;
        // The identifier must come with its exact length: a 00 element whose length is not 3 is
        // skipped like any unknown element.
        if (iei == kIeiConcat8 && iel == 3) {
            info = {octet(0), octet(1), octet(2)};
            isConcat = true;
        } else if (iei == kIeiConcat16 && iel == 4) {
            info = {(octet(0) << 8) | octet(1), octet(2), octet(3)};
            isConcat = true;
        }
        // A later valid element overwrites an earlier one, while an invalid one leaves the earlier
        // result in place. Example: "050003A40302" with the length octet gives udhl 5, element 00
        // of length 3, so reference 164, total 3, sequence 2.
        if (isConcat && info.total >= 1 && info.sequence >= 1 && info.sequence <= info.total)
            found = info;
        at = data + iel;
    }
    return found;
}

QByteArray BuildConcatHeader(int reference, int total, int sequence)
{
    if (reference < 0 || reference > 0xFF || total < 1 || total > 0xFF || sequence < 1 || sequence > total)
        return {};
    // Example: BuildConcatHeader(164, 3, 2) gives "050003" + "A4" + "03" + "02".
    const auto hex2 = [](int v) { return QByteArray::number(v, 16).rightJustified(2, '0').toUpper(); };
    return QByteArrayLiteral("050003") + hex2(reference) + hex2(total) + hex2(sequence);
}
