/*
 * Checks that the blocked-number filter, set over a two-column model, shows only rows whose number
 * begins with the search text, ignoring case and treating underscore and percent as plain
 * characters.
 */
#include "desktop/dialogs/blocked/blocked_number_filter.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

TEST(BlockedNumberFilter, SearchTextIsALiteralPrefix)
{
    // Header labels mirror the page's columns; shown reads the number from column 1, so results
    // keep the source order.
    QStandardItemModel source(0, 2);
    source.setHorizontalHeaderLabels({QStringLiteral("SMSBLOCKEDID"), QStringLiteral("mobilenumber")});
    for (const char *number : {"0812345", "0813", "08_12", "08%12", "+62812", "ab12"})
        source.appendRow({new QStandardItem(QStringLiteral("id")), new QStandardItem(QString::fromLatin1(number))});
    TVBlockedNumberFilter filter;
    filter.setSourceModel(&source);

    const auto shown = [&] {
        QStringList numbers;
        for (int row = 0; row < filter.rowCount(); ++row)
            numbers << filter.data(filter.index(row, 1)).toString();
        return numbers;
    };
    const struct Case {
        const char *name;
        QString text;
        QStringList numbers;
    } cases[] = {
        {"empty shows all", QString(), {"0812345", "0813", "08_12", "08%12", "+62812", "ab12"}},
        {"prefix", QStringLiteral("0812"), {"0812345"}},
        {"underscore is no wildcard", QStringLiteral("08_"), {"08_12"}},
        {"percent is no wildcard", QStringLiteral("08%"), {"08%12"}},
        {"inside is no match", QStringLiteral("12"), {}},
        {"plus sign", QStringLiteral("+62"), {"+62812"}},
        {"case ignored", QStringLiteral("AB"), {"ab12"}},
    };
    // Cases reuse one filter, each SetSearchText replacing the last; "12" occurs in five numbers
    // yet none begins with it, so an empty list proves matching is anchored at the start.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        filter.SetSearchText(c.text);
        EXPECT_EQ(shown(), c.numbers);
    }
}

} // namespace
