/*
 * Tests the form helpers against a four-row in-memory contacts table. It covers LIKE filter text
 * and how it is applied, search filters limited to the fields the table has, sort toggling by
 * title clicks, the sort arrow's lines, reading values of selected rows, row selection and
 * deletion, caret insertion, and row-limited SELECT text for each SQL dialect. Most tests build a
 * fresh table with Contacts(), so a filter or sort left by one check cannot reach another. The
 * filter test reuses one table on purpose, and its cases show that each call replaces the previous
 * filter rather than narrowing it.
 */
#include "desktop/data/form/formutil.h"
#include "desktop/data/grid/memorytable.h"

#include <QItemSelectionModel>

#include <gtest/gtest.h>

namespace {

// Contacts as a grid shows them, in insertion order.
std::unique_ptr<TVMemoryTable> Contacts()
{
    // The third value of each field entry is the field's size; the names are the ones the form
    // helpers look fields up by.
    auto table = std::make_unique<TVMemoryTable>(TVMemoryFields{{"CONTACTID", TVFieldKind::Text, 60},
                                                                {"CONTACTNAME", TVFieldKind::WideText, 160},
                                                                {"MOBILENUMBER", TVFieldKind::Text, 160}});
    // Bob's null number pointer means his MOBILENUMBER is never set. The selected-value tests rely
    // on that NULL. The apostrophe and percent sign in two names exercise quote doubling and
    // literal matching.
    const struct {
        const char *id, *name, *number;
    } rows[] = {{"{C1}", "Ann O'Neil", "0811"},
                {"{C2}", "Bob", nullptr},
                {"{C3}", "50% Carl", "0833"},
                {"{C4}", "Dana", "+62844"}};
    for (const auto &r : rows) {
        TVMemoryRow row = table->NewRow();
        row.Set(QStringLiteral("CONTACTID"), QString::fromLatin1(r.id));
        row.Set(QStringLiteral("CONTACTNAME"), QString::fromLatin1(r.name));
        // Skipping Set leaves the field NULL, not an empty string; SelectedValues expects row 1 to
        // read as NULL.
        if (r.number)
            row.Set(QStringLiteral("MOBILENUMBER"), QString::fromLatin1(r.number));
        table->InsertRow(row);
    }
    return table;
}

// Reads only the rows the table currently shows, in their current order, so the result reflects
// the active filter and sort.
QStringList Names(const TVMemoryTable &table)
{
    QStringList names;
    for (int row = 0; row < table.RowCount(); ++row)
        names << table.Value(row, QStringLiteral("CONTACTNAME")).toString();
    return names;
}

// Each field gets a starts-with term and a contains term, all joined by OR. A single quote in the
// text is doubled inside every literal. An empty field list yields an empty string rather than a
// filter.
TEST(FormUtil, LikeFilterTextQuotesEveryTerm)
{
    EXPECT_EQ(TVFormUtil::LikeFilterText(QStringLiteral("O'N"), {"CONTACTNAME", "MOBILENUMBER"}),
              QStringLiteral("CONTACTNAME LIKE 'O''N%' OR CONTACTNAME LIKE '%O''N%' OR "
                             "MOBILENUMBER LIKE 'O''N%' OR MOBILENUMBER LIKE '%O''N%'"));
    EXPECT_EQ(TVFormUtil::LikeFilterText(QStringLiteral("x"), {}), QString());
}

TEST(FormUtil, FiltersMatchTheTextAsItStands)
{
    const auto table = Contacts();
    // filtered is true in every case, even where all four rows show (empty text, no fields).
    // FilterLike is expected to leave filtering on, unlike ApplySearchFilter below. "b" finds only
    // Bob because his NULL number matches nothing and no other name or number holds a b.
    const struct {
        const char *name;
        QString text;
        QStringList fields;
        QStringList shown;
        bool filtered;
    } cases[] = {
        {"empty text shows every row", "", {"CONTACTNAME"}, {"Ann O'Neil", "Bob", "50% Carl", "Dana"}, true},
        {"no fields shows every row", "an", {}, {"Ann O'Neil", "Bob", "50% Carl", "Dana"}, true},
        {"part of a name, any case", "AN", {"CONTACTNAME"}, {"Ann O'Neil", "Dana"}, true},
        {"apostrophe", "O'N", {"CONTACTNAME"}, {"Ann O'Neil"}, true},
        {"percent sign is no wildcard", "0%", {"CONTACTNAME"}, {"50% Carl"}, true},
        {"over two fields", "8", {"CONTACTNAME", "MOBILENUMBER"}, {"Ann O'Neil", "50% Carl", "Dana"}, true},
        {"name or number", "b", {"CONTACTNAME", "MOBILENUMBER"}, {"Bob"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same table is filtered again for each case; the "percent sign" case shows a row that
        // the "apostrophe" case hid, so the new filter replaces the old one.
        TVFormUtil::FilterLike(*table, c.text, c.fields);
        EXPECT_EQ(Names(*table), c.shown);
        EXPECT_EQ(table->IsFiltered(), c.filtered);
    }
}

// Fields the table lacks (EMAIL, CITY) are dropped before filtering. When none remain, or the text
// is empty, filtering is turned off and all four rows show again. "44" occurs only in Dana's
// +62844.
TEST(FormUtil, SearchFilterUsesOnlyFieldsTheGridHas)
{
    const auto table = Contacts();
    TVFormUtil::ApplySearchFilter(QStringLiteral("44"), {"EMAIL", "MOBILENUMBER"}, *table);
    EXPECT_TRUE(table->IsFiltered());
    EXPECT_EQ(Names(*table), QStringList({"Dana"}));
    TVFormUtil::ApplySearchFilter(QStringLiteral("44"), {"EMAIL", "CITY"}, *table);
    EXPECT_FALSE(table->IsFiltered());
    EXPECT_EQ(table->RowCount(), 4);
    TVFormUtil::ApplySearchFilter(QString(), {"MOBILENUMBER"}, *table);
    EXPECT_FALSE(table->IsFiltered());
}

// The returned sort text ends in a space. The first click on an unsorted column sorts it
// descending, and each further click on the same column flips the direction. The descending order
// puts "50% Carl" last because digits sort before letters.
TEST(FormUtil, TitleClicksToggleTheSort)
{
    const auto table = Contacts();
    EXPECT_EQ(TVFormUtil::TitleClickSort(*table, QStringLiteral("CONTACTNAME")), QStringLiteral("CONTACTNAME DESC "));
    EXPECT_EQ(Names(*table), QStringList({"Dana", "Bob", "Ann O'Neil", "50% Carl"}));
    EXPECT_EQ(TVFormUtil::TitleClickSort(*table, QStringLiteral("CONTACTNAME")), QStringLiteral("CONTACTNAME ASC "));
    EXPECT_EQ(Names(*table).first(), QStringLiteral("50% Carl"));
    EXPECT_EQ(TVFormUtil::TitleClickSort(*table, QStringLiteral("CONTACTNAME")), QStringLiteral("CONTACTNAME DESC "));
    EXPECT_EQ(TVFormUtil::TitleClickSort(*table, QStringLiteral("MOBILENUMBER")), QStringLiteral("MOBILENUMBER DESC "))
        << "another column starts descending";
    // The tests are plain substring tests: a name inside a longer one counts.
    EXPECT_TRUE(TVFormUtil::IsSortedDescending(QStringLiteral("CONTACTNAME DESC "), QStringLiteral("NAME")));
    // The ASC text still contains "NAME", yet it is not a descending sort, so only the direction
    // word decides the result.
    EXPECT_FALSE(TVFormUtil::IsSortedDescending(QStringLiteral("CONTACTNAME ASC "), QStringLiteral("NAME")));
}

// The cell spans x 100 to 299, and the arrow sits 30 to 20 pixels left of its right edge (270 to
// 280). No lines are returned when the column is not named in the sort text. A descending arrow
// has its apex at y 12, below its top bar at y 7; an ascending arrow has its apex at y 10, above
// its base at y 15.
TEST(FormUtil, SortArrowGeometry)
{
    const QRect cell(100, 40, 200, 20);
    EXPECT_TRUE(TVFormUtil::SortArrowLines(cell, 0, QStringLiteral("EMAIL"), QStringLiteral("CONTACTNAME DESC ")).isEmpty());
    EXPECT_EQ(TVFormUtil::SortArrowLines(cell, 0, QStringLiteral("CONTACTNAME"), QStringLiteral("CONTACTNAME DESC ")),
              (QList<QLine>{QLine(270, 7, 275, 12), QLine(275, 12, 280, 7), QLine(270, 7, 281, 7)}));
    EXPECT_EQ(TVFormUtil::SortArrowLines(cell, 2, QStringLiteral("CONTACTNAME"), QStringLiteral("CONTACTNAME ASC ")),
              (QList<QLine>{QLine(270, 15, 275, 10), QLine(275, 10, 280, 15), QLine(270, 15, 280, 15)}));
}

TEST(FormUtil, SelectedValues)
{
    const auto table = Contacts();
    QStringList ids;
    // The limit of 1000000 is far above the row count, so it never cuts here; an empty row list
    // returns 0 and adds nothing.
    EXPECT_EQ(TVFormUtil::GetSelectedValues(*table, {}, ids, QStringLiteral("CONTACTID"), 1000000), 0);
    EXPECT_TRUE(ids.isEmpty());

    QStringList numbers;
    // Rows are read in the given order until the count reaches the limit 2. Row 3 adds "+62844"
    // and row 1 is counted with its NULL number, so row 0 is never read.
    EXPECT_EQ(TVFormUtil::GetSelectedValues(*table, {3, 1, 0}, numbers, QStringLiteral("MOBILENUMBER"), 2), 2);
    EXPECT_EQ(numbers, QStringList({"+62844"})) << "the NULL of row 1 is counted, not added";

    QStringList first;
    QStringList second;
    // All three rows are counted, but Bob's pair is left out of both lists because its second
    // value is NULL, which keeps the two lists aligned.
    EXPECT_EQ(TVFormUtil::GetSelectedValuePairs(*table, {0, 1, 2}, first, second, QStringLiteral("CONTACTID"),
                                                QStringLiteral("MOBILENUMBER"), 1000000),
              3);
    EXPECT_EQ(first, QStringList({"{C1}", "{C3}"}));
    EXPECT_EQ(second, QStringList({"0811", "0833"}));
    // An unknown field yields a count of 0 even though a row is given.
    EXPECT_EQ(TVFormUtil::GetSelectedValues(*table, {0}, ids, QStringLiteral("NOSUCHFIELD"), 10), 0);

    QStringList all;
    // Reads every shown row rather than a selection, again leaving out Bob's NULL.
    TVFormUtil::FieldValuesToStrings(*table, QStringLiteral("MOBILENUMBER"), all);
    EXPECT_EQ(all, QStringList({"0811", "0833", "+62844"}));
}

TEST(FormUtil, SelectionAndDeletion)
{
    const auto table = Contacts();
    // The selection model works on the table itself, so index(row, 0) with the Rows flag selects
    // whole table rows.
    QItemSelectionModel selection(table.get());
    selection.select(table->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(table->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Rows come back in the order they were selected, not sorted.
    EXPECT_EQ(TVFormUtil::SelectedRows(selection), QList<int>({2, 0}));

    // Rows 2 and 0 are deleted, leaving Bob and Dana, which then renumber to rows 0 and 1.
    TVFormUtil::DeleteSelectedRows(*table, TVFormUtil::SelectedRows(selection));
    EXPECT_EQ(Names(*table), QStringList({"Bob", "Dana"}));

    TVFormUtil::SelectAllRows(selection);
    EXPECT_EQ(TVFormUtil::SelectedRows(selection), QList<int>({0, 1}));
}

// The insertion goes in at the caret, and the caret moves to the end of the inserted text: 5 plus
// the 14 characters of "<#CONTACTNAME>" gives 19. A caret past the end is first clamped to the
// text length, so 1 + 14 = 15.
TEST(FormUtil, InsertTextAtCaret)
{
    const struct {
        const char *name;
        QString text;
        int caret;
        QString result;
        int caretAfter;
    } cases[] = {
        {"at the end", "Dear ", 5, "Dear <#CONTACTNAME>", 19},
        {"in the middle", "Dear ,", 5, "Dear <#CONTACTNAME>,", 19},
        {"at the start", "!", 0, "<#CONTACTNAME>!", 14},
        {"caret past the end", "a", 9, "a<#CONTACTNAME>", 15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString text = c.text;
        int caret = c.caret;
        TVFormUtil::InsertTextAtCaret(text, caret, QStringLiteral("<#CONTACTNAME>"));
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(caret, c.caretAfter);
    }
}

// The text passed in is everything after "SELECT ". Top puts "TOP n " right after SELECT, Limit
// appends " LIMIT n", and RowNum appends " AND ROWNUM <=n", which joins the WHERE clause this
// test's text already has. None adds no limit.
TEST(FormUtil, LimitedSelect)
{
    const QString rest = QStringLiteral("MOBILENUMBER FROM PHONEBOOK WHERE MOBILENUMBER LIKE '%2%'");
    const struct {
        SQLDialect dialect;
        QString text;
    } cases[] = {
        {SQLDialect::None, "SELECT " + rest},
        {SQLDialect::Top, "SELECT TOP 5 " + rest},
        {SQLDialect::Limit, "SELECT " + rest + " LIMIT 5"},
        {SQLDialect::RowNum, "SELECT " + rest + " AND ROWNUM <=5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TVFormUtil::LimitedSelect(rest, c.dialect, 5), c.text) << static_cast<int>(c.dialect);
    // Without a WHERE clause the Limit form is still a plain suffix.
    EXPECT_TRUE(TVFormUtil::LimitedSelect(QStringLiteral("* FROM INBOX"), SQLDialect::Limit, 100)
                    .endsWith(QStringLiteral(" LIMIT 100")));
}

} // namespace
