/*
 * Implements the explorer nodes on a QTreeWidget. Each call finds its node by pre-order place
 * through Node and does nothing when the tree has no node at that place. Text sets bold by its
 * counter, and the engine node gets a drawn dot as its icon. Its note lives in a data role that
 * UpdateToolTip joins to the text.
 */
#include "desktop/main/events/explorer_nodes.h"

#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// A 10 x 10 circle at (3, 3) is centred in a transparent 16 x 16 pixmap and outlined in a darker
// shade of the fill.
QIcon Dot(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(3, 3, 10, 10));
    return QIcon(pixmap);
}

} // namespace

QTreeWidgetItem *TVTreeWidgetNodes::Node(int index) const
{
    if (index < 0)
        return nullptr;
    QTreeWidgetItemIterator it(&m_tree);
    // The iterator visits every item, collapsed or not, so index 0 is the first top-level node and
    // a child counts right after its parent.
    for (int i = 0; *it; ++it, ++i)
        if (i == index)
            return *it;
    return nullptr;
}

QString TVTreeWidgetNodes::GetNodeText(int index) const
{
    const QTreeWidgetItem *node = Node(index);
    return node ? node->text(0) : QString();
}

void TVTreeWidgetNodes::SetNodeText(int index, const QString &text)
{
    QTreeWidgetItem *node = Node(index);
    if (!node)
        return;
    node->setText(0, text);
    // A folder with unread messages stands out.
    QFont font = node->font(0);
    // Both characters anywhere give bold, as in "Inbox (3)"; their order is not checked.
    font.setBold(text.contains(QLatin1Char('(')) && text.contains(QLatin1Char(')')));
    node->setFont(0, font);
}

QString TVExplorerNodes::ToolTip(const QString &text, const QString &note)
{
    return note.isEmpty() ? text : text + QStringLiteral("\n\n") + note;
}

void TVTreeWidgetNodes::UpdateToolTip(QTreeWidgetItem &node)
{
    const QString tip = ToolTip(node.text(0), node.data(0, kNoteRole).toString());
    if (node.toolTip(0) != tip)
        node.setToolTip(0, tip);
}

void TVTreeWidgetNodes::SetEngineNote(const QString &note)
{
    QTreeWidgetItem *node = Node(kEngineNode);
    if (!node || node->data(0, kNoteRole).toString() == note)
        return;
    node->setData(0, kNoteRole, note);
    UpdateToolTip(*node);
}

QString TVTreeWidgetNodes::GetNodeToolTip(int index) const
{
    const QTreeWidgetItem *node = Node(index);
    return node ? node->toolTip(0) : QString();
}

void TVTreeWidgetNodes::SetEngineLook(bool stopped)
{
    QTreeWidgetItem *node = Node(kEngineNode);
    if (!node)
        return;
    // Grey stands for a silent engine, green for one reporting.
    node->setIcon(0, stopped ? Dot(QColor(160, 160, 160)) : Dot(QColor(0, 160, 0)));
}
