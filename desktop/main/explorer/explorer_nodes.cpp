#include "desktop/main/explorer/explorer_nodes.h"

#include <QCoreApplication>

namespace TVExplorerNodes {

namespace {

const Node kNodes[kCount] = {
    {kFolderRoot, QT_TRANSLATE_NOOP("TVExplorerNodes", "SMS Folders"), -1, ExplorerView::Inbox},
    {kInbox, QT_TRANSLATE_NOOP("TVExplorerNodes", "Inbox"), kFolderRoot, ExplorerView::Inbox},
    {kOutbox, QT_TRANSLATE_NOOP("TVExplorerNodes", "Outbox"), kFolderRoot, ExplorerView::Outbox},
    {kArchive, QT_TRANSLATE_NOOP("TVExplorerNodes", "Archive"), kOutbox, ExplorerView::Archive},
    {kStatusReport, QT_TRANSLATE_NOOP("TVExplorerNodes", "Status Report"), kOutbox, ExplorerView::StatusReport},
    {kDraft, QT_TRANSLATE_NOOP("TVExplorerNodes", "Draft"), kFolderRoot, ExplorerView::Draft},
    {kTemplate, QT_TRANSLATE_NOOP("TVExplorerNodes", "Template"), kDraft, ExplorerView::Template},
    {kBlocked, QT_TRANSLATE_NOOP("TVExplorerNodes", "Blocked"), kFolderRoot, ExplorerView::BlockedSms},
    {kTrash, QT_TRANSLATE_NOOP("TVExplorerNodes", "Trash"), kFolderRoot, ExplorerView::Deleted},
    {kSearch, QT_TRANSLATE_NOOP("TVExplorerNodes", "Search"), kFolderRoot, ExplorerView::SmsSearch},
    {kPhonebook, QT_TRANSLATE_NOOP("TVExplorerNodes", "Phonebook"), -1, ExplorerView::Phonebook},
    {kDevices, "", -1, ExplorerView::DevicesAndTasks},
};

} // namespace

const Node (&Table())[kCount]
{
    return kNodes;
}

std::optional<ExplorerView> ViewForNode(int index)
{
    if (index < 0 || index >= kCount)
        return std::nullopt;
    return kNodes[index].view;
}

QString Text(int index)
{
    if (index < 0 || index >= kCount || !*kNodes[index].text)
        return QString();
    return QCoreApplication::translate("TVExplorerNodes", kNodes[index].text);
}

bool IsBoldText(const QString &text)
{
    return text.contains(u'(') && text.contains(u')');
}

} // namespace TVExplorerNodes
