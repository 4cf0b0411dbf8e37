/*
 * Shows link lines as a one-column tree. Fill keeps its own copy of the lines, lets BuildLinkTree
 * turn them into nodes, and makes one item per node with the node's index stored as the item's
 * user data, so items and nodes map both ways. Node 0 is the root and stands for no line; the Line
 * of every other node indexes lines_. SelectLink and Search find lines in lines_ and map them back
 * to nodes with NodeOfLine before selecting.
 */
#include "kpeditors/LinkTreeView.h"

#include "common/Prompts.h"
#include "common/DocText.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>

namespace pressel {

TLinkTreeView::TLinkTreeView(QWidget *parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TLinkTreeView::Fill(const TStringList &lines) {
    clear();
    items_.clear();
    lines_ = lines;
    nodes_ = BuildLinkTree(lines_);
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon item = style()->standardIcon(QStyle::SP_FileIcon);
    for (const TLinkTreeNode &n : nodes_) {
        // A parent must come before its children in nodes_, since items_[n.Parent] has to exist
        // when a child item is made.
        QTreeWidgetItem *it =
            n.Parent < 0 ? new QTreeWidgetItem(this) : new QTreeWidgetItem(items_[n.Parent]);
        it->setText(0, DocText(n.Text));
        // The stored index equals the item's position in items_ and the node's position in nodes_.
        it->setData(0, Qt::UserRole, static_cast<int>(items_.size()));
        items_.push_back(it);
    }
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setIcon(0, nodes_[size_t(i)].HasChildren ? folder : item);
    if (!items_.isEmpty())
        items_[0]->setExpanded(true); // the root one level
}

int TLinkTreeView::SelectedNode() const {
    QTreeWidgetItem *it = currentItem();
    if (!it || !it->isSelected())
        return -1;
    return it->data(0, Qt::UserRole).toInt();
}

void TLinkTreeView::SelectNode(int node) {
    QTreeWidgetItem *it = NodeItem(node);
    if (!it)
        return;
    setCurrentItem(it);
    scrollToItem(it);
}

int TLinkTreeView::LineOfNode(int node) const {
    if (node <= 0 || node >= NodeCount())
        return -1;
    return nodes_[size_t(node)].Line;
}

std::string TLinkTreeView::LinkOfNode(int node) const {
    int line = LineOfNode(node);
    return line >= 0 && line < lines_.Count() ? lines_.Lines[size_t(line)] : std::string();
}

bool TLinkTreeView::SelectLink(const std::string &link) {
    bool any = false;
    for (int line : LinesEqualTo(lines_, link)) {
        SelectNode(NodeOfLine(nodes_, line));
        any = true;
    }
    return any;
}

bool TLinkTreeView::Search(TDesignerPrompts &prompts) {
    int start = 0;
    int node = SelectedNode();
    // With nothing selected the search starts at node 1's line, the first below the root; in a
    // tree with no node 1, start becomes -1.
    if (node < 0) {
        if (NodeCount() > 1)
            SelectNode(1);
        start = LineOfNode(1);
    } else if (prompts.ConfirmYesNo(this, QStringLiteral("Start from beginning?"))) {
        SelectNode(0);
        start = 0;
    } else {
        // Going on from the node found last: its own line is not found again.
        start = (node == 0 ? 0 : LineOfNode(node)) + 1;
    }
    QString text;
    if (!prompts.InputText(this, QStringLiteral("Search for Field Link"),
                           QStringLiteral("Enter Text..."), text))
        return false;
    // Checked after the prompt: a tree with only a root, or none, leaves no selection or a start
    // of -1, so nothing is searched.
    if (SelectedNode() < 0 || start < 0)
        return false; // an empty tree
    int m = SearchLinkLines(lines_, start, DocString(text));
    if (m < 0)
        return false;
    SelectNode(NodeOfLine(nodes_, m));
    return true;
}

} // namespace pressel
