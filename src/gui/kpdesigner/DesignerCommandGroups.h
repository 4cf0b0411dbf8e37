// The designer's commands in groups (file, edit, view, add, align, tools, help, keys): each
// group registers its rows, with their handlers on the designer, into the window's action
// table. The window only wires them (DesignerActions.cpp).
#pragma once
#include "actions/ActionTable.h"

namespace pressel {

class TfmKPDesigner;

void RegisterFileCommands(TActionTable &table, TfmKPDesigner &d);
void RegisterEditCommands(TActionTable &table, TfmKPDesigner &d);
// The view toggles, the units and the zoom.
void RegisterViewCommands(TActionTable &table, TfmKPDesigner &d);
void RegisterAddCommands(TActionTable &table, TfmKPDesigner &d);
void RegisterAlignCommands(TActionTable &table, TfmKPDesigner &d);
void RegisterToolsCommands(TActionTable &table, TfmKPDesigner &d);
void RegisterHelpCommands(TActionTable &table, TfmKPDesigner &d);
// The keys of the design surface that have no menu entry.
void RegisterKeyCommands(TActionTable &table, TfmKPDesigner &d);

// Every group, in the order of the menus.
inline void RegisterDesignerCommands(TActionTable &table, TfmKPDesigner &d) {
    for (auto group :
         {RegisterFileCommands, RegisterEditCommands, RegisterViewCommands, RegisterAddCommands,
          RegisterAlignCommands, RegisterToolsCommands, RegisterHelpCommands, RegisterKeyCommands})
        group(table, d);
}

} // namespace pressel
