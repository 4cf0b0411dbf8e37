// The designer's actions: the command groups register their rows (DesignerCommandGroups.cpp),
// the common builder makes the actions, and the one enabling pass runs from the window's
// state.
#include "kpdesigner/DesignerCommandGroups.h"
#include "kpdesigner/TfmKPDesigner.h"

namespace pressel {

void TfmKPDesigner::CreateActions() {
    TActionTable table;
    RegisterDesignerCommands(table, *this);
    actions_.Build(this, std::move(table), [this](const TActionRow &row) { RunAction(row); });
}

QAction *TfmKPDesigner::Action(const QString &name) const {
    return actions_.Action(name);
}

TActionNeeds TfmKPDesigner::ActionState() const {
    TActionNeeds met = anNothing;
    if (design_)
        met |= anDesign;
    if (engine_->Form() && engine_->PageCount() > 0)
        met |= anPage;
    if (design_ && design_->Designer().CanUndelete())
        met |= anUndelete;
    if (designerKeys_)
        met |= anSurfaceKeys;
    return met;
}

void TfmKPDesigner::UpdateActions() {
    actions_.Update(ActionState());
}

} // namespace pressel
