/*
 * Checks how TVJSONValue writes JSON and how values are built in code: the backup layout with and
 * without line breaks, empty containers and nulls, scalars taken from database values, numbers
 * independent of the locale, string escapes, dropped control characters, and the abort flag while
 * writing. It also covers the member and item rules of objects and arrays and the escape functions
 * of json_text.h.
 */
#include "desktop/data/json/json_text.h"
#include "desktop/data/json/json_value.h"

#include "core/util.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// SetFromVariant picks the JSON type from the variant's type, as ScalarsFromDatabaseValues shows.
std::unique_ptr<TVJSONValue> Scalar(const QVariant &value)
{
    auto json = std::make_unique<TVJSONValue>();
    json->SetFromVariant(value);
    return json;
}

// A one-member object, built through AddMember so the name check applies.
std::unique_ptr<TVJSONValue> ObjectWith(const QString &name, std::unique_ptr<TVJSONValue> value)
{
    auto object = std::make_unique<TVJSONValue>(JSONValueType::Object);
    object->AddMember(std::make_unique<TVJSONObjectProperties>(name, std::move(value)));
    return object;
}

// lineBreaks true gives the backup layout, false the compact form.
std::string Text(const TVJSONValue &value, bool lineBreaks = false)
{
    return value.Serialize(lineBreaks).toStdString();
}

} // namespace

TEST(JSONWriter, BackupLayoutWithLineBreaks)
{
    auto row = std::make_unique<TVJSONValue>(JSONValueType::Object);
    row->SetMemberFromVariant(QStringLiteral("SMSTYPE"), 0);
    row->SetMemberFromVariant(QStringLiteral("SMSSTATUS"), 1);
    auto inbox = std::make_unique<TVJSONValue>(JSONValueType::Array);
    inbox->AddItem(std::move(row));
    auto root = ObjectWith(QStringLiteral("smsfolder"), ObjectWith(QStringLiteral("inbox"), std::move(inbox)));

    // With line breaks each opening bracket and each comma is followed by CR LF and each closing
    // bracket preceded by one; there is no indentation and no line break after the last brace.
    EXPECT_EQ(Text(*root, true), "{\r\n"
                                 "\"smsfolder\":{\r\n"
                                 "\"inbox\":[\r\n"
                                 "{\r\n"
                                 "\"SMSTYPE\":0,\r\n"
                                 "\"SMSSTATUS\":1\r\n"
                                 "}\r\n"
                                 "]\r\n"
                                 "}\r\n"
                                 "}");
    EXPECT_EQ(Text(*root, false), "{\"smsfolder\":{\"inbox\":[{\"SMSTYPE\":0,\"SMSSTATUS\":1}]}}");
}

TEST(JSONWriter, EmptyContainersAndNulls)
{
    // An empty object or array stays on one line even when line breaks are asked for.
    EXPECT_EQ(Text(TVJSONValue(JSONValueType::Object), true), "{}");
    EXPECT_EQ(Text(TVJSONValue(JSONValueType::Array), true), "[]");
    EXPECT_EQ(Text(TVJSONValue(JSONValueType::Unset)), "null");
    EXPECT_EQ(Text(TVJSONValue(JSONValueType::Null)), "null");
    // A string, boolean or number whose scalar is NULL.
    for (const JSONValueType type : {JSONValueType::String, JSONValueType::Boolean, JSONValueType::Number}) {
        TVJSONValue value;
        // A null QString variant stored under each scalar type in turn; it is written as null
        // whatever the type.
        value.SetScalar(QVariant(QMetaType(QMetaType::QString)), type);
        EXPECT_EQ(Text(value), "null") << static_cast<int>(type);
    }
}

