/*
 * Checks how message grid cells are shown: folder codes and their names, the text each column's
 * handler makes from a row, which handler a column name picks and how its cells align, and the
 * column lists of the outbox and inbox grids. A row is given as a function from column name to
 * value, so each case names only the columns its handler reads.
 */
#include "core/messages/folder_codes.h"
#include "desktop/data/views/message_display.h"

#include "core/messages/sms_tag.h"
#include "core/qt_printers.h"

#include <QDateTime>
#include <QHash>

#include <gtest/gtest.h>

namespace {

using Handler = TVMessageDisplay::Handler;

// Codes 0 to 8 and 11 to 15 have names; 9, 10, 16, 17, 18 and -1 give an empty name and HasName
// false.
TEST(FolderCodes, NamesShownForEachCode)
{
    const struct {
        int code;
        const char *name;
    } cases[] = {
        {0, "Inbox"},           {1, "Outbox"},
        {2, "Archive"},         {3, "Template"},
        {4, "Deleted Inbox"},   {5, "Deleted Outbox"},
        {6, "Draft"},           {7, "Status report"},
        {8, "Deleted Status report"},
        {11, "Recipient Outbox"}, {12, "Recipient Archive"},
        {13, "Recipient Draft"},  {14, "Recipient Template"},
        {15, "Recipient Deleted Outbox"},
        {9, ""}, {10, ""}, {16, ""}, {17, ""}, {-1, ""}, {18, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TVFolderCodes::Name(c.code), QString::fromLatin1(c.name));
        EXPECT_EQ(TVFolderCodes::HasName(c.code), *c.name != '\0');
    }
    // MasterOf maps the recipient folder codes to other folder codes, 11 to 1, 12 to 2, 13 to 6,
    // 14 to 3 and 15 to 5; a code outside them, such as 1, gives -1.
    EXPECT_EQ(TVFolderCodes::MasterOf(11), 1);
    EXPECT_EQ(TVFolderCodes::MasterOf(12), 2);
    EXPECT_EQ(TVFolderCodes::MasterOf(13), 6);
    EXPECT_EQ(TVFolderCodes::MasterOf(14), 3);
    EXPECT_EQ(TVFolderCodes::MasterOf(15), 5);
    EXPECT_EQ(TVFolderCodes::MasterOf(1), -1);
    // An empty mask and a mask of the unnamed codes 9, 10, 16 and 18 select nothing, but bit 17
    // alone does, although 17 has no name.
    EXPECT_FALSE(TVFolderCodes::SelectsAny(0));
    EXPECT_FALSE(TVFolderCodes::SelectsAny(TVFolderCodes::Bit(9) | TVFolderCodes::Bit(10) | TVFolderCodes::Bit(16) |
                                           TVFolderCodes::Bit(18)));
    EXPECT_TRUE(TVFolderCodes::SelectsAny(TVFolderCodes::Bit(17)));
}

// A row of a message view as the models hand it to the display functions.
TVRowValues Row(const QHash<QString, QVariant> &values)
{
    // Values are looked up under the upper-cased column name, so the case tables keep their keys
    // upper-case and a column asked for as smsdate still finds SMSDATE; a missing column gives an
    // invalid QVariant.
    return [values](const QString &column) { return values.value(column.toUpper()); };
}

// Null variants that still carry a type, unlike QVariant().
const QVariant kNull = QVariant(QMetaType(QMetaType::QString));
const QVariant kNullInt = QVariant(QMetaType(QMetaType::Int));

TEST(MessageDisplay, CellTexts)
{
    const QDateTime stamp(QDate(2026, 3, 1), QTime(9, 30, 5));
    // Every case that shows a full stamp compares with the text TVSMSTag makes, so the test does
    // not fix the format.
    const QString stampText = TVSMSTag::DateTimeText(stamp);
    // The same stamp as SQLite stores it as text.
    const QString stored = QStringLiteral("2026-03-01 09:30:05.000");
    struct Case {
        const char *name;
        const char *column;
        QHash<QString, QVariant> row;
        TVDBDriver driver;
        QString shown;
    };
    // Dates come as stored text with SQLite and as QDateTime with PostgreSQL. A number is read as
    // a day number: 2.0 gives 1900-01-01 with no time and 0.5 gives 12:00 with no date. Text that
    // does not read as a date gives an empty cell.
    const Case cases[] = {
        {"DateStoredAsText", "SMSDATE", {{"SMSDATE", stored}}, TVDBDriver::SQLite, stampText},
        {"DateAsTimestamp", "smsdate", {{"SMSDATE", stamp}}, TVDBDriver::PostgreSQL, stampText},
        {"DateAsDayNumber", "SMSDATE", {{"SMSDATE", 2.0}}, TVDBDriver::SQLite,
         TVSMSTag::DateText(QDate(1900, 1, 1))},
        {"TimeOfDayAlone", "SMSDATE", {{"SMSDATE", 0.5}}, TVDBDriver::SQLite, TVSMSTag::TimeText(QTime(12, 0))},
        {"NullDate", "SMSDATE", {{"SMSDATE", kNull}}, TVDBDriver::SQLite, QString()},
        {"UnreadableDate", "SMSDATE", {{"SMSDATE", QStringLiteral("soon")}}, TVDBDriver::SQLite, QString()},
        {"CreatedDate", "CREATEDDATE", {{"CREATEDDATE", stored}}, TVDBDriver::SQLite, stampText},
        {"Schedule", "SCHEDULE", {{"SCHEDULE", stored}, {"SCHEDULEDSENT", 1}}, TVDBDriver::SQLite, stampText},
        {"ScheduleNotUsed", "SCHEDULE", {{"SCHEDULE", stored}, {"SCHEDULEDSENT", 0}}, TVDBDriver::SQLite, QString()},
        {"ScheduleZero", "SCHEDULE", {{"SCHEDULE", 0}, {"SCHEDULEDSENT", 1}}, TVDBDriver::SQLite, QString()},
        {"ScheduleNull", "SCHEDULE", {{"SCHEDULE", kNull}, {"SCHEDULEDSENT", 1}}, TVDBDriver::SQLite, QString()},
        {"PriorityFive", "PRIORITY", {{"PRIORITY", 5}}, TVDBDriver::SQLite, QStringLiteral("Highest (5)")},
        {"PriorityTwo", "PRIORITY", {{"PRIORITY", 2}}, TVDBDriver::SQLite, QStringLiteral("Highest (2)")},
        {"PriorityOne", "PRIORITY", {{"PRIORITY", 1}}, TVDBDriver::SQLite, QStringLiteral("higher (1)")},
        {"PriorityZero", "PRIORITY", {{"PRIORITY", 0}}, TVDBDriver::SQLite, QStringLiteral("Normal (0)")},
        {"PriorityMinusOne", "PRIORITY", {{"PRIORITY", -1}}, TVDBDriver::SQLite, QStringLiteral("Lower (-1)")},
        {"PriorityMinusSeven", "PRIORITY", {{"PRIORITY", -7}}, TVDBDriver::SQLite, QStringLiteral("Lowest (-7)")},
        {"PriorityAsText", "PRIORITY", {{"PRIORITY", QStringLiteral("-2")}}, TVDBDriver::SQLite,
         QStringLiteral("Lowest (-2)")},
        {"PriorityNull", "PRIORITY", {{"PRIORITY", kNullInt}}, TVDBDriver::SQLite, QString()},
        {"StatusReportFolder", "SMSTYPENAME", {{"SMSTYPE", 7}, {"SMSTYPENAME", kNull}}, TVDBDriver::SQLite,
         QStringLiteral("Status report")},
        {"BlockedSenderHasNoName", "SMSTYPENAME", {{"SMSTYPE", 17}, {"SMSTYPENAME", kNull}}, TVDBDriver::SQLite,
         QString()},
        {"RecipientFolderShowsTheTableName", "SMSTYPENAME",
         {{"SMSTYPE", 15}, {"SMSTYPENAME", QStringLiteral("Deleted Recipient Outbox")}}, TVDBDriver::SQLite,
         QStringLiteral("Recipient Deleted Outbox")},
        {"UnknownCodeShowsItsOwnName", "SMSTYPENAME", {{"SMSTYPE", 9}, {"SMSTYPENAME", QStringLiteral("Other")}},
         TVDBDriver::SQLite, QStringLiteral("Other")},
        {"NoCodeNoName", "SMSTYPENAME", {{"SMSTYPE", kNullInt}, {"SMSTYPENAME", QStringLiteral("Other")}},
         TVDBDriver::SQLite, QString()},
        {"PlainText", "CONTACTNAME", {{"CONTACTNAME", QStringLiteral("Ann")}}, TVDBDriver::SQLite,
         QStringLiteral("Ann")},
        {"PlainTextNull", "IMSI", {{"IMSI", kNull}}, TVDBDriver::SQLite, QString()},
        {"MessageText", "SMSMESSAGE", {{"SMSMESSAGE", QStringLiteral("Grüße\nline two")}}, TVDBDriver::SQLite,
         QStringLiteral("Grüße\nline two")},
        {"OneRecipient", "RECIPIENTDISPLAY_0",
         {{"RECIPIENTDISPLAY_0", QStringLiteral("+4911")}, {"RECIPIENTCOUNT", 1}}, TVDBDriver::SQLite,
         QStringLiteral("+4911")},
        {"TwoRecipients", "RECIPIENTDISPLAY_0",
         {{"RECIPIENTDISPLAY_0", QStringLiteral("+4911")}, {"RECIPIENTCOUNT", 2}}, TVDBDriver::SQLite,
         QStringLiteral("+4911...(+1 recipient)")},
        {"FiveRecipients", "RECIPIENTDISPLAY_0",
         {{"RECIPIENTDISPLAY_0", QStringLiteral("+4911")}, {"RECIPIENTCOUNT", qlonglong(5)}}, TVDBDriver::PostgreSQL,
         QStringLiteral("+4911...(+4 recipients)")},
        {"ContactWhenNoNumber", "RECIPIENTDISPLAY_0",
         {{"RECIPIENTDISPLAY_0", kNull}, {"RECIPIENTDISPLAY_1", QStringLiteral("Ann +4912")}, {"RECIPIENTCOUNT", 3}},
         TVDBDriver::SQLite, QStringLiteral("Ann +4912...(+2 recipients)")},
        {"GroupOnly", "RECIPIENTDISPLAY_0",
         {{"RECIPIENTDISPLAY_0", kNull}, {"RECIPIENTDISPLAY_1", kNull}, {"RECIPIENTDISPLAY_2", QStringLiteral("Team")},
          {"RECIPIENTCOUNT", 1}},
         TVDBDriver::SQLite, QStringLiteral("Team")},
        {"NoRecipientNoSuffix", "RECIPIENTDISPLAY_0",
         {{"RECIPIENTDISPLAY_0", kNull}, {"RECIPIENTDISPLAY_1", kNull}, {"RECIPIENTDISPLAY_2", kNull},
          {"RECIPIENTCOUNT", 4}},
         TVDBDriver::SQLite, QString()},
        {"InboxRowHasNoRecipient", "RECIPIENTDISPLAY_0", {{"RECIPIENTCOUNT", kNullInt}}, TVDBDriver::SQLite,
         QString()},
        {"UnhandledColumnAsItIs", "COPY", {{"COPY", 3}}, TVDBDriver::SQLite, QStringLiteral("3")},
    };
    // SCHEDULE shows only with SCHEDULEDSENT 1 and a schedule that is neither 0 nor NULL. Priority
    // 2 and 5 both read Highest, 1 higher, 0 Normal, -1 Lower, -2 and -7 Lowest, also when the
    // priority comes as text. SMSTYPENAME shows the code's own name when it has one, the stored
    // name for an unnamed code such as 9, and nothing for a NULL code or for 17 with no stored
    // name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString column = QString::fromLatin1(c.column);
        // A recipient cell takes the first of RECIPIENTDISPLAY_0, _1 and _2 that is not NULL and
        // counts the other RECIPIENTCOUNT - 1 recipients after it, so a count of 5 adds +4 and a
        // count of 2 uses the singular. With no display value the cell stays empty whatever the
        // count. A column with no handler shows its value as text, 3 as 3.
        EXPECT_EQ(TVMessageDisplay::Text(TVMessageDisplay::HandlerFor(column), column, Row(c.row), c.driver), c.shown);
    }
}

