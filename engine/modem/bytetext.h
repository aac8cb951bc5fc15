#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// Small operations on the byte texts of the modem dialogue. Nothing here
// converts to or from a text encoding: AT replies are bytes.
namespace ByteText {

// The text after the first `start` up to the next `end` (both excluded);
// nullopt when either marker is missing.
std::optional<QByteArray> Between(const QByteArray &text, const QByteArray &start, const QByteArray &end);

// Cuts the first piece from `start` up to the second `end` after it out of
// `text` (markers included) and returns what lay between `start` and that
// second `end`. Nullopt, and `text` unchanged, when the piece is incomplete.
std::optional<QByteArray> CutToSecondEnd(QByteArray &text, const QByteArray &start, const QByteArray &end);

// Removes every piece that runs from `start` up to and including the next
// `end`; a piece whose end has not arrived yet stays. True when any was removed.
bool RemovePieces(QByteArray &text, const QByteArray &start, const QByteArray &end);

// Deletes every occurrence of each listed character.
QByteArray WithoutChars(QByteArray text, const char *chars);

// CR, LF, blanks and double quotes removed: how value fields are compared.
QByteArray Cleaned(const QByteArray &text);

// Number of `delimiter`-separated fields; 0 for an empty text.
int CountFields(const QByteArray &text, char delimiter);

// The n-th field from 1; empty when there are fewer. A text without the
// delimiter is returned whole for every n.
QByteArray Field(const QByteArray &text, char delimiter, int n);

// Splits at delimiters outside `open`/`close` pairs; an enclosed field comes
// back without its enclosing characters and may contain the delimiter.
QList<QByteArray> SplitQuoted(const QByteArray &text, char delimiter, char open, char close);

// Decimal integer of the whole text; nullopt when it is not one.
std::optional<int> ToInt(const QByteArray &text);

}  // namespace ByteText
