#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Text conversions of the JSON reader and writer.

// A backslash before each double quote, backslash and slash; line feed,
// carriage return and tab as \n, \r and \t. Nothing else is escaped.
QString JSONEscape(const QString &text);

// One pass from left to right: \" \\ \/ give the character, \n \r \t give
// line feed, carriage return and tab, a backslash before a raw backspace,
// form feed, line feed, carriage return or tab gives that character; any
// other backslash stays with the character after it (\b, \f and \uXXXX stay
// as they are).
QString JSONUnescape(const QString &text);

// For a text that is a single string: \n, \r and \t give line feed, carriage
// return and tab, and an escaped backslash before n, r or t gives a
// backslash and the letter; everything else stays.
QString JSONDecodeLetterEscapes(const QString &text);

// The characters the writer drops from strings: codes 1 to 8, 11, 12, 26,
// 27 and 127.
QString JSONRemoveDroppedControls(const QString &text);

// The text without the blanks and control characters at both ends.
QString JSONTrimNumberText(const QString &text);

// The number a number text holds, "." as decimal separator whatever the
// locale; blanks and control characters at both ends are ignored. Nothing
// for a text that is not a finite number.
std::optional<double> JSONNumberFromText(const QString &text);

// The text a number scalar is written as: integers in decimal, floating-
// point numbers in their shortest exact form, always with "." as decimal
// separator; a text (as the reader keeps it) with every "," made ".".
// Empty when the value is no finite number.
QString JSONNumberText(const QVariant &value);