TEST(JSONWriter, ScalarsFromDatabaseValues)
{
    const struct {
        const char *name;
        QVariant value;
        JSONValueType type;
        const char *text;
    } cases[] = {
        {"text", QStringLiteral("Hello"), JSONValueType::String, "\"Hello\""},
        {"non-Latin text", QStringLiteral("Привет 你好"), JSONValueType::String, "\"Привет 你好\""},
        {"integer", 42, JSONValueType::Number, "42"},
        {"negative 64-bit", QVariant::fromValue<qlonglong>(-9000000000LL), JSONValueType::Number, "-9000000000"},
        {"double", 0.5, JSONValueType::Number, "0.5"},
        {"double needing all digits", 0.1 + 0.2, JSONValueType::Number, "0.30000000000000004"},
        {"bool true", true, JSONValueType::Boolean, "true"},
        {"bool false", false, JSONValueType::Boolean, "false"},
        {"SQL NULL", QVariant(QMetaType(QMetaType::Int)), JSONValueType::Null, "null"},
        {"unassigned", QVariant(), JSONValueType::Null, "null"},
        {"binary", QByteArray("\x01\x02", 2), JSONValueType::Null, "null"},
        {"date-time", QDateTime(QDate(2019, 5, 1), QTime(12, 0)), JSONValueType::String, "\"43586.5\""},
        {"date", QDate(2019, 5, 1), JSONValueType::String, "\"43586\""},
    };
    // Each variant sets the type as well as the text: binary becomes Null, a date-time or date
    // becomes a string of its day number with noon giving .5, and 0.1 + 0.2 is written with the 17
    // digits needed to read back the same double.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto value = Scalar(c.value);
        EXPECT_EQ(value->GetType(), c.type);
        EXPECT_EQ(Text(*value), c.text);
    }
}

TEST(JSONWriter, BooleanScalarsAsTheDatabaseGivesThem)
{
    const struct {
        int scalar;
        const char *text;
    } cases[] = {{-1, "true"}, {1, "true"}, {0, "false"}, {2, "false"}};
    // A Boolean scalar writes true for 1 and -1 and false for 0 and 2, so not every nonzero number
    // counts as true.
    for (const auto &c : cases) {
        TVJSONValue value;
        value.SetScalar(c.scalar, JSONValueType::Boolean);
        EXPECT_EQ(Text(value), c.text) << c.scalar;
    }
}

TEST(JSONWriter, NumbersUseAPointWhateverTheLocale)
{
    const QLocale saved;
    // The values are built while German, with its decimal comma, is the default locale; the
    // default is restored before anything is written.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TVJSONValue fromDatabase;
    fromDatabase.SetFromVariant(0.5);
    TVJSONValue fromText; // as a reader in a comma locale may have kept it
    fromText.SetScalar(QStringLiteral("0,5"), JSONValueType::Number);
    TVJSONValue dayNumber;
    dayNumber.SetFromVariant(QDateTime(QDate(2019, 5, 1), QTime(18, 0)));
    QLocale::setDefault(saved);

    EXPECT_EQ(Text(fromDatabase), "0.5");
    // A number kept as the text 0,5 is written with a point.
    EXPECT_EQ(Text(fromText), "0.5");
    // 18:00 is three quarters of the day, hence .75 after the day number.
    EXPECT_EQ(Text(dayNumber), "\"43586.75\"");
}

TEST(JSONWriter, StringEscapesKeepTheValueOnOneLine)
{
    // Holds a line feed, a carriage return, a tab, quotes, a backslash followed by n, and a slash,
    // each escaped on writing.
    const QString value = QStringLiteral("line1\nline2\r\ttab \"quoted\" back\\n slash/");
    const auto object = ObjectWith(QStringLiteral("SMSMESSAGE"), Scalar(value));
    const QString text = object->Serialize(true);

    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 2); // after "{" and before "}" only
    EXPECT_EQ(text, QStringLiteral("{\r\n\"SMSMESSAGE\":\"line1\\nline2\\r\\ttab \\\"quoted\\\" back\\\\n slash\\/\"\r\n}"));

    TVJSONValue back(JSONValueType::Object);
    // Reading the written text back must give the original string, including the backslash before
    // n, which must not turn into a line feed.
    ASSERT_TRUE(back.Parse(text));
    EXPECT_EQ(back.GetMemberScalar(QStringLiteral("SMSMESSAGE")).toString(), value);
}

TEST(JSONWriter, DropsControlCharactersThatFilesCannotCarry)
{
    QString value = QStringLiteral("a");
    // 9, 10 and 13 are not in this list; the writer escapes them, as the test above shows.
    for (const char16_t code : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 26, 27, 127})
        value += QChar(code);
    value += QChar(char16_t(14)); // kept, as are all others
    value += QStringLiteral("b");
    EXPECT_EQ(Scalar(value)->Serialize(false), QStringLiteral("\"a") + QChar(char16_t(14)) + QStringLiteral("b\""));
}

