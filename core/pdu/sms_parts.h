#pragma once

#include <QString>
#include <QStringList>

// How the text of one outgoing message is cut into the texts of its PDUs.
//
// Limits per coding (3GPP TS 23.040 9.2.3.16/9.2.3.24): a single SMS holds
// 160 septets, 140 octets or 70 UCS2 units; a part of a concatenated SMS
// loses 6 octets to the header and holds 153 septets, 134 octets or 67 UCS2
// units. Cuts are made so that
//  - a 7-bit part never exceeds its septet budget, an extension character
//    (escape + code) counting two septets;
//  - a surrogate pair is never split across two parts;
// so a part may hold fewer characters than the limit.
//
// `coding` is a resolved coding: 0 7-bit, 1 8-bit, 2 UCS2. Any other value
// gives the whole text as one part (nothing can be built from it).
// With `longSMS` off, a text that does not fit one SMS is cut to the part
// that fits; with it on, it becomes as many parts as needed.
QStringList SplitSMSText(const QString &text, int coding, bool longSMS);

// Septets that the 7-bit writer spends on one character (a surrogate pair
// passed as both its units): 1 for the default alphabet, 2 for each unit of
// anything else (an extension character is escape + code; a character in
// neither table is written as escape + "?"). Length7Bit of the character.
int SeptetCost(QStringView character);
