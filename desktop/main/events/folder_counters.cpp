#include "desktop/main/events/folder_counters.h"

#include <QCoreApplication>

QString TVFolderCounterDisplay::NotificationText() const
{
    if (newSms && newStatusReport)
        return QCoreApplication::translate("TVFolderCounterDisplay", "New SMS & New Status Report received");
    if (newSms)
        return QCoreApplication::translate("TVFolderCounterDisplay", "New SMS received");
    if (newStatusReport)
        return QCoreApplication::translate("TVFolderCounterDisplay", "New Status Report received");
    return QString();
}

QStringList TVFolderCounterLogic::FolderNames()
{
    return {QCoreApplication::translate("TVFolderCounterLogic", "Inbox"),
            QCoreApplication::translate("TVFolderCounterLogic", "Outbox"),
            QCoreApplication::translate("TVFolderCounterLogic", "Archive"),
            QCoreApplication::translate("TVFolderCounterLogic", "Status Report"),
            QCoreApplication::translate("TVFolderCounterLogic", "Draft"),
            QCoreApplication::translate("TVFolderCounterLogic", "Template")};
}

QString TVFolderCounterLogic::NodeText(const QString &name, int count)
{
    if (count < 1)
        return name;
    return name + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

TVFolderCounterDisplay TVFolderCounterLogic::Apply(const std::optional<TVFolderCounts> &counts)
{
    const TVFolderCounts shown = counts.value_or(TVFolderCounts{});
    const QStringList names = FolderNames();
    const int values[TVFolderCounterDisplay::kNodeCount] = {shown.inbox, shown.outbox, shown.archive,
                                                            shown.statusReport, shown.draft, shown.templates};
    TVFolderCounterDisplay display;
    for (int i = 0; i < TVFolderCounterDisplay::kNodeCount; ++i)
        display.nodeTexts[std::size_t(i)] = NodeText(names.at(i), values[i]);
    if (!counts)
        return display;
    display.newSms = counts->inbox > m_lastInbox;
    display.newStatusReport = counts->statusReport > m_lastStatusReport;
    m_lastInbox = counts->inbox;
    m_lastStatusReport = counts->statusReport;
    return display;
}
