#pragma once

#include <QString>

#include <optional>

// The character and part counter under the message text: what the message
// window's status bar shows for the text as it stands. Everything is
// measured the way the message model cuts and encodes the text when it is
// sent (TGSMSOutboxRecipient), so the counter never promises fewer parts
// than the modem will be handed.

// The coding a composed message is counted and saved in: a chosen file
// (binary content) is always 8-bit data; otherwise the checked coding item
// (0 GSM 7-bit, 1 8-bit, 2 UCS2); automatic (3, or nothing checked) looks at
// the text and never chooses 8-bit: a text that is all GSM characters is
// 7-bit, anything else UCS2.
int CounterCoding(int checkedCoding, bool hasBinaryContent, const QString &text);

struct TVSmsCounterInput {
    // What goes out: the text of the message, or the binary content.
    QString text;
    // A coding from CounterCoding, or the stored coding of a received
    // message.
    int coding = 0;
    bool longSMS = true;
    // Off while "Use Variable" is checked: the tags are filled per
    // recipient, so no part count can be told in advance.
    bool showParts = true;
    // A received message: the parts it was stored in, whatever its length.
    std::optional<int> storedParts;
};

struct TVSmsCount {
    int coding = 0;
    // In the units the coding spends: septets for 7-bit (an extension
    // character such as "[" or the euro sign is two), UTF-16 units for UCS2,
    // octets for 8-bit. A line break is the one character the text holds.
    int characters = 0;
    int parts = 1;
    // The second and third panel of the status bar.
    QString codingText;
    QString countText;
};

TVSmsCount CountSms(const TVSmsCounterInput &input);

// "GSM character", "Byte Character Set (Binary)",
// "Unicode Character Set (UCS2)"; empty for any other coding.
QString CounterCodingText(int coding);
