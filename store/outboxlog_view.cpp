/*
 * Presents the send log of one outbox message as a browse data set built from SQL text.
 * OpenForOutbox stores the message id and sets the log statement, and OpenLog runs it, so
 * OpenForOutbox has to come first. DisplayText turns the raw values of three columns into cell
 * text through the static formatters.
 */
#include "store/outboxlog_view.h"

#include "core/gsm_texts.h"
#include "core/messages/sms_tag.h"
#include "store/db/db_datetime.h"


TVDBItemList_SMSOutboxLog::TVDBItemList_SMSOutboxLog()
{
    // The log comes from a statement rather than a table name, so the table command is text before
    // OpenForOutbox supplies that statement.
    SetTableCommandType(TVCommandType::Text);
}

void TVDBItemList_SMSOutboxLog::OpenForOutbox(const QString &outboxId)
{
    m_outboxId = outboxId;
    SetTableSQL(GetMessageLogSQL(outboxId));
}

bool TVDBItemList_SMSOutboxLog::OpenLog()
{
    return Reopen();
}

void TVDBItemList_SMSOutboxLog::SetGridColumns(TVGridColumns &grid)
{
    grid = {
        {QStringLiteral("MOBILENUMBER"), QStringLiteral("Mobile Number"), 100},
        {QStringLiteral("CONTACTNAME"), QStringLiteral("Contact Name"), 100},
        {QStringLiteral("CONTACTGROUPNAME"), QStringLiteral("Group Name"), 100},
        {QStringLiteral("COPY"), QStringLiteral("Copy"), 36},
        {QStringLiteral("SENT"), QStringLiteral("Sent"), 36},
        {QStringLiteral("RETRY"), QStringLiteral("Try"), 36},
        {QStringLiteral("DELIVERYREPORT"), QStringLiteral("Delivery Report"), 80},
        {QStringLiteral("MODIFIEDDATE"), QStringLiteral("Last Sent Date"), 300},
        {QStringLiteral("MESSAGEREF"), QStringLiteral("MRef"), 40},
    };
}

std::optional<QString> TVDBItemList_SMSOutboxLog::DisplayText(const QString &column, const QVariant &value) const
{
    // Upper-casing lets "modifieddate" and "MODIFIEDDATE" take the same branch.
    const QString name = column.toUpper();
    if (name == QLatin1String("SMSMESSAGE"))
        return GetMessageText(value);
    if (name == QLatin1String("MODIFIEDDATE"))
        return GetModifiedDateText(value);
    if (name == QLatin1String("DELIVERYREPORT"))
        return GetDeliveryReportText(value);
    return std::nullopt;
}

QString TVDBItemList_SMSOutboxLog::GetDeliveryReportText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    bool ok = false;
    const int status = value.toInt(&ok);
    // A value that does not convert to a number shows as empty, just like -1.
    if (!ok || status == -1)
        return QString();
    return TGSMSLib::GetStatusReportText(status);
}

QString TVDBItemList_SMSOutboxLog::GetModifiedDateText(const QVariant &value) const
{
    if (value.isNull())
        return QString();
    return TVSMSTag::DateTimeText(TVDBDateTime::FromDb(Driver(), value));
}

QString TVDBItemList_SMSOutboxLog::GetMessageText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}
