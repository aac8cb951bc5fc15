/*
 * Builds the column sets of the main window's grids. Each entry gives a field name, a translated
 * title and a width. The received and sent sets are filled by the inbox view's own setters; the
 * search, trash and outbox queue sets are listed here.
 */
#include "desktop/main/views/grid_columns.h"

#include "desktop/data/views/display_sms_inbox.h"

#include <QCoreApplication>

namespace {

// Translates in the TVGridColumnSets context, the same context the QT_TRANSLATE_NOOP marks below
// give the extraction tool, so the marked titles are found at run time.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TVGridColumnSets", text);
}

} // namespace

namespace TVGridColumnSets {

// The grid model matches these field names against the source's field names without regard to
// case; a name the view's rows lack is simply not shown.
TVGridColumns SearchAndDeleted()
{
    return {
        {QStringLiteral("SMSDATE"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Date")), 100},
        {QStringLiteral("SMSSUBJECT"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Subject")), 80},
        {QStringLiteral("SMSMESSAGE"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Message")), 100},
        {QStringLiteral("MOBILENUMBER"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Mobile Number")), 100},
        {QStringLiteral("CONTACTNAME"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Contact Name")), 100},
        {QStringLiteral("CONTACTGROUPNAME"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Group Name")), 100},
        {QStringLiteral("SMSTYPENAME"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "SMS Type")), 60},
        {QStringLiteral("DEVICECODE"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Device Code")), 120},
        {QStringLiteral("IMSI"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "IMSI")), 100},
    };
}

TVGridColumns OutboxQueue()
{
    return {
        {QStringLiteral("DEVICECODE"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Device Code")), 75},
        {QStringLiteral("PRIORITY"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Priority")), 60},
        {QStringLiteral("CREATEDDATE"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Created Date")), 120},
        {QStringLiteral("SCHEDULE"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Schedule Send Date")), 120},
        {QStringLiteral("CONTACTNAME"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Contact Name")), 90},
        {QStringLiteral("MOBILENUMBER"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Mobile Number")), 100},
        {QStringLiteral("CONTACTGROUPNAME"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Group Name")), 90},
        {QStringLiteral("SMSMESSAGE"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Message")), 100},
        {QStringLiteral("COPY"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Copy")), 40},
        {QStringLiteral("SENT"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Sent")), 40},
        {QStringLiteral("RETRY"), Tr(QT_TRANSLATE_NOOP("TVGridColumnSets", "Retry")), 40},
    };
}

TVGridColumns Received()
{
    // Filled in place by the inbox view's setter, so the received set stays the one that view
    // defines.
    TVGridColumns columns;
    TVDBItemList_DisplaySMSInbox::SetInboxColumnsWithDevice(columns);
    return columns;
}

TVGridColumns Sent()
{
    // Likewise for the sent set, from the outbox setter.
    TVGridColumns columns;
    TVDBItemList_DisplaySMSInbox::SetOutboxColumnsWithDevice(columns);
    return columns;
}

} // namespace TVGridColumnSets
