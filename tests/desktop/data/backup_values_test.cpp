/*
 * Tests the conversions between wall-clock times, the day-number and date-time texts a backup
 * stores, and database column values, and tests the streaming backup writer. The day-number cases
 * run through a parameterized suite. Every value written to a file must also read back through
 * FileValueToColumn. The writer tests compare the streamed file byte for byte with the tree
 * serializer's output, and check that a writer dropped without Finish leaves the file at its path
 * untouched.
 */
#include "desktop/data/backup/backup_values.h"
#include "desktop/data/backup/backup_writer.h"

#include "core/qt_printers.h"
#include "core/util.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One day-number case: a date and time and the exact text a backup writes for it.
struct DayNumberCase {
    const char *name;
    QDate date;
    // Microseconds since the start of the day; 24 * kHour - 1 is the last microsecond a day can
    // hold.
    qint64 micros;
    const char *text; // as a backup writes it
};

// gtest prints this when a case fails, so a failure shows the case name instead of raw bytes.
void PrintTo(const DayNumberCase &c, std::ostream *os)
{
    *os << c.name;
}

// One hour in microseconds, which the micros field counts in.
constexpr qint64 kHour = 3600LL * 1000000;

// Day numbers count days from 1899-12-30 and add the time as a fraction of a day. Noon on
// 2019-05-01 is 43586 + 12/24 = 43586.5. Before day zero the fraction takes the day's sign, so
// 06:00 on 1899-12-29 is -1.25 and not -0.75.
const DayNumberCase kDayNumbers[] = {
    {"Noon", QDate(2019, 5, 1), 12 * kHour, "43586.5"},
    {"DayZero", QDate(1899, 12, 30), 0, "0"},
    {"DayZeroAfternoon", QDate(1899, 12, 30), 18 * kHour, "0.75"},
    {"BeforeDayZero", QDate(1899, 12, 29), 6 * kHour, "-1.25"},
    {"Milliseconds", QDate(2021, 11, 30), (23 * 3600 + 59 * 60 + 58) * 1000000LL + 789000, "44530.9999859838"},
    {"Microseconds", QDate(2026, 3, 29), 2 * kHour + 30 * 60 * 1000000LL + 123456, "46110.10416809555"},
    {"LastMicrosecondOfADay", QDate(2026, 1, 1), 24 * kHour - 1, "46023.999999999985"},
    {"FarFuture", QDate(9999, 12, 31), kHour + 7, "2958465.041666666748"},
};

class DayNumbers : public ::testing::TestWithParam<DayNumberCase> {};

TEST_P(DayNumbers, WriteAndReadBackExactly)
{
    const DayNumberCase &c = GetParam();
    // Formats the time as text, then parses it back, so both directions must agree to the
    // microsecond.
    const TVWallClock wall{c.date, c.micros};
    const QString text = wall.DayNumberText();
    EXPECT_EQ(text, QString::fromLatin1(c.text));
    EXPECT_EQ(TVWallClock::FromDayNumberText(text), std::optional<TVWallClock>(wall));
    // A time to the millisecond is written as the day number files have
    // always held, so that old and new files read alike.
    if (c.micros % 1000 == 0 && c.date.year() > 1899 && c.date.year() < 2100) {
        // Only whole-millisecond cases between 1900 and 2099 take this check. Of the cases here
        // that means Noon and Milliseconds. DayZero fails on its year, and Microseconds fails
        // because 123456 is not a multiple of 1000.
        const QDateTime local(c.date, QTime::fromMSecsSinceStartOfDay(int(c.micros / 1000)));
        EXPECT_EQ(text, QString::number(TVUtil::DateTimeToDayNumber(local), 'g', QLocale::FloatingPointShortest));
    }
}

// The name generator uses each case's name, so names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backup, DayNumbers, ::testing::ValuesIn(kDayNumbers),
                         [](const ::testing::TestParamInfo<DayNumberCase> &info) { return std::string(info.param.name); });

