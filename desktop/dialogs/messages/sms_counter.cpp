/*
 * Chooses the coding a composed message is counted in and measures its text through the same
 * recipient object used for sending. CountSms takes a coding from CounterCoding or a stored one
 * and fills both status bar texts.
 */
#include "desktop/dialogs/messages/sms_counter.h"

#include "core/messages/gsms.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "core/pdu/gsm_alphabet.h"

#include <QCoreApplication>

int CounterCoding(int checkedCoding, bool hasBinaryContent, const QString &text)
{
    // The file's bytes are saved as 8-bit data whatever item is checked, so
    // they are counted so too.
    if (hasBinaryContent)
        return sce8Bit;
    switch (checkedCoding) {
    case sceGSM7Bit:
    case sce8Bit:
    case sceUCS2:
        return checkedCoding;
    default:
        return TGSMS::ResolveCoding(sceAutomatic, text);
    }
}

QString CounterCodingText(int coding)
{
    switch (coding) {
    case sceGSM7Bit:
        return QCoreApplication::translate("TFormSMS", "GSM character");
    case sce8Bit:
        return QCoreApplication::translate("TFormSMS", "Byte Character Set (Binary)");
    case sceUCS2:
        return QCoreApplication::translate("TFormSMS", "Unicode Character Set (UCS2)");
    default:
        return {};
    }
}

TVSmsCount CountSms(const TVSmsCounterInput &input)
{
    TVSmsCount count;
    count.coding = input.coding;
    // Only 7-bit counts septets; other codings count QString units, so UCS2 gets UTF-16 units and
    // 8-bit the length of the text as given.
    count.characters = input.coding == sceGSM7Bit ? Length7Bit(input.text) : static_cast<int>(input.text.size());
    // A stored part count wins over any recount, since a received message was already cut into its
    // parts.
    if (input.storedParts) {
        count.parts = *input.storedParts;
    } else {
        // The part count of the recipient object the engine sends with.
        TGSMSOutboxRecipient scratch;
        scratch.SetMessage(input.text);
        scratch.SetCharEncoding(input.coding);
        scratch.SetLongSMS(input.longSMS);
        count.parts = scratch.GetPartCount();
    }
    count.codingText = CounterCodingText(input.coding);
    // 8-bit leaves the character text empty, so with parts shown the panel reads just " (n SMS)".
    if (input.coding != sce8Bit)
        count.countText = QCoreApplication::translate("TFormSMS", "%1 character").arg(count.characters);
    if (input.showParts)
        count.countText += QCoreApplication::translate("TFormSMS", " (%1 SMS)").arg(count.parts);
    return count;
}
