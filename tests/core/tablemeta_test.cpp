/*
 * Checks the contact-extended table metadata, the name/value record, row search and keyword lookup
 * through their public accessors. The table description is walked field by field against an
 * expected array. Records are built with makeRow in a fixed field order and handed to a rows
 * collection by unique_ptr, so the collection owns them. They are then searched with pattern
 * records whose field order decides the outcome. TVExtendedContactProp is exercised through its
 * own table, so rows added there are what GetValue and FindByKeyword see.
 */
#include "core/tableinstance.h"

#include <gtest/gtest.h>

namespace {

TEST(TVTableInstance_ContactExtend, DescribesContactExtendedProp)
{
    TVTableInstance_ContactExtend table;
    const TVFieldTableProp &desc = table.GetFieldTableProp();
    EXPECT_EQ(desc.GetTableName(), "CONTACTEXTENDEDPROP");
    EXPECT_EQ(desc.GetCaption(), "Contact Extended Record");
    struct Expected {
        const char *name;
        const char *caption;
        int size;
        bool hidden;
    };
    // Only the two ID columns are hidden; every field is text with grid width 60, and all sizes
    // are 64 except CONTACTID at 255.
    const Expected expected[] = {{"CONTACTEXTENDEDID", "Contact Extended ID", 64, true},
                                 {"CONTACTID", "Contact ID", 255, true},
                                 {"KEYWORD", "Keyword", 64, false},
                                 {"NETT", "NETT", 64, false},
                                 {"GROSS", "GROSS", 64, false}};
    // ASSERT stops the test if the count differs, so the loop below never indexes past the five
    // expected entries.
    ASSERT_EQ(desc.GetFieldCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].name);
        const TVFieldProp *field = desc.GetField(i);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetFieldName(), expected[i].name);
        EXPECT_EQ(field->GetDataType(), TVFieldProp::DataTypeText);
        EXPECT_EQ(field->GetSize(), expected[i].size);
        EXPECT_EQ(field->GetGridProp().GetHidden(), expected[i].hidden);
        EXPECT_EQ(field->GetGridProp().GetWidth(), 60);
        EXPECT_EQ(field->GetGridProp().GetTitle().GetCaption(), expected[i].caption);
    }
    // An index one past the end and an index below zero both give null rather than failing.
    EXPECT_EQ(desc.GetField(5), nullptr);
    EXPECT_EQ(desc.GetField(-1), nullptr);
    // A freshly built table has a description but no rows.
    EXPECT_EQ(table.GetRows().GetCount(), 0);
}

TEST(TVRecordInstance, SetValueReplacesTheFirstOfTheName)
{
    TVRecordInstance record;
    record.SetValue("NETT", 1);
    record.SetValue("nett", 2); // names compare case and all
    // Replaces the value of the first NETT entry in place, so the count stays 2 and the stored
    // type changes from int to text.
    record.SetValue("NETT", QStringLiteral("3"));
    EXPECT_EQ(record.GetCount(), 2);
    EXPECT_EQ(record.GetValue("NETT"), QVariant(QStringLiteral("3")));
    EXPECT_EQ(record.GetValue("nett"), QVariant(2));
    // A missing name yields an invalid QVariant.
    EXPECT_FALSE(record.GetValue("GROSS").isValid());
    EXPECT_EQ(record.IndexOf("nett"), 1);
    EXPECT_EQ(record.IndexOf("GROSS"), -1);
    EXPECT_EQ(record.GetFieldName(1), "nett");
    // Index 2 is past the two entries and gives an empty name.
    EXPECT_EQ(record.GetFieldName(2), "");
}

// Adds the pairs in list order, which the record keeps (IndexOf shows append order); FindRow
// depends on this when deciding which pattern field is last.
std::unique_ptr<TVRecordInstance> makeRow(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    auto row = std::make_unique<TVRecordInstance>();
    for (const auto &[name, value] : values)
        row->SetValue(name, value);
    return row;
}

TEST(TVRowsInstance, FindRowRules)
{
    TVRowsInstance rows;
    rows.AddRow(makeRow({{"KEYWORD", QStringLiteral("A")}}));                              // lacks NETT
    rows.AddRow(makeRow({{"KEYWORD", QStringLiteral("B")}, {"NETT", QStringLiteral("1")}})); // wrong keyword
    rows.AddRow(makeRow({{"NETT", QStringLiteral("1")}}));                                  // lacks KEYWORD
    rows.AddRow(makeRow({{"KEYWORD", QStringLiteral("A")}, {"NETT", QStringLiteral("1")}}));
    // Row 2 is kept by pointer because the rows object owns it after AddRow; the first case
    // expects this exact object.
    TVRecordInstance *withoutKeyword = rows.GetRow(2);

    struct Case {
        const char *name;
        std::unique_ptr<TVRecordInstance> pattern;
        TVRecordInstance *expected;
    };
    // In RowLackingAnEarlierField, row 0 lacks NETT, so that field is passed over, and its KEYWORD
    // A matches the last pattern field, so row 0 wins before row 3. In LastFieldMustBeHeld no row
    // has GROSS, so nothing matches.
    Case cases[] = {
        // The row without KEYWORD comes before the full one and matches: a
        // field the row lacks is passed over, only the last must be held.
        {"FirstRowAgreeingOnHeldFields",
         makeRow({{"KEYWORD", QStringLiteral("A")}, {"NETT", QStringLiteral("1")}}), withoutKeyword},
        {"RowLackingAnEarlierField", makeRow({{"NETT", QStringLiteral("1")}, {"KEYWORD", QStringLiteral("A")}}),
         rows.GetRow(0)},
        {"MissingFieldsArePassedOver", makeRow({{"GROSS", 5}, {"NETT", QStringLiteral("1")}}), rows.GetRow(1)},
        {"LastFieldMustBeHeld", makeRow({{"NETT", QStringLiteral("1")}, {"GROSS", 5}}), nullptr},
        {"NoMatch", makeRow({{"KEYWORD", QStringLiteral("C")}}), nullptr},
        {"EmptyPattern", makeRow({}), nullptr},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        // FindRow returns the row's own pointer, compared by identity, or null.
        EXPECT_EQ(rows.FindRow(*c.pattern), c.expected);
    }
}

TEST(TVExtendedContactProp, GetValueByKeyword)
{
    // A new object starts with an empty table, so any lookup gives empty text.
    TVExtendedContactProp ext;
    EXPECT_EQ(ext.GetValue("A", "NETT"), "");
    ext.GetTable().GetRows().AddRow(makeRow({{"KEYWORD", QStringLiteral("A")}, {"NETT", 10}}));
    ext.GetTable().GetRows().AddRow(
        makeRow({{"KEYWORD", QStringLiteral("N")}, {"NETT", QVariant::fromValue(nullptr)}}));
    // The int 10 comes back as text.
    EXPECT_EQ(ext.GetValue("A", "NETT"), "10");
    EXPECT_EQ(ext.GetValue("A", "GROSS"), "");
    EXPECT_EQ(ext.GetValue("B", "NETT"), "");
    // A null value reads as empty text, the same as a missing field or keyword.
    EXPECT_EQ(ext.GetValue("N", "NETT"), "");
    EXPECT_EQ(ext.FindByKeyword("A"), ext.GetTable().GetRows().GetRow(0));
    // Keywords compare case-sensitively.
    EXPECT_EQ(ext.FindByKeyword("a"), nullptr);
}

} // namespace
