#include "core/pdu/sms_parts.h"

#include "core/pdu/gsm_alphabet.h"
#include "core/messages/gsms.h"

namespace {

// A cut may never fall inside one of these: the unit plus, for a high
// surrogate followed by a low one, its partner.
qsizetype AtomLength(const QString &text, qsizetype at)
{
    if (at + 1 < text.size() && text.at(at).isHighSurrogate() && text.at(at + 1).isLowSurrogate())
        return 2;
    return 1;
}

int AtomCost(QStringView atom, int coding)
{
    // 8-bit data is one octet per UTF-16 unit (EncodeHex8Bit); UCS2 one unit.
    return coding == sceGSM7Bit ? SeptetCost(atom) : static_cast<int>(atom.size());
}

// Length of the longest prefix of text[from..] that costs at most budget.
qsizetype FittingPrefix(const QString &text, qsizetype from, int coding, int budget)
{
    qsizetype at = from;
    int used = 0;
    while (at < text.size()) {
        const qsizetype len = AtomLength(text, at);
        const int cost = AtomCost(QStringView(text).mid(at, len), coding);
        if (used + cost > budget)
            break;
        used += cost;
        at += len;
    }
    return at - from;
}

int TotalCost(const QString &text, int coding)
{
    int total = 0;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype len = AtomLength(text, at);
        total += AtomCost(QStringView(text).mid(at, len), coding);
        at += len;
    }
    return total;
}

} // namespace

int SeptetCost(QStringView character)
{
    // Counted by the encoder itself, so a cut always matches the septets
    // that the PDU writer produces for the part.
    return Length7Bit(character);
}

QStringList SplitSMSText(const QString &text, int coding, bool longSMS)
{
    if (coding != sceGSM7Bit && coding != sce8Bit && coding != sceUCS2)
        return {text};

    const int single = TGSMS::GetSingleLimit(coding);
    if (TotalCost(text, coding) <= single)
        return {text};
    if (!longSMS)
        return {text.left(FittingPrefix(text, 0, coding, single))};

    const int partLimit = TGSMS::GetPartLimit(coding);
    QStringList parts;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype len = FittingPrefix(text, at, coding, partLimit);
        parts.append(text.mid(at, len));
        at += len;
    }
    return parts;
}