TEST(MessageDisplay, ColumnsGetTheirHandlerByName)
{
    // HandlerFor ignores case, as smsdate and Priority show; RECIPIENTDISPLAY_1 and columns such
    // as SMSTYPE get no handler.
    const struct {
        const char *column;
        Handler handler;
        bool left;
    } cases[] = {
        {"SMSMESSAGE", Handler::Message, false},   {"smsdate", Handler::SMSDate, true},
        {"CREATEDDATE", Handler::CreatedDate, true}, {"Priority", Handler::Priority, true},
        {"SCHEDULE", Handler::Schedule, true},     {"SMSTYPENAME", Handler::SMSTypeName, true},
        {"MOBILENUMBER", Handler::PlainText, true}, {"CONTACTNAME", Handler::PlainText, true},
        {"CONTACTGROUPNAME", Handler::PlainText, true}, {"IMSI", Handler::PlainText, true},
        {"SMSSUBJECT", Handler::PlainText, true},  {"RECIPIENTDISPLAY_0", Handler::Recipient, false},
        {"RECIPIENTDISPLAY_1", Handler::None, false}, {"SMSTYPE", Handler::None, false},
        {"DEVICECODE", Handler::None, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(TVMessageDisplay::HandlerFor(QString::fromLatin1(c.column)), c.handler);
        // Message cells, recipient cells and columns without a handler are not left-aligned; every
        // other handler in the table aligns left.
        EXPECT_EQ(TVMessageDisplay::AlignsLeft(c.handler), c.left);
    }
}

TEST(MessageDisplay, ColumnSetsOfTheMessageGrid)
{
    TVGridColumns sent;
    // Each entry is the column name, its header and its width.
    TVMessageDisplay::SetOutboxColumnsWithDevice(sent);
    EXPECT_EQ(sent, (TVGridColumns{
                        {QStringLiteral("SMSDATE"), QStringLiteral("Date"), 120},
                        {QStringLiteral("RECIPIENTDISPLAY_0"), QStringLiteral("Recipient"), 200},
                        {QStringLiteral("SMSSUBJECT"), QStringLiteral("Subject"), 110},
                        {QStringLiteral("SMSMESSAGE"), QStringLiteral("Message"), 200},
                        {QStringLiteral("DEVICECODE"), QStringLiteral("Device Code"), 90},
                        {QStringLiteral("SCHEDULE"), QStringLiteral("Send Schedule Date"), 120},
                    }));
    TVGridColumns received = sent; // replaced, not appended to
    // The inbox set drops recipient, subject and schedule and adds contact name, mobile number and
    // IMSI.
    TVMessageDisplay::SetInboxColumnsWithDevice(received);
    EXPECT_EQ(received, (TVGridColumns{
                            {QStringLiteral("SMSDATE"), QStringLiteral("Date"), 120},
                            {QStringLiteral("SMSMESSAGE"), QStringLiteral("Message"), 200},
                            {QStringLiteral("CONTACTNAME"), QStringLiteral("Contact Name"), 110},
                            {QStringLiteral("MOBILENUMBER"), QStringLiteral("Mobile Number"), 110},
                            {QStringLiteral("DEVICECODE"), QStringLiteral("Device Code"), 90},
                            {QStringLiteral("IMSI"), QStringLiteral("IMSI"), 120},
                        }));
}

} // namespace
