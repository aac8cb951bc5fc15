/*
 * Holds the fixed explorer tree as one table whose row order is the absolute index. For each index
 * it answers which view a click shows and what text the node starts with. An index outside the
 * tree gives nullopt or an empty string; the table is never read for it.
 */
#include "desktop/main/explorer/explorer_tree.h"

#include <QCoreApplication>

namespace TVExplorerTree {

namespace {

// The entries must stay in the order of the k constants, since every lookup indexes this array
// directly. QT_TRANSLATE_NOOP only marks a string; Text translates it later under the same
// context.
const Node kNodes[kCount] = {
    {kFolderRoot, QT_TRANSLATE_NOOP("TVExplorerTree", "SMS Folders"), -1, ExplorerView::Inbox},
    {kInbox, QT_TRANSLATE_NOOP("TVExplorerTree", "Inbox"), kFolderRoot, ExplorerView::Inbox},
    {kOutbox, QT_TRANSLATE_NOOP("TVExplorerTree", "Outbox"), kFolderRoot, ExplorerView::Outbox},
    {kArchive, QT_TRANSLATE_NOOP("TVExplorerTree", "Archive"), kOutbox, ExplorerView::Archive},
    {kStatusReport, QT_TRANSLATE_NOOP("TVExplorerTree", "Status Report"), kOutbox, ExplorerView::StatusReport},
    {kDraft, QT_TRANSLATE_NOOP("TVExplorerTree", "Draft"), kFolderRoot, ExplorerView::Draft},
    {kTemplate, QT_TRANSLATE_NOOP("TVExplorerTree", "Template"), kDraft, ExplorerView::Template},
    {kBlocked, QT_TRANSLATE_NOOP("TVExplorerTree", "Blocked"), kFolderRoot, ExplorerView::BlockedSms},
    {kTrash, QT_TRANSLATE_NOOP("TVExplorerTree", "Trash"), kFolderRoot, ExplorerView::Deleted},
    {kSearch, QT_TRANSLATE_NOOP("TVExplorerTree", "Search"), kFolderRoot, ExplorerView::SmsSearch},
    {kPhonebook, QT_TRANSLATE_NOOP("TVExplorerTree", "Phonebook"), -1, ExplorerView::Phonebook},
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
    // The devices node has no stored text, so it gets a null string here.
    if (index < 0 || index >= kCount || !*kNodes[index].text)
        return QString();
    return QCoreApplication::translate("TVExplorerTree", kNodes[index].text);
}

bool IsBoldText(const QString &text)
{
    // Both brackets count wherever they stand, in any order.
    return text.contains(u'(') && text.contains(u')');
}

} // namespace TVExplorerTree
