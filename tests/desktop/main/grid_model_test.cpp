/*
 * These tests cover TVGridModel, a proxy over source rows, and TVDataGrid, the view built on it.
 * SetColumns picks source columns by field name and sets their titles and widths; an empty set
 * shows every source column. Lookups by field name ignore case and can read columns that are not
 * shown. The model can also bold rows whose named field is zero, keep only rows matching OR-ed
 * conditions, and let an override supply cell text. The grid lays columns out in the set's order
 * and keeps its selection by key field when the source model is replaced.
 */
#include "desktop/data/grid/model_fields.h"
#include "desktop/main/views/data_grid.h"
#include "desktop/main/views/grid_model.h"

#include "desktop/widget_test.h"

#include <QFont>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>

namespace {

// Rows as a view gives them: columns named by their header.
std::unique_ptr<QStandardItemModel> Rows()
{
    // Three rows of four columns: SMSSTATUS is 0 for {A} and {C}, and {C} has a null number.
    auto model = std::make_unique<QStandardItemModel>(0, 4);
    model->setHorizontalHeaderLabels({"SMSID", "SMSMESSAGE", "SMSSTATUS", "MOBILENUMBER"});
    const QList<QVariantList> rows = {{"{A}", "hello", 0, "+4917001"},
                                      {"{B}", "Hi there", 1, "+4917002"},
                                      {"{C}", "bye", 0, QVariant()}};
    for (const QVariantList &values : rows) {
        QList<QStandardItem *> items;
        for (const QVariant &value : values) {
            auto *item = new QStandardItem;
            item->setData(value, Qt::EditRole);
            items << item;
        }
        model->appendRow(items);
    }
    return model;
}

// Each entry is field, title, width, in the opposite order to the source columns.
const TVGridColumns kColumns = {{"MOBILENUMBER", "Mobile Number", 110}, {"SMSMESSAGE", "Message", 200}};

TEST(GridModel, ShowsTheColumnsOfTheSetWithTheirTitlesAndReadsTheOthersByName)
{
    auto rows = Rows();
    TVGridModel model;
    model.setSourceModel(rows.get());
    model.SetColumns(kColumns);

    // Two of the four source columns are shown, in source order: SMSMESSAGE at 0, MOBILENUMBER at
    // 1.
    ASSERT_EQ(model.columnCount(), 2);
    QStringList titles;
    QStringList fields;
    for (int column = 0; column < model.columnCount(); ++column) {
        titles << model.headerData(column, Qt::Horizontal).toString();
        fields << model.headerData(column, Qt::Horizontal, TVFieldNameRole).toString();
    }
    // Shown in the rows' order; the grid puts them in the set's order.
    EXPECT_EQ(titles, (QStringList{"Message", "Mobile Number"}));
    EXPECT_EQ(fields, (QStringList{"SMSMESSAGE", "MOBILENUMBER"}));
    // The lowercase name still finds MOBILENUMBER at column 1. SMSID is not shown, so its column
    // is -1, yet Value reads it by name (row 1 gives {B}); row 3 is past the end and gives an
    // invalid value.
    EXPECT_EQ(model.ColumnOf(QStringLiteral("mobilenumber")), 1);
    EXPECT_EQ(model.ColumnOf(QStringLiteral("SMSID")), -1);
    EXPECT_EQ(model.Value(1, QStringLiteral("SMSID")).toString(), QStringLiteral("{B}"));
    EXPECT_FALSE(model.Value(3, QStringLiteral("SMSID")).isValid());

    // An empty set brings back all four source columns.
    model.SetColumns({});
    EXPECT_EQ(model.columnCount(), 4);
}

TEST(GridModel, UnreadRowsAreBold)
{
    auto rows = Rows();
    TVGridModel model;
    model.setSourceModel(rows.get());
    model.SetColumns(kColumns);
    // Before SetBoldWhenZero no font is given at all.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::FontRole).isValid());

    model.SetBoldWhenZero(QStringLiteral("SMSSTATUS"));

    // Bolding follows the row's SMSSTATUS even though that column is not shown: rows 0 and 2 hold
    // 0 and are bold in any column, while row 1 holds 1 and has no font.
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::FontRole).isValid());
    EXPECT_TRUE(model.data(model.index(2, 1), Qt::FontRole).value<QFont>().bold());
}

TEST(GridModel, TheSearchFilterKeepsRowsThatStartWithOrHoldTheTextInAnyField)
{
    auto rows = Rows();
    TVGridModel model;
    model.setSourceModel(rows.get());
    TVRowFilter filter;
    // The conditions are OR-ed. {B} passes through "Hi there" against "HI", so the match ignores
    // case; {A} passes because its number holds "7001"; {C} matches nothing, which leaves 2 rows.
    filter.OrStartsWith(QStringLiteral("SMSMESSAGE"), QStringLiteral("HI"))
        .OrContains(QStringLiteral("SMSMESSAGE"), QStringLiteral("HI"))
        .OrContains(QStringLiteral("MOBILENUMBER"), QStringLiteral("7001"));

    model.SetRowFilter(filter);

    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.Value(0, QStringLiteral("SMSID")).toString(), QStringLiteral("{A}"));
    EXPECT_EQ(model.Value(1, QStringLiteral("SMSID")).toString(), QStringLiteral("{B}"));
    // An empty filter lets all 3 rows through again.
    model.SetRowFilter({});
    EXPECT_EQ(model.rowCount(), 3);
}

