#pragma once

#include "desktop/main/explorer/explorer_view.h"

#include <QString>

#include <optional>

// The explorer tree of the main window: fixed nodes, numbered by their
// place in the expanded tree (their absolute index), which is what a click
// is decided by.
namespace TVExplorerTree {

constexpr int kCount = 12;
constexpr int kFolderRoot = 0;
constexpr int kInbox = 1;
constexpr int kOutbox = 2;
constexpr int kArchive = 3;
constexpr int kStatusReport = 4;
constexpr int kDraft = 5;
constexpr int kTemplate = 6;
constexpr int kBlocked = 7;
constexpr int kTrash = 8;
constexpr int kSearch = 9;
constexpr int kPhonebook = 10;
// Its text is set at run time: the engine's state.
constexpr int kDevices = 11;

struct Node {
    int index;
    const char *text; // untranslated; empty for the devices node
    int parent;       // -1 for a top-level node
    ExplorerView view;
};

// The nodes in absolute-index order.
const Node (&Table())[kCount];

// The view a click on the node shows; nullopt for an index outside the tree.
std::optional<ExplorerView> ViewForNode(int index);

// The node's text as the tree shows it first (translated).
QString Text(int index);

// A node is drawn in bold while its text carries a counter: "Inbox (3)".
bool IsBoldText(const QString &text);

} // namespace TVExplorerTree