TEST(JSONWriter, StopsAfterTheMemberDuringWhichAbortWasSet)
{
    TVJSONValue root(JSONValueType::Object);
    root.SetMemberFromVariant(QStringLiteral("a"), 1);
    root.SetMemberFromVariant(QStringLiteral("b"), 2);
    auto items = std::make_unique<TVJSONValue>(JSONValueType::Array);
    items->AddItem(Scalar(3));
    items->AddItem(Scalar(4));
    root.AddMember(std::make_unique<TVJSONObjectProperties>(QStringLiteral("c"), std::move(items)));

    // The flag is set before writing starts; the writer finishes the member or item it is on and
    // stops after it.
    const TVJSONAbortFlag set{true};
    EXPECT_EQ(root.Serialize(set, false).toStdString(), "{\"a\":1}");
    // GetMember(2) is member c, the array, which likewise stops after its first item.
    EXPECT_EQ(root.GetMember(2)->GetValue()->Serialize(set, false).toStdString(), "[3]");
}

TEST(JSONValues, MembersAndItemsFollowTheValueType)
{
    TVJSONValue object(JSONValueType::Object);
    auto member = std::make_unique<TVJSONObjectProperties>(QStringLiteral("A"), Scalar(1));
    EXPECT_TRUE(object.AddMember(std::move(member)));
    auto duplicate = std::make_unique<TVJSONObjectProperties>(QStringLiteral("A"), Scalar(2));
    // A second member named A is refused.
    EXPECT_FALSE(object.AddMember(std::move(duplicate)));
    ASSERT_NE(duplicate, nullptr) << "a refused member stays with the caller";
    EXPECT_EQ(object.IndexOfMember(QStringLiteral("a")), -1) << "member names compare exactly";

    // Setting an existing name replaces its value instead of adding a member, so the count stays
    // 1.
    object.SetMemberFromVariant(QStringLiteral("A"), QStringLiteral("x"));
    EXPECT_EQ(object.GetMemberCount(), 1);
    EXPECT_EQ(object.GetMemberScalar(QStringLiteral("A")).toString(), QStringLiteral("x"));
    // A missing member gives an invalid QVariant.
    EXPECT_FALSE(object.GetMemberScalar(QStringLiteral("B")).isValid());

    auto item = Scalar(5);
    // An object takes no items, so AddItem returns false.
    EXPECT_FALSE(object.AddItem(std::move(item)));
    ASSERT_NE(item, nullptr) << "a refused item stays with the caller";
    TVJSONValue array(JSONValueType::Array);
    EXPECT_TRUE(array.AddItem(std::move(item)));
    EXPECT_EQ(array.GetItemCount(), 1);
    // Indexes start at 0: with one item, 1 is past the end and -1 before it, and both give
    // nullptr.
    EXPECT_EQ(array.GetItem(1), nullptr);
    EXPECT_EQ(array.GetItem(-1), nullptr);
    EXPECT_EQ(object.GetMember(1), nullptr);
}

TEST(JSONText, EscapesAndUnescapes)
{
    // unescaped is what JSONUnescape gives for input, letterDecoded what JSONDecodeLetterEscapes
    // gives.
    const struct {
        const char *name;
        QString input;
        QString unescaped;
        QString letterDecoded;
    } cases[] = {
        {"quote, backslash, slash", QStringLiteral("\\\" \\\\ \\/"), QStringLiteral("\" \\ /"),
         QStringLiteral("\\\" \\\\ \\/")},
        {"letters", QStringLiteral("a\\nb\\rc\\td"), QStringLiteral("a\nb\rc\td"), QStringLiteral("a\nb\rc\td")},
        {"escaped backslash before a letter", QStringLiteral("\\\\n"), QStringLiteral("\\n"), QStringLiteral("\\n")},
        {"b, f and u stay", QStringLiteral("\\b\\f\\u00e9"), QStringLiteral("\\b\\f\\u00e9"),
         QStringLiteral("\\b\\f\\u00e9")},
        {"backslash before a raw line feed", QStringLiteral("a\\\nb"), QStringLiteral("a\nb"), QStringLiteral("a\\\nb")},
        {"trailing backslash", QStringLiteral("a\\"), QStringLiteral("a\\"), QStringLiteral("a\\")},
    };
    // JSONUnescape also decodes quote, backslash and slash and turns a backslash before a raw line
    // feed into the line feed; JSONDecodeLetterEscapes decodes only n, r and t but still steps
    // over an escaped backslash, so backslash backslash n gives backslash n in both. Neither
    // decodes b, f or u, and a lone trailing backslash stays.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JSONUnescape(c.input), c.unescaped);
        EXPECT_EQ(JSONDecodeLetterEscapes(c.input), c.letterDecoded);
    }
    // JSONEscape escapes quote, backslash, slash, line feed, carriage return and tab; a backspace
    // passes through unescaped.
    EXPECT_EQ(JSONEscape(QStringLiteral("\"\\/\n\r\t\b")), QStringLiteral("\\\"\\\\\\/\\n\\r\\t\b"));
}
