// The tree of link targets shared by the link tree page and the multi field link editor:
// filled from the link lines, each node standing for one line, with the link search.
#pragma once
#include "kpeditors/FieldLinks.h"

#include <QTreeWidget>

namespace pressel {

class TDesignerPrompts;

class TLinkTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TLinkTreeView(QWidget *parent = nullptr);

    // Rebuilds the tree from lines (kept by the caller; the view keeps its own copy).
    void Fill(const TStringList &lines);
    const TStringList &Lines() const { return lines_; }
    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    QTreeWidgetItem *NodeItem(int node) const { return items_.value(node); }
    // The node of the current item, -1 when none is selected.
    int SelectedNode() const;
    void SelectNode(int node);
    // The line a node stands for, -1 for the root and for no node.
    int LineOfNode(int node) const;
    // The link a node offers: its line, empty for the root.
    std::string LinkOfNode(int node) const;
    // Selects every node whose line equals link (any case); the last stays selected.
    // False when there is none.
    bool SelectLink(const std::string &link);
    // The search of the link editors: asks where to start and what to find, selects the
    // first node from there whose line contains the text. False when nothing was found or
    // the user cancelled.
    bool Search(TDesignerPrompts &prompts);

private:
    TStringList lines_;
    std::vector<TLinkTreeNode> nodes_;
    QList<QTreeWidgetItem *> items_;
};

} // namespace pressel
