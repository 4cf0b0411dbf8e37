// The multi field link editor: every field of the form with its link beside the tree of
// link targets; fields are hooked to targets, unhooked and cleared, and the links go to the
// fields at once.
#pragma once
#include "kpeditors/LinkMappings.h"
#include "text/StringList.h"

#include <QDialog>

class QAction;
class QTreeWidget;
class QToolButton;

namespace pressel {

class TDesignerPrompts;
class TKPEngine;
class TLinkTreeView;

class TdlLinkEditor : public QDialog {
    Q_OBJECT
public:
    TdlLinkEditor(TKPEngine *engine, TDesignerPrompts *prompts, QWidget *parent = nullptr);

    // Fills the tree from fields.dat (when it exists) and the mapping list from the form,
    // then runs the window modally.
    int ShowLinks();
    // The filling part of ShowLinks.
    void FillLinks();

    // The commands.
    void Hook();
    void DeleteMapping();
    void ClearMappings();
    void Find();
    // Prints the mapping list as a table titled "Form Reporter" on the installed printer.
    void PrintMappings();

    TLinkTreeView *Tree() const { return tree_; }
    QTreeWidget *MappingList() const { return list_; }
    const TLinkMappings &Mappings() const { return mappings_; }
    const TStringList &LinkLines() const { return linkLines_; }
    QAction *Command(const QString &objectName) const;

private:
    void ShowRow(int row);
    int SelectedRow() const;

    TKPEngine *engine_;
    TDesignerPrompts *prompts_;
    TStringList linkLines_;
    TLinkMappings mappings_;
    TLinkTreeView *tree_ = nullptr;
    QTreeWidget *list_ = nullptr;
    QIcon linked_, missing_;
};

} // namespace pressel
