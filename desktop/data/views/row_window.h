#pragma once

#include <QtGlobal>

#include <optional>
#include <utility>

// Where a message view's window of rows stands among the model's rows, and
// the arithmetic of moving it towards the rows the grid shows: which read
// brings it nearer, how many rows beyond those shown it holds, and which of
// its rows it keeps when it grows past its size. No database here: the
// model does the reads this chooses.
class TVRowWindow {
public:
    // The read that brings the window nearer to the rows shown.
    enum class Move {
        None,   // the window holds them (or there is nothing to read)
        Refill, // the window is empty: read it again where it stood
        Jump,   // far from the window and from both ends: read a page at jumpTo
        Head,   // the view's first page
        Tail,   // the view's last page, read backwards from its end
        Above,  // a page before the window's first row
        Below,  // a page after the window's last row
    };

    // The window: model rows [first, first + held) of total.
    qsizetype first = 0;
    qsizetype held = 0;
    qsizetype total = 0;
    // Nothing follows the window's last row (or maxRows is reached there).
    bool atTail = true;
    // The model's last row is the view's own last row (counted or read to
    // it, not the one maxRows sets): its end is a place to read from.
    bool endIsViewEnd = false;
    // Rows in a page, and at most in the window.
    qsizetype page = 1;
    qsizetype capacity = 1;

    qsizetype End() const { return first + held; }

    // Rows read beyond those shown (shown rows of the window's capacity),
    // so that scrolling on finds them there: a quarter of what is left,
    // and at most a quarter of a page, so a page read holds several screens
    // more.
    qsizetype Margin(qsizetype shown) const;

    struct Step {
        Move move = Move::None;
        qsizetype jumpTo = 0; // with Jump: the model row the page starts at
        friend bool operator==(const Step &, const Step &) = default;
    };
    // The next read towards model rows [shownFirst, shownLast] (clamped to
    // the model's rows).
    Step Next(qsizetype shownFirst, qsizetype shownLast) const;

    // The rows [first, end) a window holding more than its capacity keeps:
    // those nearest the rows shown, else its first ones.
    std::pair<qsizetype, qsizetype> Kept(const std::optional<std::pair<qsizetype, qsizetype>> &shown) const;
};
