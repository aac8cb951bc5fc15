#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the program takes as a mobile number that a user hands it: the number
// box of the message window (which refuses anything else with "Invalid
// Mobile Number: ..."), the blocked-number list and the number cells of a
// spreadsheet import all judge by these rules. A number is digits, with a
// "+" allowed in front, and no longer than a GSM address can carry.
class TVMobileNumber {
public:
    // What the address field of an SMS holds.
    static constexpr int kMaxDigits = 20;

    // A number as typed: the blanks around it are dropped; nullopt when what
    // is left is no number.
    static std::optional<QString> FromTyped(const QString &text);
    // A number cell of a workbook: the blanks, brackets, dashes, dots and
    // slashes that people write between digit groups ("+62 (812) 555-01")
    // are dropped first; any other character (a letter, a quote) makes it
    // no number rather than being dropped with them.
    static std::optional<QString> FromCell(const QString &text);

    // "Invalid Mobile Number: 'text'" with the text's quotes doubled, the
    // text as Shown.
    static QString InvalidText(const QString &text);
    // A refused text as a message quotes it: one longer than a number could
    // be is cut after 40 characters, with "...".
    static QString Shown(const QString &text);
};

// A list typed one number per line (the blocked-number dialog).
struct TVMobileNumberLines {
    // The numbers, in order, each once; blank lines are passed over.
    QStringList numbers;
    // The lines that are no number (blanks around them dropped), in order.
    QStringList refused;

    static TVMobileNumberLines FromText(const QString &text);
    // Empty when nothing was refused; else how many lines were skipped, then
    // the "Invalid Mobile Number" line of each (the first ten of them).
    QString RefusedText() const;
};
