#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// The explorer nodes the heartbeat writes: the folder nodes 1 to 6 with
// their unread counters and node 11, the engine's node. Nodes are numbered
// by their absolute place in the tree, top to bottom.
class TVExplorerNodes {
public:
    static constexpr int kEngineNode = 11;

    virtual ~TVExplorerNodes() = default;
    // Empty when the tree has no such node.
    virtual QString GetNodeText(int index) const = 0;
    // A text with a counter, "(" and ")", is shown in bold.
    virtual void SetNodeText(int index, const QString &text) = 0;
    // The engine node's picture: reporting, or silent.
    virtual void SetEngineLook(bool stopped) = 0;
    // What the engine node's tool tip says below the node's text: why the
    // engine waits and what to do (empty: nothing).
    virtual void SetEngineNote(const QString &note) = 0;
    virtual QString GetNodeToolTip(int index) const = 0;

    // A node's tool tip: its whole text (a node cut off by the tree's width
    // still says all of it), then its note.
    static QString ToolTip(const QString &text, const QString &note);
};

// The nodes of a QTreeWidget; a node the tree does not have is skipped.
class TVTreeWidgetNodes : public TVExplorerNodes {
public:
    explicit TVTreeWidgetNodes(QTreeWidget &tree) : m_tree(tree) {}

    QString GetNodeText(int index) const override;
    void SetNodeText(int index, const QString &text) override;
    void SetEngineLook(bool stopped) override;
    void SetEngineNote(const QString &note) override;
    QString GetNodeToolTip(int index) const override;
    // The data role of a node that keeps its note.
    static constexpr int kNoteRole = Qt::UserRole + 78;
    // Sets the node's tool tip from its text and note.
    static void UpdateToolTip(QTreeWidgetItem &node);

    // The node at that absolute place; null when there is none.
    QTreeWidgetItem *Node(int index) const;

private:
    QTreeWidget &m_tree;
};