TEST(GridModel, ADisplayOverrideDecidesTheCellText)
{
    auto rows = Rows();
    TVGridModel model;
    model.setSourceModel(rows.get());
    // Returning nullopt leaves the source text, which is why row 1 column 1 stays "Hi there";
    // SMSSTATUS 0 becomes "new".
    model.SetDisplayOverride([](const QString &field, const QVariant &value) -> std::optional<QString> {
        if (field == QLatin1String("SMSSTATUS"))
            return value.toInt() ? QStringLiteral("read") : QStringLiteral("new");
        return std::nullopt;
    });
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("new"));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("read"));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Hi there"));
}

class DataGridTest : public WidgetTest {};

TEST_F(DataGridTest, LaysTheColumnsOutInTheSetsOrderAndKeepsTheSelectionByKey)
{
    auto rows = Rows();
    TVDataGrid grid(QStringLiteral("DBGridTest"));
    grid.SetSourceModel(rows.get());
    grid.SetColumns(kColumns);
    grid.SetKeyField(QStringLiteral("SMSID"));
    grid.resize(600, 300);
    grid.show();

    QHeaderView *header = grid.horizontalHeader();
    // The header's first visual section is MOBILENUMBER with its width of 110, although it is
    // model column 1.
    EXPECT_EQ(grid.GetGridModel().FieldOf(header->logicalIndex(0)), QStringLiteral("MOBILENUMBER"));
    EXPECT_EQ(header->sectionSize(header->logicalIndex(0)), 110);
    EXPECT_EQ(grid.GetGridModel().FieldOf(header->logicalIndex(1)), QStringLiteral("SMSMESSAGE"));

    // SelectRow adds to the selection; SelectedValues lists rows in the order they were selected
    // ({C} then {A}), up to 10.
    grid.SelectRow(2);
    grid.SelectRow(0);
    EXPECT_EQ(grid.SelectedValues(QStringLiteral("SMSID"), 10), (QStringList{"{C}", "{A}"}));
    QStringList ids;
    QStringList numbers;
    // Pairs skip any row whose second field is null, so only {A} and its number come back.
    grid.SelectedValuePairs(QStringLiteral("SMSID"), QStringLiteral("MOBILENUMBER"), 10, ids, numbers);
    EXPECT_EQ(ids, QStringList{"{A}"}); // {C} has no number

    // The rows are read again, in another order: the same rows stay selected.
    auto again = Rows();
    // Sorting by SMSID descending gives C, B, A. After SetSourceModel the same keys are selected,
    // the current row follows {A}, and the column layout stays.
    again->sort(0, Qt::DescendingOrder);
    grid.SetSourceModel(again.get());
    QStringList selected = grid.SelectedValues(QStringLiteral("SMSID"), 10);
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"{A}", "{C}"}));
    EXPECT_EQ(grid.Value(grid.CurrentRow(), QStringLiteral("SMSID")).toString(), QStringLiteral("{A}"));
    EXPECT_EQ(grid.GetGridModel().FieldOf(header->logicalIndex(0)), QStringLiteral("MOBILENUMBER"));
}

TEST_F(DataGridTest, TheRightButtonAddsTheRowToTheSelectionAndCtrlTogglesIt)
{
    auto rows = Rows();
    TVDataGrid grid(QStringLiteral("DBGridTest"));
    grid.SetSourceModel(rows.get());
    grid.resize(600, 300);
    grid.show();
    // Clicks land at the centre of a row's first cell.
    auto rowCentre = [&grid](int row) { return grid.visualRect(grid.model()->index(row, 0)).center(); };

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, rowCentre(0));
    // Without modifiers a right click adds row 1 to the left-clicked row 0; with Ctrl held it
    // takes row 0 out, leaving only row 1.
    QTest::mousePress(grid.viewport(), Qt::RightButton, {}, rowCentre(1));
    QTest::mouseRelease(grid.viewport(), Qt::RightButton, {}, rowCentre(1));
    EXPECT_EQ(grid.SelectedRows(), (QList<int>{0, 1}));
    QTest::mousePress(grid.viewport(), Qt::RightButton, Qt::ControlModifier, rowCentre(0));
    QTest::mouseRelease(grid.viewport(), Qt::RightButton, Qt::ControlModifier, rowCentre(0));
    EXPECT_EQ(grid.SelectedRows(), QList<int>{1});
}

} // namespace