TEST(BackupValues, DateTimeTextsAndDayNumbersThatAreNoDateTime)
{
    // date tells whether FromText must find a time in the text.
    const struct {
        const char *name;
        QString text;
        bool date;
    } cases[] = {
        {"Stored", QStringLiteral("2026-03-29 02:30:00.250"), true},
        {"Seconds", QStringLiteral("2026-03-29 02:30:59"), true},
        {"Minutes", QStringLiteral("2026-03-29 02:30"), true},
        {"DateOnly", QStringLiteral("2026-03-29"), true},
        {"IsoT", QStringLiteral("2026-03-29T02:30:00.123456"), true},
        {"PostgreSQLEra", QStringLiteral("2026-03-29 02:30:00.123456 AD"), true},
        {"BeforeChrist", QStringLiteral("0044-03-15 12:00:00 BC"), false},
        {"Empty", QString(), false},
        {"Zero", QStringLiteral("0"), false},
        {"OtherFormat", QStringLiteral("05.01.2026 10:00"), false},
        {"NoSuchDay", QStringLiteral("2026-02-30 10:00:00"), false},
        {"NoSuchHour", QStringLiteral("2026-02-03 24:00:00"), false},
        {"SevenDigits", QStringLiteral("2026-02-03 10:00:00.1234567"), false},
        {"Infinity", QStringLiteral("infinity"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // FromText accepts a space or a T before the time, dates without a time, times to the
        // minute, and up to six fractional digits with an optional AD suffix. It rejects BC, seven
        // digits, hour 24, impossible days and other layouts.
        EXPECT_EQ(TVWallClock::FromText(c.text).has_value(), c.date);
    }
    // Text(3) pads a shorter fraction to three digits: .25 becomes .250.
    EXPECT_EQ(TVWallClock::FromText(QStringLiteral("2026-03-29 02:30:00.25"))->Text(3), QStringLiteral("2026-03-29 02:30:00.250"));
    // .9996 s rounds up to the next millisecond. The carry goes through seconds, minutes, hours
    // and days into a new year.
    EXPECT_EQ(TVWallClock::FromText(QStringLiteral("2026-12-31 23:59:59.9996"))->Text(3),
              QStringLiteral("2027-01-01 00:00:00.000"))
        << "rounding reaches the next day";
    // Day numbers that cannot be parsed, or that lie outside the range FromDayNumberText takes,
    // give no time instead of a clamped one.
    for (const char *text : {"abc", "1e400", "4000000", "-4000000", ""})
        EXPECT_FALSE(TVWallClock::FromDayNumberText(QString::fromLatin1(text))) << text;
    // Exponent notation is accepted: 4.35865E4 is 43586.5, noon on 2019-05-01.
    EXPECT_EQ(TVWallClock::FromDayNumberText(QStringLiteral("4.35865E4")), (TVWallClock{QDate(2019, 5, 1), 12 * kHour}));
}

TEST(BackupValues, IntegerColumnsTakeWholeNumbersOfTheirRangeOnly)
{
    // The column's last two fields are the inclusive range a value must fit, here the signed
    // 32-bit range.
    const TVBackupColumn column{QStringLiteral("MAXRETRY"), BackupColumnKind::Integer, -2147483648LL, 2147483647LL};
    const auto number = [](const char *text) {
        auto value = std::make_unique<TVJSONValue>();
        value->SetScalar(QString::fromLatin1(text), JSONValueType::Number);
        return value;
    };
    // A number is taken only if it is whole and inside the range. 7.0 counts as whole, 1.5 does
    // not. 2147483648 is one past the top of the range, and 1e30 and the twenty-digit value lie
    // far outside it.
    for (const auto &[text, taken] : std::initializer_list<std::pair<const char *, std::optional<qint64>>>{
             {"7", 7}, {"-7", -7}, {"7.0", 7}, {"2147483647", 2147483647LL}, {"2147483648", std::nullopt},
             {"-2147483649", std::nullopt}, {"1.5", std::nullopt}, {"1e30", std::nullopt}, {"99999999999999999999", std::nullopt}}) {
        SCOPED_TRACE(text);
        QString why;
        // why receives the reason for a rejection. The test checks that it is filled whenever no
        // value comes back.
        const std::optional<QVariant> value = FileValueToColumn(*number(text), column, TVDBDriver::SQLite, why);
        EXPECT_EQ(value.has_value(), taken.has_value()) << why.toStdString();
        if (value && taken) {
            EXPECT_EQ(value->toLongLong(), *taken);
        }
        if (!value) {
            EXPECT_FALSE(why.isEmpty());
        }
    }
}

TEST(BackupValues, StoredValuesWithoutAFormAreWrittenAsRestoreTakesThem)
{
    const TVBackupColumn integer{QStringLiteral("SMSSTATUS"), BackupColumnKind::Integer, -2147483648LL, 2147483647LL};
    const TVBackupColumn dateTime{QStringLiteral("SCHEDULE"), BackupColumnKind::DateTime};
    const TVBackupColumn text{QStringLiteral("SMSMESSAGE"), BackupColumnKind::Text};
    // written says whether a file value is produced. listed says whether a problem text is
    // reported for it.
    const struct {
        const char *name;
        QVariant stored;
        const TVBackupColumn *column;
        bool written;
        bool listed;
    } cases[] = {
        {"Integer", QVariant(qlonglong(5)), &integer, true, false},
        {"IntegerAsText", QVariant(QStringLiteral("x")), &integer, false, true},
        {"Fraction", QVariant(1.5), &integer, false, true},
        {"OutOfRange", QVariant(qlonglong(1) << 40), &integer, false, true},
        {"DateTime", QVariant(QStringLiteral("2026-01-05 10:00:00.000")), &dateTime, true, false},
        {"NoDateTime", QVariant(QStringLiteral("05.01.2026 10:00")), &dateTime, false, true},
        {"Text", QVariant(QStringLiteral("Привет")), &text, true, false},
        {"TextWithDroppedControls", QVariant(QStringLiteral("a\x1b" "b")), &text, true, true},
        {"BinaryThatIsText", QVariant(QByteArray("plain")), &text, true, true},
        {"BinaryThatIsNoText", QVariant(QByteArray("\xff\xfe\x00", 3)), &text, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TVFileValue file = ColumnToFileValue(c.stored, *c.column, TVDBDriver::SQLite);
        EXPECT_EQ(file.value != nullptr, c.written);
        EXPECT_EQ(!file.problem.isEmpty(), c.listed) << file.problem.toStdString();
        if (file.value) {
            QString why;
            // Anything ColumnToFileValue writes must be accepted again on restore, so a backup
            // never holds a value it cannot bring back.
            EXPECT_TRUE(FileValueToColumn(*file.value, *c.column, TVDBDriver::SQLite, why)) << why.toStdString();
        }
    }
}

// The writer that streams a backup lays it out exactly as the tree writer
// lays out the same tree.
TEST(BackupWriter, LaysOutLikeTheTreeWriter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The TEXT member holds CR, LF, a quote, a tab and a slash, so both writers must escape them
    // the same way.
    const auto row = [](const QString &id, bool withText) {
        auto value = std::make_unique<TVJSONValue>(JSONValueType::Object);
        value->SetMemberFromVariant(QStringLiteral("ID"), id);
        if (withText)
            value->SetMemberFromVariant(QStringLiteral("TEXT"), QStringLiteral("line\r\n\"two\"\t/"));
        return value;
    };
    // The tree: { "a": { "t1": [row, row], "t2": [] }, "b": [row], "c": {} }
    TVJSONValue tree(JSONValueType::Object);
    auto a = std::make_unique<TVJSONValue>(JSONValueType::Object);
    auto t1 = std::make_unique<TVJSONValue>(JSONValueType::Array);
    t1->AddItem(row(QStringLiteral("1"), true));
    t1->AddItem(row(QStringLiteral("2"), false));
    a->AddMember(std::make_unique<TVJSONObjectProperties>(QStringLiteral("t1"), std::move(t1)));
    a->AddMember(std::make_unique<TVJSONObjectProperties>(QStringLiteral("t2"),
                                                          std::make_unique<TVJSONValue>(JSONValueType::Array)));
    tree.AddMember(std::make_unique<TVJSONObjectProperties>(QStringLiteral("a"), std::move(a)));
    auto b = std::make_unique<TVJSONValue>(JSONValueType::Array);
    b->AddItem(row(QStringLiteral("3"), true));
    tree.AddMember(std::make_unique<TVJSONObjectProperties>(QStringLiteral("b"), std::move(b)));
    tree.AddMember(std::make_unique<TVJSONObjectProperties>(QStringLiteral("c"),
                                                            std::make_unique<TVJSONValue>(JSONValueType::Object)));

    const QString path = dir.filePath(QStringLiteral("streamed.qvbk"));
    TVBackupWriter writer(path);
    ASSERT_TRUE(writer.Open());
    // Every object member is opened by Member, and every array item by Item, before its value. End
    // closes the innermost open object or array, so the calls must nest exactly like the tree.
    writer.BeginObject();
    writer.Member(QStringLiteral("a"));
    writer.BeginObject();
    writer.Member(QStringLiteral("t1"));
    writer.BeginArray();
    writer.Item();
    writer.Value(*row(QStringLiteral("1"), true));
    writer.Item();
    writer.Value(*row(QStringLiteral("2"), false));
    writer.End();
    writer.Member(QStringLiteral("t2"));
    writer.BeginArray();
    writer.End();
    writer.End();
    writer.Member(QStringLiteral("b"));
    writer.BeginArray();
    writer.Item();
    writer.Value(*row(QStringLiteral("3"), true));
    writer.End();
    writer.Member(QStringLiteral("c"));
    writer.BeginObject();
    writer.End();
    writer.End();
    // GetError holds the reason when Finish fails.
    ASSERT_TRUE(writer.Finish()) << writer.GetError().toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The expected file is a UTF-8 byte order mark, then the tree's Serialize(true) text, then
    // CRLF.
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF") + (tree.Serialize(true) + QStringLiteral("\r\n")).toUtf8());

    // Nothing at all: an empty object.
    const QString empty = dir.filePath(QStringLiteral("empty.qvbk"));
    TVBackupWriter nothing(empty);
    ASSERT_TRUE(nothing.Open());
    nothing.BeginObject();
    // Finish closes the root object left open, so a writer given nothing else still produces a
    // valid empty object.
    ASSERT_TRUE(nothing.Finish());
    QFile emptyFile(empty);
    ASSERT_TRUE(emptyFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(emptyFile.readAll(), QByteArray("\xEF\xBB\xBF{}\r\n"));
}

TEST(BackupWriter, UnfinishedFileLeavesTheOldOneInPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("old.qvbk"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous");
    }
    {
        // The writer goes out of scope while an array is still open and without Finish being
        // called.
        TVBackupWriter writer(path);
        ASSERT_TRUE(writer.Open());
        writer.BeginObject();
        writer.Member(QStringLiteral("a"));
        writer.BeginArray();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old bytes must still be in place, so the destination is not replaced before Finish.
    EXPECT_EQ(file.readAll(), QByteArray("previous"));
    // Open reports failure when the target's folder does not exist.
    EXPECT_FALSE(TVBackupWriter(dir.filePath(QStringLiteral("no/such/folder/x.qvbk"))).Open());
}

} // namespace
