/*
 * Picks the next read that brings the row window towards the shown rows, and which rows a window
 * over capacity keeps, from the public fields alone. Next widens the shown rows by Margin and
 * compares them with the window's span.
 */
#include "desktop/data/views/row_window.h"

#include <algorithm>
#include <limits>

qsizetype TVRowWindow::Margin(qsizetype shown) const
{
    // With capacity 400, 40 rows shown and a page of 200: (400 - 40) / 4 = 90, held to 50 by the
    // page bound; a full window gives 0.
    return std::clamp<qsizetype>((capacity - shown) / 4, 0, page / 4);
}

TVRowWindow::Step TVRowWindow::Next(qsizetype shownFirst, qsizetype shownLast) const
{
    if (total == 0)
        return {};
    const qsizetype firstShown = std::clamp<qsizetype>(shownFirst, 0, total - 1);
    const qsizetype last = std::clamp<qsizetype>(shownLast, firstShown, total - 1);
    const qsizetype margin = Margin(last - firstShown + 1);
    const qsizetype wantFirst = std::max<qsizetype>(0, firstShown - margin);
    const qsizetype wantLast = std::min<qsizetype>(total - 1, last + margin);
    if (held == 0)
        return {Move::Refill};
    const qsizetype wEnd = End();
    const bool missingAbove = wantFirst < first;
    // The window reaches the model's last row but more rows follow it, and the shown rows plus
    // margin reach there: read below even though no wanted row lies past the window.
    const bool growsBelow = wEnd == total && !atTail && last + margin >= total - 1;
    const bool missingBelow = wantLast >= wEnd || growsBelow;
    if (!missingAbove && !missingBelow)
        return {};
    const bool far = last < first - capacity || firstShown >= wEnd + capacity;
    const qsizetype viaWindow = last < first ? first - firstShown : last - wEnd + 1;
    const qsizetype viaHead = last + 1;
    const qsizetype viaEnd = endIsViewEnd ? total - firstShown : std::numeric_limits<qsizetype>::max();
    const bool toHead = far && viaHead <= viaWindow && viaHead <= viaEnd && first != 0;
    const bool toTail = !toHead && far && viaEnd < viaWindow && viaEnd < viaHead && !(atTail && wEnd == total);
    // Far from the window and from both ends (a counted view, its scroll
    // bar dragged): the rows there are read at their place at once, rather
    // than walked to a page at a time.
    if (far && viaHead > capacity && viaEnd > capacity)
        return {Move::Jump, wantFirst};
    if (toHead)
        return {Move::Head};
    if (toTail)
        return {Move::Tail};
    if (missingAbove && (!missingBelow || firstShown < first))
        return {Move::Above};
    return {Move::Below};
}

std::pair<qsizetype, qsizetype>
TVRowWindow::Kept(const std::optional<std::pair<qsizetype, qsizetype>> &shown) const
{
    if (held <= capacity)
        return {first, End()};
    const qsizetype centre = shown ? (shown->first + shown->second) / 2 : first + capacity / 2;
    // With first 0, held 600, capacity 400 and rows 450 to 470 shown: centre 460, 260 is clamped
    // to at most 200, so rows [200, 600) stay.
    const qsizetype keepFirst = std::clamp<qsizetype>(centre - capacity / 2, first, End() - capacity);
    return {keepFirst, keepFirst + capacity};
}
