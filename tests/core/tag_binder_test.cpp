/*
 * Checks that BindTags turns known tags in an SQL statement into ? placeholders and returns their
 * values in order, so tag values reach the statement only as bound values. Each case runs the
 * statement with a fresh rule list from Rules() and compares the rewritten SQL and value list.
 * Broken statements must report an error and return no SQL. Comments and double-quoted identifiers
 * are left as written, while tags in code and in string literals are bound.
 */
#include "core/messages/tag_binder.h"

#include <gtest/gtest.h>

namespace {

std::vector<TVTagRule> Rules()
{
    // Wraps a fixed value in a rule whose callback ignores its parameter.
    const auto simple = [](const QString &tag, const QString &value) {
        return TVTagRule{tag, false, [value](QStringView) -> std::optional<QString> { return value; }};
    };
    // The message value holds quote and SQL text so a case can show it arrives untouched in the
    // value list rather than in the SQL; the last rule is parameterised (true) and echoes its
    // parameter.
    return {simple("<#INBOXMESSAGE>", "x'); DROP TABLE T; --"), simple("<#INBOXMOBILENUMBER>", "+4917"),
            simple("<#INBOXCDSCODE>", "65"),
            {"<#INBOXMESSAGEPARSING#", true,
             [](QStringView p) -> std::optional<QString> { return "field " + p.toString(); }}};
}

struct BindCase {
    const char *name;
    QString statement;
    QString sql;
    QStringList values;
};

TEST(BindTags, TagsBecomePlaceholdersWhereverTheyStand)
{
    const QString evil = "x'); DROP TABLE T; --";
    // In a literal the tag splits the text: 'From <#INBOXMOBILENUMBER>!' becomes 'From ' || ? ||
    // '!', with '' filling a side where the tag touches the edge, while a literal that is only one
    // tag loses its quotes entirely.
    const BindCase cases[] = {
        {"no tags", "DELETE FROM T WHERE K = 1", "DELETE FROM T WHERE K = 1", {}},
        {"bare tag", "SELECT * FROM T WHERE S = <#INBOXCDSCODE>", "SELECT * FROM T WHERE S = ?", {"65"}},
        {"quoted tag loses its quotes", "INSERT INTO T VALUES ('<#INBOXMESSAGE>')", "INSERT INTO T VALUES (?)", {evil}},
        {"tag inside a longer literal", "VALUES ('From <#INBOXMOBILENUMBER>!')", "VALUES ('From ' || ? || '!')",
         {"+4917"}},
        {"two tags in one literal", "VALUES ('<#INBOXMOBILENUMBER><#INBOXCDSCODE>')", "VALUES ('' || ? || ?)",
         {"+4917", "65"}},
        {"tag at the end of a literal", "VALUES ('n=<#INBOXCDSCODE>')", "VALUES ('n=' || ? || '')", {"65"}},
        {"doubled quotes stay in the literal", "VALUES ('it''s <#INBOXCDSCODE>', '<#INBOXCDSCODE>''')",
         "VALUES ('it''s ' || ? || '', '' || ? || '''')", {"65", "65"}},
        {"parameterised tag", "VALUES ('<#INBOXMESSAGEPARSING#2#;>')", "VALUES (?)", {"field 2#;"}},
        {"line comment is left alone", "-- <#INBOXMESSAGE>\nSELECT <#INBOXCDSCODE>", "-- <#INBOXMESSAGE>\nSELECT ?",
         {"65"}},
        {"block comment is left alone", "/* '<#INBOXMESSAGE> */ SELECT 1", "/* '<#INBOXMESSAGE> */ SELECT 1", {}},
        {"identifier is left alone", "SELECT \"<#INBOXCDSCODE>\" FROM T", "SELECT \"<#INBOXCDSCODE>\" FROM T", {}},
        {"other tags and block markers stay", "<#SQL>SELECT '<#FIRSTNAME>'</#SQL>", "<#SQL>SELECT '<#FIRSTNAME>'</#SQL>",
         {}},
    };
    for (const BindCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TVTagBoundSQL bound = BindTags(c.statement, Rules());
        // Prints the reported error when binding fails so the cause shows in the output.
        ASSERT_TRUE(bound.ok) << bound.error.toStdString();
        EXPECT_EQ(bound.sql.toStdString(), c.sql.toStdString());
        EXPECT_EQ(bound.values, c.values);
    }
}

TEST(BindTags, BrokenStatementsAreReported)
{
    // An unclosed literal, an unterminated parameterised tag and an unclosed identifier.
    const char *broken[] = {"VALUES ('<#INBOXCDSCODE>", "VALUES (<#INBOXMESSAGEPARSING#2", "SELECT \"x"};
    for (const char *statement : broken) {
        SCOPED_TRACE(statement);
        const TVTagBoundSQL bound = BindTags(statement, Rules());
        EXPECT_FALSE(bound.ok);
        EXPECT_FALSE(bound.error.isEmpty());
        // On failure no partly rewritten SQL is returned.
        EXPECT_TRUE(bound.sql.isEmpty());
    }
}

} // namespace
